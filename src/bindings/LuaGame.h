#pragma once

#include <lua.hpp>

// The scripts' module "Game": starting, loading and saving games, the list
// of saves, views, time and time acceleration, and the settings store by
// section and key.
namespace LuaGame {
void Register(lua_State* L);
}
