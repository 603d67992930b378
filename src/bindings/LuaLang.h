#pragma once

#include <lua.hpp>

// The scripts' module "Lang": the translated texts of a resource as
// read-only tables cached per resource and language, the languages a
// resource has, and the game's language setting.
namespace LuaLang {

void Register(lua_State* L);

} // namespace LuaLang
