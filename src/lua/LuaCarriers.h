#pragma once

#include <string>

#include <lua.hpp>

// The functions untrusted code holds that are not its own Lua functions, and
// how a check of who calls tells them on the stack.
//
// Untrusted code never holds a function of trusted code itself: a script
// function of trusted code reaches it as a carrier, a C closure that calls the
// function (LuaSharedViews), and a C function as a copy of it, the same C
// function in a closure of its own with the same upvalues. The C functions
// the sandbox makes for untrusted code alone (its setmetatable, its require)
// are its own too. Each of these is marked, and a check of who calls
// (Lua::CallerIsTrusted) counts a marked frame met before the first script
// level as the untrusted caller: a function that crossed to untrusted code
// runs with its rights wherever and by whomever it is later called (an event
// handler, a timer, a comparator, a coroutine's body). There is one carrier
// or copy per function, kept while both live, so a function handed out twice
// is the same value (Event.Deregister finds what Event.Register was given).
// The standard libraries' functions and the methods of engine objects reach
// untrusted code as they are: none of them judges its caller by the stack.
// The records live in the state's registry; main thread only.
namespace LuaCarriers {

// Marks the function at index as one untrusted code holds, standing for the
// function at `original`; the text ("'Event.Queue'") names it in messages.
void Mark(lua_State* L, int function, int original, const std::string& name);
// Whether the value at index is a marked function.
bool IsMarked(lua_State* L, int index);

// Replaces the C function on top of the stack by its copy when it has one;
// answers whether it did.
bool ToKnownCopy(lua_State* L);
// Replaces the C function on top of the stack, which has no copy yet, by its
// new copy, named by the text.
void ToNewCopy(lua_State* L, const std::string& name);
// Replaces a marked function on top of the stack by the function it stands
// for; any other value stays.
void ToOriginal(lua_State* L);

// Who called, as the stack shows it: walking up from level `markFrom`, the
// first marked frame (Marked) or, from level `scriptFrom` up, the first
// script level (Trusted or Untrusted, by its source, left in ar); without
// either, the engine itself (Engine: the main thread with no level from
// `scriptFrom` up) or C functions alone (Unknown: a coroutine's body, or an
// engine call through a C function).
enum class Caller { Engine, Trusted, Untrusted, Marked, Unknown };
Caller FindCaller(lua_State* L, int markFrom, int scriptFrom, lua_Debug& ar);

// Whether the code running now acts for the game: walking up from the
// running function, no marked frame and no untrusted script level comes
// before the main chunk of a trusted file (where the game's code was
// entered, whoever loaded it) or the stack's end, and it shows a trusted
// script level or is the engine's own call (the main thread, one level).
// So a trusted script function called for untrusted code, through its
// carrier or under an untrusted level, acts with untrusted code's rights in
// every check it makes, however deep.
bool ActsForGame(lua_State* L);

// Records that the untrusted script level in ar handed the marked function
// at index to trusted code, for BorrowedText.
void RecordHandOver(lua_State* L, int index, lua_Debug& ar);

// For a message handler (at level 0): when the error was raised under a
// marked function that trusted code or the engine called, with no untrusted
// script level in between, the text an error message begins with to name it
// and where an untrusted script last handed it to trusted code, when it did
// so through a trusted script function ("mods/x.lua:7: 'Event.Queue', which
// this script handed to trusted code, failed: "); otherwise the empty text.
std::string BorrowedText(lua_State* L);

} // namespace LuaCarriers
