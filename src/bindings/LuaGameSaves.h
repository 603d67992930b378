#pragma once

#include <cstddef>
#include <cstdint>

#include <lua.hpp>

#include "core/DateTime.h"

// The save functions of the module "Game" (LuaGame.cpp registers them).
namespace LuaGameSaves {

extern const luaL_Reg functions[];
// The bounds of the saves mods write in a run: so many files, and no save
// once they hold this much.
inline constexpr size_t MOD_SAVE_COUNT = 16;
inline constexpr uint64_t MOD_SAVES_BYTES = uint64_t(256) << 20;
// For the game's own scripts only: a mod removes none of the player's saves.
extern const luaL_Reg gameOnlyFunctions[];
// A date table: year, month, day, hour, minute, second and timestamp (game
// seconds of the same instant, with their fraction).
void PushDateTime(lua_State* L, const Time::DateTime& time);

} // namespace LuaGameSaves
