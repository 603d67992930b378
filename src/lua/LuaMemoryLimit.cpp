#include "lua/LuaMemoryLimit.h"

#include <atomic>
#include <cstdlib>
#include <limits>

#include "lua/LuaDebug.h"
#include "lua/LuaRun.h"

namespace {

std::atomic<size_t> s_limit{std::numeric_limits<size_t>::max()};
std::atomic<size_t> s_inUse{0};

// The allocator's user data of the innermost protected call on this thread:
// the main thread of its state (see NewState).
thread_local void* s_protectedState = nullptr;
// Where the memory last refused since a protected call began was asked for.
thread_local std::string s_refusedAt;

// Only reads the call stack; allocates nothing in the state, which is in the
// middle of an allocation.
void NoteRefusal(void* state) {
    if (state)
        s_refusedAt = LuaDebug::InnermostPlace(static_cast<lua_State*>(state));
}

// Lua's allocator contract: free on size 0; a shrink must not fail. A new
// block comes with its kind of object in oldSize, which is no size. The user
// data is the state's main thread, or null while the state is being made.
void* Allocate(void* state, void* block, size_t oldSize, size_t newSize) {
    const size_t held = block ? oldSize : 0;
    if (newSize == 0) {
        std::free(block);
        s_inUse -= held;
        return nullptr;
    }
    const size_t growth = newSize > held ? newSize - held : 0;
    if (growth > 0 && s_inUse.fetch_add(growth) + growth > s_limit.load(std::memory_order_relaxed) && state &&
        state == s_protectedState) {
        s_inUse -= growth;
        NoteRefusal(state);
        return nullptr;
    }
    void* moved = std::realloc(block, newSize);
    if (!moved) {
        s_inUse -= growth;
        NoteRefusal(state);
        return nullptr;
    }
    if (newSize < held)
        s_inUse -= held - newSize;
    return moved;
}

} // namespace

namespace LuaMemoryLimit {

lua_State* NewState() {
    lua_State* L = lua_newstate(Allocate, nullptr);
    if (L) {
        // The main thread lives as long as the state: lua_close frees it last.
        lua_setallocf(L, Allocate, L);
        lua_atpanic(L, cv_lua_panic);
    }
    return L;
}

void SetLimit(size_t bytes) {
    s_limit = bytes;
}

size_t Limit() {
    return s_limit;
}

size_t InUse() {
    return s_inUse;
}

std::string ErrorText() {
    if (s_limit == std::numeric_limits<size_t>::max())
        return "not enough memory";
    return "not enough memory: scripts may hold " + std::to_string(s_limit / (1024 * 1024)) +
           " MB together (setting ScriptMemoryLimitMB)";
}

std::string StopMessage(const std::string& placeWhenUnknown) {
    return (s_refusedAt.empty() ? placeWhenUnknown : s_refusedAt) + ": script stopped: " + ErrorText();
}

ProtectedCall::ProtectedCall(lua_State* L) : m_outer(s_protectedState) {
    lua_getallocf(L, &s_protectedState);
    s_refusedAt.clear();
}

ProtectedCall::~ProtectedCall() {
    s_protectedState = m_outer;
}

} // namespace LuaMemoryLimit
