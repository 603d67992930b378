#pragma once

#include <lua.hpp>

#include "core/Vector3.h"

class Body;
class Game;
class ShipType;
class Space;
class SystemBody;

// The scripts' module "Space": ships and cargo made in the running game's
// Space, ships moved onto a route or into an orbit, and the bodies listed
// and found. Main thread only, inside Lua calls.
namespace LuaSpace {

void Register(lua_State* L);

// For the function files: the running game's Space ("Game is not started"
// otherwise, or the given text).
Space* CheckSpace(lua_State* L, const char* noGame = "Game is not started");
// The ship type named at the index ("Unknown ship type '%s'").
const ShipType* CheckShipType(lua_State* L, int index);
// The velocity of a circular orbit about the frame's origin at a position
// in it, in a random direction perpendicular to the position (Cv::rng).
vector3d OrbitalVelocity(const SystemBody* body, const vector3d& position);

// The function tables of the families, each ended by {nullptr, nullptr}.
const luaL_Reg* SpawnFunctions();
const luaL_Reg* MoveFunctions();

} // namespace LuaSpace
