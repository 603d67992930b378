#pragma once

#include <lua.hpp>

// The Lua classes of the galaxy map: "SectorView" (the game's sector view)
// and "SectorMap" (its map, or stand-alone maps that scripts make and draw).
namespace LuaSectorView {
void Register(lua_State* L);
// Also installs the player pusher of the route planner and the map's UI
// services.
void RegisterMap(lua_State* L);
// Pushes the running game's sector view (Game.sectorView), or nil.
void PushGameView(lua_State* L);
} // namespace LuaSectorView
