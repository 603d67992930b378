#pragma once

struct lua_State;

// The script class "SpaceStation" (child of "ModelBody"), made in the game's
// state at its start-up. Main thread only.
namespace LuaSpaceStation {

void Register(lua_State* L);

} // namespace LuaSpaceStation
