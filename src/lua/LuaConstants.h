#pragma once

#include <lua.hpp>

// The engine's enum names for scripts: the read-only global "Constants", and
// the value of a name a script passes in.
namespace LuaConstants {

void Register(lua_State* L);
int GetConstant(lua_State* L, const char* ns, const char* name);
int GetConstantFromArg(lua_State* L, const char* ns, int index);

} // namespace LuaConstants
