#pragma once

#include <lua.hpp>

// The scripts' module "Dev": galaxy statistics and the world camera's offset,
// tools for script authors and the console.
namespace LuaDev {

// Builds the module and stores it as the core import "Dev".
void Register(lua_State* L);

} // namespace LuaDev
