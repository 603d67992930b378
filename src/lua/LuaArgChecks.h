#pragma once

#include <string_view>

#include <lua.hpp>

// Checks of the values script functions are given, for functions that keep
// what they are given for other code to read later (the game's code that would
// otherwise fail there, far from the caller's mistake). A refused value is a
// Lua error naming the function, the argument and the line of the script that
// called the function, found above any engine function in between (the
// carriers through which mods call the game's functions). Main thread,
// inside Lua calls.
namespace LuaArgChecks {

// Whether the value at index is of the kind: "nil", "boolean", "number",
// "finite" (a finite number), "integer" (a number with an integral value),
// "string", "table", "readable" (a table, or a view of one that a script
// holds of the game's: for a table the function only reads), "function", or
// the name of an engine class (a live object of it or of a class derived from
// it). A kind ending in "?" also takes nil.
bool Matches(lua_State* L, int index, std::string_view kind);
// Pushes the kind in words, for messages: "Body or nil", "finite number".
void PushDescription(lua_State* L, std::string_view kind);

// Pushes "<kind in words> expected, got <type of the value at index>".
void PushExpected(lua_State* L, int index, std::string_view kind);
// Raises "<place>: bad argument #<argument> to '<function>' (<message>)",
// the message taken from the top of the stack, with the place of the script
// that called the function running at level 1 (the first script level from
// level 2 up).
int ArgError(lua_State* L, int argument, const char* function);

// Publishes the scripts' checker as "CoreImports.ArgChecks": its function
// Check(function name, argument number, value, kind) raises ArgError for a
// value not of the kind, or answers nothing; Refuse(function name, argument
// number, message) raises ArgError with the message.
void Register(lua_State* L);

} // namespace LuaArgChecks
