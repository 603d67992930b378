#pragma once

// The script classes of the smaller kinds of bodies: "ModelBody" (with its
// model), "HyperspaceCloud" and the member-less "Planet". Their
// registrations are installed once at start-up; the classes then are made
// with each Lua state. Main thread only.
namespace LuaBodyClasses {

void InstallRegistrations();

} // namespace LuaBodyClasses
