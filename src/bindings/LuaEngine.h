#pragma once

#include <lua.hpp>

// The scripts' module "Engine": the engine's clocks, random generator, UI
// instance and version, its settings, and quitting the program.
namespace LuaEngine {

// Builds the module and stores it as the core import "Engine".
void Register(lua_State* L);

// The settings functions of the module, ended by a null entry.
extern const luaL_Reg settingsFunctions[];
// The conversions to the screen for the HUD and the intro's queries, ended
// by a null entry.
extern const luaL_Reg projectionFunctions[];

} // namespace LuaEngine
