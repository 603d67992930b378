#pragma once

#include <lua.hpp>

class Ship;

// The scripts' class "Ship" (parent "ModelBody"): flight state, docking and
// landing, motion, condition, type and appearance, hull and fuel, cargo,
// ECM, weapon heat and the hyperjump countdown. Ships are engine-owned except
// those made by Ship.Create, which Lua owns. Main thread only.
namespace LuaShip {

// Creates the class and its promotion from "ModelBody".
void Register(lua_State* L);

// For the method files: self as a live ship (Lua's errors otherwise), and
// the refusal of a ship in hyperspace, "Ship:<method>() cannot be called on
// a ship in hyperspace".
Ship* CheckShip(lua_State* L, int index = 1);
void RefuseInHyperspace(lua_State* L, const Ship* ship, const char* method);

// The method tables of the families, each ended by {nullptr, nullptr}.
const luaL_Reg* FlightMethods();
const luaL_Reg* EquipmentMethods();
const luaL_Reg* HyperspaceMethods();
const luaL_Reg* AIMethods();

} // namespace LuaShip
