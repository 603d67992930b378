#pragma once

#include <cstddef>
#include <string>

#include <lua.hpp>

// One bound on the memory of every script state together (the game's, the
// definition loaders', the name generator's): an allocation past it fails as
// Lua's memory error, after Lua's emergency collection, so a greedy script
// ends with an error instead of taking the machine's memory. Any thread: the
// count is atomic, as the name generator's state runs on worker threads.
namespace LuaMemoryLimit {

// A state that allocates under the bound, with cv_lua_panic as its panic
// function; closed with lua_close as usual.
lua_State* NewState();

// Bytes all such states may hold together; no bound until the program sets
// one from its settings.
void SetLimit(size_t bytes);
size_t Limit();
// Bytes they hold now.
size_t InUse();

// The text of a memory error for a message naming the script that hit it.
std::string ErrorText();

} // namespace LuaMemoryLimit
