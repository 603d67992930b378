#pragma once

struct lua_State;

// The script class "SpaceStation" (child of "ModelBody"), made by the
// registration Lua::Registration::SpaceStation. Main thread only.
namespace LuaSpaceStation {

void Register(lua_State* L);

} // namespace LuaSpaceStation
