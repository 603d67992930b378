#pragma once

#include <lua.hpp>

// The scripts' "util" library.
namespace LuaUtil {

int OpenLibrary(lua_State* L);

} // namespace LuaUtil
