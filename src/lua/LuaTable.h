#pragma once

#include <string>
#include <type_traits>

#include <lua.hpp>

#include "lua/LuaObject.h"

// Pushes a value: an engine object through its wrapper (nil for null), an
// integer, a number, a boolean or a text.
template <typename T>
void LuaPush(lua_State* L, T value) {
    if constexpr (std::is_same_v<T, bool>) {
        lua_pushboolean(L, value);
    } else if constexpr (std::is_integral_v<T>) {
        lua_pushinteger(L, lua_Integer(value));
    } else if constexpr (std::is_floating_point_v<T>) {
        lua_pushnumber(L, lua_Number(value));
    } else if constexpr (std::is_same_v<T, const char*>) {
        lua_pushstring(L, value);
    } else {
        static_assert(std::is_pointer_v<T>, "LuaPush takes objects, numbers, booleans and texts");
        LuaObject<std::remove_pointer_t<T>>::PushToLua(L, value);
    }
}

inline void LuaPush(lua_State* L, const std::string& value) {
    lua_pushlstring(L, value.data(), value.size());
}

// The whole string at index, with its length; Lua's argument error otherwise.
inline void LuaPull(lua_State* L, int index, std::string& out) {
    size_t len = 0;
    const char* text = luaL_checklstring(L, index, &len);
    out.assign(text, len);
}

// A table at an absolute stack index, filled as an array. The table is removed
// from the stack when this goes away, if its slot still holds a table.
class LuaTable {
public:
    LuaTable(lua_State* L, int index) : m_state(L), m_index(lua_absindex(L, index)) {}
    // Pushes a new table.
    explicit LuaTable(lua_State* L) : m_state(L) {
        lua_newtable(L);
        m_index = lua_gettop(L);
    }
    ~LuaTable() {
        if (lua_istable(m_state, m_index))
            lua_remove(m_state, m_index);
    }
    LuaTable(const LuaTable&) = delete;
    LuaTable& operator=(const LuaTable&) = delete;

    // Stores each value at #t + 1 in turn; a null object stores nil, which
    // leaves no slot, so the next value takes its position.
    template <typename... Values>
    void PushBack(Values... values) {
        (Append(values), ...);
    }

    lua_State* GetLua() const { return m_state; }
    int GetIndex() const { return m_index; }

private:
    template <typename T>
    void Append(T value) {
        const int length = int(lua_rawlen(m_state, m_index));
        LuaPush(m_state, value);
        lua_rawseti(m_state, m_index, length + 1);
    }

    lua_State* m_state;
    int m_index;
};
