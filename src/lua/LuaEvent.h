#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "core/RefCounted.h"
#include "lua/LuaManager.h"
#include "lua/LuaObject.h"
#include "lua/LuaRef.h"

// Events from the engine to the scripts: records {name = ..., [1..n] = the
// arguments, n = their count} appended to a queue of the script module
// "Event", delivered in batches by its _Emit.
namespace LuaEvent {

void Init();
void Uninit();
LuaRef& GetEventQueue();
void Emit();
void Clear();

namespace Detail {

inline void PushArg(lua_State* L, std::nullptr_t) {
    lua_pushnil(L);
}
inline void PushArg(lua_State* L, const char* text) {
    if (text)
        lua_pushstring(L, text);
    else
        lua_pushnil(L);
}
inline void PushArg(lua_State* L, const std::string& text) {
    lua_pushlstring(L, text.data(), text.size());
}
inline void PushArg(lua_State* L, std::string_view text) {
    lua_pushlstring(L, text.data(), text.size());
}

template <typename T>
void PushArg(lua_State* L, T value) {
    if constexpr (std::is_pointer_v<T>) {
        LuaObject<std::remove_const_t<std::remove_pointer_t<T>>>::PushToLua(
            L, const_cast<std::remove_const_t<std::remove_pointer_t<T>>*>(value));
    } else {
        static_assert(std::is_integral_v<T>, "event arguments are objects, texts and integers");
        lua_pushinteger(L, lua_Integer(value));
    }
}

// Pushes a new record for the event; leaves it on the stack.
void BeginRecord(lua_State* L, const char* name);
// Appends the record on top of the stack to the queue and pops it.
void EndRecord(lua_State* L, LuaRef& queue, int argumentCount);

} // namespace Detail

// Appends one event to a queue (the game's or the UI's). Every argument keeps
// its own position, a null one included.
template <typename... Args>
void Queue(LuaRef& queue, const char* name, Args... args) {
    if (!queue.IsValid())
        return;
    lua_State* L = queue.GetLua();
    Detail::BeginRecord(L, name);
    int position = 0;
    ((Detail::PushArg(L, args), lua_rawseti(L, -2, ++position)), ...);
    Detail::EndRecord(L, queue, position);
}

template <typename... Args>
void Queue(const char* name, Args... args) {
    Queue(GetEventQueue(), name, args...);
}

} // namespace LuaEvent
