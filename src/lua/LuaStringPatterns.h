#pragma once

#include <lua.hpp>

// The string library's "find", "match", "gmatch" and "gsub" for every
// script, with the results of the standard ones, matched by
// LuaPatternMatcher under the script watch: a pattern that backtracks past
// the watch's limit raises the watch's error naming the calling script.
// Any thread, like the watch.
namespace LuaStringPatterns {
// Replaces the four functions in the string library table on top of the stack.
void Install(lua_State* L);
} // namespace LuaStringPatterns
