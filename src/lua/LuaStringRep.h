#pragma once

#include <lua.hpp>

// The string library's "rep" for every script, with the standard one's
// results for counts an int holds, and a count read whole: the standard one
// cuts it to an int, so string.rep("x", 2^31) gave the empty string. A
// result that does not fit in memory raises "resulting string too large";
// one past the scripts' memory bound (LuaMemoryLimit) raises the memory
// error, as any allocation past it does.
namespace LuaStringRep {
// Replaces "rep" in the string library table on top of the stack.
void Install(lua_State* L);
} // namespace LuaStringRep
