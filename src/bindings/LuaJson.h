#pragma once

#include <lua.hpp>

// The scripts' module "Json": a data file with its patches, or a saved
// game of the user's, as plain Lua values.
namespace LuaJson {

void Register(lua_State* L);

} // namespace LuaJson
