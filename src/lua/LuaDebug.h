#pragma once

#include <cstddef>
#include <string>

#include <lua.hpp>

// Text forms of the Lua call stack and of Lua values, for the log and the
// fatal error path. Every text is bounded whatever the script values hold
// (see LuaValueText.h): nested tables are written out to a few levels, each
// table once per text, and a text that passes its limit is cut with a mark.
namespace LuaDebug {

// The limit of one value's description.
inline constexpr size_t kValueTextLimit = 4096;
// The limit of a stack dump, a traceback or an error message (which may
// hold a traceback).
inline constexpr size_t kDumpTextLimit = 16384;

// The levels from firstLevel up, a deep stack cut to its first and last
// levels; the dump with each level's local variables, one record of the
// tables written serving all of them.
std::string DumpStack(lua_State* L, int firstLevel);
std::string Traceback(lua_State* L, int firstLevel);
// One value, with its own record of the tables written.
std::string DescribeValue(lua_State* L, int index);
// The value as Lua's tostring writes it (a __tostring runs protected), cut
// at the limit; false, with text untouched, when __tostring raises.
bool TostringText(lua_State* L, int index, size_t limit, std::string& text);
std::string DescribeFunction(lua_State* L, const lua_Debug& ar);
std::string ShortSource(const lua_Debug& ar);
// "file.lua:12" of the innermost level that runs script code (C functions
// have no line), or the empty text when no such level is on the stack.
// Allocates nothing in the state, so it may run while the state allocates.
std::string InnermostPlace(lua_State* L);

void LogValue(lua_State* L, int index);
void LogCallStack(lua_State* L);

} // namespace LuaDebug
