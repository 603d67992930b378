#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/RefCounted.h"
#include "lua/LuaEngineEvents.h"
#include "lua/LuaManager.h"
#include "lua/LuaObject.h"
#include "lua/LuaRef.h"

// Events from the engine to the scripts: records {name = ..., [1..n] = the
// arguments, n = their count} appended to a queue of the script module
// "Event", delivered in batches by its _Emit. The engine raises only the
// events LuaEngineEvents declares, with arguments of the declared kinds: a
// call that does not match its declaration does not compile.
namespace LuaEvent {

void Init();
void Uninit();
LuaRef& GetEventQueue();
void Emit();
void Clear();

// Publishes "CoreImports.EngineEvents": its function CheckQueued(name, ...),
// which the script module "Event" runs for every event a script queues,
// refuses a name that is no string and, from a mod, any of the engine's own
// events (a Lua error naming the event and the script's line).
void RegisterChecks(lua_State* L);

// An argument that is the table at that stack index.
struct TableAt {
    int index;
};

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
inline void PushArg(lua_State* L, TableAt table) {
    lua_pushvalue(L, table.index);
}

template <typename T>
void PushArg(lua_State* L, T value) {
    if constexpr (std::is_pointer_v<T>) {
        LuaObject<std::remove_const_t<std::remove_pointer_t<T>>>::PushToLua(
            L, const_cast<std::remove_const_t<std::remove_pointer_t<T>>*>(value));
    } else {
        static_assert(std::is_integral_v<T>, "event arguments are objects, texts, integers and tables");
        lua_pushinteger(L, lua_Integer(value));
    }
}

// Whether an argument of type T pushes a value of the declared kind.
template <typename T>
consteval bool Fits(std::string_view kind) {
    const bool optional = kind.ends_with('?');
    const std::string_view base = optional ? kind.substr(0, kind.size() - 1) : kind;
    if constexpr (std::is_same_v<T, std::nullptr_t>)
        return optional;
    else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*> ||
                       std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>)
        return base == "string";
    else if constexpr (std::is_same_v<T, TableAt>)
        return base == "table";
    else if constexpr (std::is_pointer_v<T>)
        return !base.empty() && !LuaEngineEvents::IsValueKind(base);
    else if constexpr (std::is_integral_v<T>)
        return base == "integer";
    else
        return false;
}

// Called where a queued event does not match its declaration; not a
// constant expression, so that the build fails there.
void EventNotAsDeclared();

// Pushes a new record for the event; leaves it on the stack.
void BeginRecord(lua_State* L, const char* name);
// Appends the record on top of the stack to the queue and pops it.
void EndRecord(lua_State* L, LuaRef& queue, int argumentCount);

} // namespace Detail

// The name of an engine event, checked when it is compiled against the
// event's declaration for arguments of the types Args: a declared event, no
// more arguments than it takes, each of the declared kind, and any left out
// one that may be nil.
template <typename... Args>
class EventName {
public:
    consteval EventName(const char* name) : m_name(name) {
        const int found = LuaEngineEvents::Find(name);
        if (found < 0)
            Detail::EventNotAsDeclared();
        const LuaEngineEvents::Declaration& declaration = LuaEngineEvents::kDeclarations[found];
        if (sizeof...(Args) > declaration.Count())
            Detail::EventNotAsDeclared();
        std::size_t i = 0;
        if (!(Detail::Fits<Args>(declaration.kinds[i++]) && ...))
            Detail::EventNotAsDeclared();
        for (std::size_t j = sizeof...(Args); j < declaration.Count(); ++j)
            if (!declaration.kinds[j].ends_with('?'))
                Detail::EventNotAsDeclared();
    }
    const char* Name() const { return m_name; }

private:
    const char* m_name;
};

// Appends one event to a queue (the game's or the UI's). Every argument keeps
// its own position, a null one included.
template <typename... Args>
void Queue(LuaRef& queue, EventName<std::type_identity_t<Args>...> name, Args... args) {
    if (!queue.IsValid())
        return;
    lua_State* L = queue.GetLua();
    Detail::BeginRecord(L, name.Name());
    int position = 0;
    ((Detail::PushArg(L, args), lua_rawseti(L, -2, ++position)), ...);
    Detail::EndRecord(L, queue, position);
}

template <typename... Args>
void Queue(EventName<std::type_identity_t<Args>...> name, Args... args) {
    Queue(GetEventQueue(), name, args...);
}

} // namespace LuaEvent
