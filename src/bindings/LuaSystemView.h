#pragma once

#include <lua.hpp>

// The Lua class "SystemView": the game's system map for the scripts, and
// Game.systemView.
namespace LuaSystemView {
void Register(lua_State* L);
}
