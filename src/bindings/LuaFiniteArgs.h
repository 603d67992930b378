#pragma once

// Numbers a script hands to a body's state (its position, velocity,
// orientation or spin, or what the game turns into them). A value that is
// not finite would reach the simulation and then a save no load takes back:
// each is an argument error naming it ("bad argument #1 to 'SetVelocity'
// (velocity must be finite)"), raised before anything is changed. Main
// thread, inside Lua calls.

#include <lua.hpp>

#include "core/Vector3.h"

namespace LuaFiniteArgs {

// The number at the index.
double CheckNumber(lua_State* L, int index, const char* name);
// The number at the index as the single precision it is kept in: finite
// there too (1e300 is not).
float CheckFloat(lua_State* L, int index, const char* name);
// The Vector3 at the index, every component finite.
vector3d CheckVector(lua_State* L, int index, const char* name);
// A game time the calendar converts: within +-kMaxGameSeconds (beyond, its
// count of microseconds would overflow), else the argument error.
inline constexpr double kMaxGameSeconds = 9.0e12;
double CheckGameTime(lua_State* L, int index, const char* name);
// Raises the error for the argument at the index.
int Refuse(lua_State* L, int index, const char* name);

} // namespace LuaFiniteArgs
