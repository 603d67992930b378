#pragma once

#include <lua.hpp>

// The Lua class "SystemView": the game's system map for the scripts.
namespace LuaSystemView {
void Register(lua_State* L);
// Pushes the running game's system view (Game.systemView), or nil.
void PushGameView(lua_State* L);
} // namespace LuaSystemView
