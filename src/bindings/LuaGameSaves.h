#pragma once

#include <lua.hpp>

#include "core/DateTime.h"

// The save functions of the module "Game" (LuaGame.cpp registers them).
namespace LuaGameSaves {

extern const luaL_Reg functions[];
// For the game's own scripts only: a mod removes none of the player's saves.
extern const luaL_Reg trustedFunctions[];
// A date table: year, month, day, hour, minute, second and timestamp (game
// seconds of the same instant, with their fraction).
void PushDateTime(lua_State* L, const Time::DateTime& time);

} // namespace LuaGameSaves
