#pragma once

#include <lua.hpp>

// The characters a mod's code brought into texts the game's code keeps and
// shows (a comms line, a label): the mark a mod's text carries, whoever
// later draws it, so that the font atlas takes them only within its budget
// for mods. Recorded where a text crosses from a mod's code to the game's
// code (LuaRights) in the game's state, never in the galaxy's definition
// states (which run on other threads and show no text); ASCII is never
// recorded, the atlas always holds it. Kept for the program's life; main
// thread only.
namespace LuaModText {

// Records the characters of the string at index, when it is one.
void Note(lua_State* L, int index);
// Whether a mod's code brought that code point.
bool IsModCharacter(unsigned codePoint);

} // namespace LuaModText
