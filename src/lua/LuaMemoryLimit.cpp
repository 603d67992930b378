#include "lua/LuaMemoryLimit.h"

#include <atomic>
#include <cstdlib>
#include <limits>

#include "lua/LuaRun.h"

namespace {

std::atomic<size_t> s_limit{std::numeric_limits<size_t>::max()};
std::atomic<size_t> s_inUse{0};

// Lua's allocator contract: free on size 0; a shrink must not fail. A new
// block comes with its kind of object in oldSize, which is no size.
void* Allocate(void*, void* block, size_t oldSize, size_t newSize) {
    const size_t held = block ? oldSize : 0;
    if (newSize == 0) {
        std::free(block);
        s_inUse -= held;
        return nullptr;
    }
    const size_t growth = newSize > held ? newSize - held : 0;
    if (growth > 0 && s_inUse.fetch_add(growth) + growth > s_limit.load(std::memory_order_relaxed)) {
        s_inUse -= growth;
        return nullptr;
    }
    void* moved = std::realloc(block, newSize);
    if (!moved) {
        s_inUse -= growth;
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
    if (L)
        lua_atpanic(L, cv_lua_panic);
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

} // namespace LuaMemoryLimit
