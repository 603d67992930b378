#pragma once

#include <lua.hpp>

// The Lua class "Rand": a script's own Random, shared with the engine.
namespace LuaRand {

void Register(lua_State* L);

} // namespace LuaRand
