#pragma once

#include <lua.hpp>

// The global "setmetatable" of every state: a metatable with a "__gc" field is
// refused unless both the caller and the finalizer are the game's scripts. Lua
// runs finalizers with hooks switched off, so the script watch could not stop
// one that never returns; engine objects keep their finalizers, which are set
// from C. Main thread only, like the state.
namespace LuaSetMetatable {
// Replaces "setmetatable" in the globals of a state whose base library is open.
void Install(lua_State* L);
} // namespace LuaSetMetatable
