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
// The message of a protected call that ended in a memory error on this
// thread: "file.lua:12: script stopped: " and the text above. The place is
// where the memory was asked for (the innermost script level of the state's
// main thread when it was refused; in a coroutine, the level that resumed
// it), or the given one where no script level asked.
std::string StopMessage(const std::string& placeWhenUnknown);

// Marks a protected call into a state on this thread for as long as it
// lives. The bound refuses memory only to the state of the innermost such
// call, whose error then unwinds to that call. Elsewhere (the engine pushing
// values between calls) a memory error would reach no call and end the
// program through the panic function, so the state may go past the bound
// there; what the next call asks for is refused.
class ProtectedCall {
public:
    explicit ProtectedCall(lua_State* L);
    ~ProtectedCall();
    ProtectedCall(const ProtectedCall&) = delete;
    ProtectedCall& operator=(const ProtectedCall&) = delete;

private:
    void* m_outer;
};

} // namespace LuaMemoryLimit
