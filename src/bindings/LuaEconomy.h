#pragma once

#include <lua.hpp>

// The module "Economy": copies of the commodity and economy tables for the
// trade scripts.
namespace LuaEconomy {
void Register(lua_State* L);
} // namespace LuaEconomy
