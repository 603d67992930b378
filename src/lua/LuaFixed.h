#pragma once

#include <lua.hpp>

#include "core/Fixed.h"

// The Lua type "fixed" of the custom-system definition scripts: a full
// userdata holding the raw 32.32 value, under the named metatable "fixed".
namespace LuaFixed {

// The "fixed" at a stack index, or an argument error naming "fixed".
fixed CheckFromLua(lua_State* L, int index);
void PushToLua(lua_State* L, fixed value);

// Creates the global table "fixed" and the metatable; the stack is left as
// it was.
void Register(lua_State* L);

} // namespace LuaFixed
