#pragma once

// Lua functions connected to the signals of actions and axes. A registry
// table that scripts cannot reach maps each connected function to the array
// of its "LuaInputCallback" values, which keep the connections' handles.

#include <lua.hpp>
#include <sigc++/sigc++.h>

namespace LuaInputCallbacks {

// Creates the empty registry.
void InitRegistry(lua_State* L);

// Connects the value at fnIndex (not type-checked; a non-function fails
// when the signal calls it) and records the connection.
void Connect(lua_State* L, int fnIndex, sigc::signal<void()>& signal);
void Connect(lua_State* L, int fnIndex, sigc::signal<void(float)>& signal);

// Disconnects every connection of the function at fnIndex and forgets it.
void Disconnect(lua_State* L, int fnIndex);

// Disconnects everything and drops the registry.
void Uninit(lua_State* L);

} // namespace LuaInputCallbacks
