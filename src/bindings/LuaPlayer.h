#pragma once

#include <lua.hpp>

class Player;

// The scripts' class "Player" (parent "Ship"): the player's targets, flight
// modes and settings of its controller, the hyperspace target and flight
// data. The player's ship is engine-owned (the game's). Main thread only.
namespace LuaPlayer {

// Creates the class and its promotion from "Ship".
void Register(lua_State* L);

// For the method files: self as the live player (Lua's errors otherwise).
Player* CheckPlayer(lua_State* L);

// The method tables of the families, each ended by {nullptr, nullptr}.
const luaL_Reg* TargetMethods();
const luaL_Reg* FlightMethods();

} // namespace LuaPlayer
