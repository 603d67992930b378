#pragma once

#include <lua.hpp>

// The Lua classes of the galaxy map: "SectorView" (the game's sector view)
// and "SectorMap" (its map, or stand-alone maps that scripts make and draw).
namespace LuaSectorView {
void Register(lua_State* L);
// Also installs the player pusher of the route planner, the map's UI
// services and Game.sectorView.
void RegisterMap(lua_State* L);
} // namespace LuaSectorView
