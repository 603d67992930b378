#pragma once

#include <lua.hpp>

// The scripts' read-only table "ShipDef": every loaded ship type by id, as
// a snapshot taken at registration (the types are loaded before). Main
// thread only.
namespace LuaShipDef {

void Register(lua_State* L);

} // namespace LuaShipDef
