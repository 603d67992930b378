#pragma once

#include <lua.hpp>

#include "core/Color.h"

// The script value type "Color": a full userdata holding a Color4ub.
namespace LuaColor {

// Pushes a new "Color" and answers its storage for the caller to fill.
Color4ub* PushNewToLua(lua_State* L);
// The colour at a stack index, or an argument error.
Color4ub* CheckFromLua(lua_State* L, int index);
// The colour at a stack index, or null.
Color4ub* GetFromLua(lua_State* L, int index);

void Register(lua_State* L);

} // namespace LuaColor
