#pragma once

#include <lua.hpp>

// The scripts' module "Format": dates, distances, durations, money,
// accelerations and masses in the texts of the current language, the same
// as the engine writes them.
namespace LuaFormat {

void Register(lua_State* L);

} // namespace LuaFormat
