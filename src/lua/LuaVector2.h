#pragma once

#include <lua.hpp>

#include "core/Vector2.h"

// The script value type "Vector2": a full userdata holding a vector2d.
namespace LuaVector2 {

// Pushes a new "Vector2" and answers its storage for the caller to fill.
vector2d* PushNewToLua(lua_State* L);
// The vector at a stack index, or an argument error.
vector2d* CheckFromLua(lua_State* L, int index);
// The vector at a stack index, or null.
vector2d* GetFromLua(lua_State* L, int index);

void Register(lua_State* L);

} // namespace LuaVector2
