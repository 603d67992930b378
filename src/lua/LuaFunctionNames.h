#pragma once

#include <lua.hpp>

// Names for the engine's functions in argument errors. Lua names a function
// that raises "bad argument" by the call that reached it, and a function
// called from C (pcall(Space.SpawnCargoNear, x)) only when it is a global;
// the engine's modules and classes are not, so Lua says "to '?'". The
// engine's message handlers and the scripts' pcall and xpcall put the name
// the function is published under in "CoreImports" in its place
// ("bad argument #1 to 'Space.SpawnCargoNear' (table expected, got
// userdata)"). Main thread only.
namespace LuaFunctionNames {

// For a message handler: when the error message at index is an argument
// error Lua could not name and the function at the level is an engine
// function, replaces the message with one that names it.
void NameArgumentError(lua_State* L, int message, int level);

// Replaces "pcall" and "xpcall" of the global table on top of the stack by
// versions that name engine functions in argument errors and otherwise do
// what Lua's do (results, yields across them).
void Install(lua_State* L);

} // namespace LuaFunctionNames
