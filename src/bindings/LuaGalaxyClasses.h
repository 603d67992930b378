#pragma once

#include <lua.hpp>

class Galaxy;
class SystemPath;

// What the galaxy's script classes (SystemPath, StarSystem, SystemBody,
// Faction, Galaxy) share.
namespace LuaGalaxyClasses {
// Pushes the one Lua value of a path: equal paths alive in Lua at the same
// time are the same value, so == and table keys work on them.
void PushPath(lua_State* L, const SystemPath& path);
// Light years between two system paths of the galaxy; a Lua error when a
// path names no system of its sector.
double Distance(lua_State* L, Galaxy& galaxy, const SystemPath& a, const SystemPath& b);
// The class registrations, in the order the Lua runtime runs them.
void InstallRegistrations();
} // namespace LuaGalaxyClasses
