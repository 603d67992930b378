#pragma once

// JSON values handed to scripts as plain Lua values: null as nil, numbers,
// strings (their full length), arrays as tables from key 1, objects as
// tables keyed by member name. Main thread only.

#include <lua.hpp>
#include <nlohmann/json.hpp>

// Values nested deeper than this many arrays and objects are refused.
inline constexpr int maxLuaJsonDepth = 200;

// Whether the value holds arrays or objects nested deeper than levels.
bool JsonNestsDeeperThan(const nlohmann::json& value, int levels);

// Pushes the converted value. A value nested deeper than maxLuaJsonDepth
// raises a Lua error before anything is pushed; callers holding C++ objects
// on their frame check JsonNestsDeeperThan first.
void LuaPush(lua_State* L, const nlohmann::json& value);
