#pragma once

#include <lua.hpp>

// The objects through which untrusted scripts hold what the game's own
// scripts share (LuaSharedTables): the read-only view of a table, and the
// wrappers of the functions that cross between the two. One view per table
// and one wrapper per function, each kept only while what it stands for
// lives. Main thread only.
namespace LuaSharedViews {

// Pushes the registry's table of that name, made with weak keys when missing.
void PushWeakKeyed(lua_State* L, const char* key);

// Pushes the view of the table at index.
void PushView(lua_State* L, int table);

// Replaces the function of trusted code on top of the stack by its wrapper
// for untrusted code: its results are handed out, and the untrusted
// functions given to it reach it wrapped in turn, so that they get their
// arguments handed out.
void WrapTrusted(lua_State* L);

// Whether the value at index wraps an untrusted function for trusted code;
// when it does, that function is pushed.
bool PushWrappedUntrusted(lua_State* L, int index);

} // namespace LuaSharedViews
