#pragma once

#include <lua.hpp>

// The script classes of the smaller kinds of bodies: "ModelBody" (with its
// model), "HyperspaceCloud" and the member-less "Planet", made in each Lua
// state. Main thread only.
namespace LuaBodyClasses {

void RegisterModelBody(lua_State* L);
void RegisterHyperspaceCloud(lua_State* L);
void RegisterPlanet(lua_State* L);

} // namespace LuaBodyClasses
