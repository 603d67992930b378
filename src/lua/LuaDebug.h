#pragma once

#include <string>

#include <lua.hpp>

// Text forms of the Lua call stack and of Lua values, for the log and the
// fatal error path.
namespace LuaDebug {

// The levels from firstLevel up, a deep stack cut to its first and last
// levels; the dump with each level's local variables.
std::string DumpStack(lua_State* L, int firstLevel);
std::string Traceback(lua_State* L, int firstLevel);
// seenIndex: stack index of a table of tables already written, or -1.
std::string DescribeValue(lua_State* L, int index, int indent, int seenIndex);
std::string DumpTable(lua_State* L, int index, int indent, int seenIndex);
std::string DumpLocals(lua_State* L, lua_Debug* ar, int seenIndex, int first, int last);
std::string DescribeFunction(lua_State* L, const lua_Debug& ar);
std::string ShortSource(const lua_Debug& ar);
// "file.lua:12" of the innermost level that runs script code (C functions
// have no line), or the empty text when no such level is on the stack.
// Allocates nothing in the state, so it may run while the state allocates.
std::string InnermostPlace(lua_State* L);

void LogValue(lua_State* L, int index);
void LogCallStack(lua_State* L);

} // namespace LuaDebug
