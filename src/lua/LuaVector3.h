#pragma once

#include <lua.hpp>

#include "core/Vector3.h"

// The script value type "Vector3": a full userdata holding a vector3d.
namespace LuaVector3 {

// Pushes a new "Vector3" and answers its storage for the caller to fill.
vector3d* PushNewToLua(lua_State* L);
// Pushes a new "Vector3" holding v.
inline void PushToLua(lua_State* L, const vector3d& v) {
    *PushNewToLua(L) = v;
}
// The vector at a stack index, or an argument error.
vector3d* CheckFromLua(lua_State* L, int index);
// The vector at a stack index, or null.
vector3d* GetFromLua(lua_State* L, int index);

void Register(lua_State* L);

} // namespace LuaVector3
