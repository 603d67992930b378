/*
 * Turns a name, a number or a list of names from a Lua script into an enum or flag value, and that
 * value into the one this ImGui uses. Register has to run first: it puts a name-to-value table in
 * the Lua registry, and until then the lookups of strings and lists give 0. CheckEnum and
 * CheckFlags pick the lookup by argument type and raise a Lua error on a wrong type. ToNative
 * needs no Lua state: it reads the entries directly, for flag sets in the order SetOrder worked
 * out.
 */
#include "ui/LuaFlags.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

template <typename T>
void LuaFlags<T>::Register(lua_State* L, const char* typeName) {
    if (m_ref != LUA_NOREF)
        throw std::runtime_error(std::string("Class ") + typeName + " is already registered.");
    lua_newtable(L);
    m_typeName = typeName;
    for (const Entry& entry : m_entries) {
        lua_pushinteger(L, lua_Integer(entry.value));
        lua_setfield(L, -2, entry.name);
    }
    m_ref = luaL_ref(L, LUA_REGISTRYINDEX);
}

template <typename T>
T LuaFlags<T>::LookupName(lua_State* L, int index, int tableIndex) const {
    // Made absolute first, because the pushes below shift what a negative index refers to.
    index = lua_absindex(L, index);
    tableIndex = lua_absindex(L, tableIndex);
    lua_pushvalue(L, index);
    lua_gettable(L, tableIndex);
    if (lua_type(L, -1) == LUA_TNUMBER) {
        const T value = T(lua_tointeger(L, -1));
        lua_pop(L, 1);
        return value;
    }
    lua_pop(L, 1);
    // luaL_error does not return, so the line after it only satisfies the signature.
    luaL_error(L, "Unknown %s %s", m_typeName.c_str(), luaL_tolstring(L, index, nullptr));
    return T(0);
}

template <typename T>
T LuaFlags<T>::LookupEnum(lua_State* L, int index) const {
    const int type = lua_type(L, index);
    if ((type != LUA_TSTRING && type != LUA_TNUMBER) || m_ref == LUA_NOREF)
        return T(0);
    index = lua_absindex(L, index);
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_ref);
    const T value = LookupName(L, index, -1);
    lua_pop(L, 1);
    return value;
}

template <typename T>
T LuaFlags<T>::LookupFlagsTable(lua_State* L, int index) const {
    if (!lua_istable(L, index) || m_ref == LUA_NOREF)
        return T(0);
    index = lua_absindex(L, index);
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_ref);
    const int table = lua_gettop(L);
    T value = T(0);
    for (int i = 1;; i++) {
        lua_rawgeti(L, index, i);
        const int type = lua_type(L, -1);
        // The list ends at the first element that is neither string nor number, so a boolean stops
        // it as quietly as nil.
        if (type != LUA_TSTRING && type != LUA_TNUMBER) {
            lua_pop(L, 1);
            break;
        }
        // Numbers are names too here: {"NoTitleBar", 2} is an error.
        lua_pushvalue(L, -1);
        lua_rawget(L, table);
        if (type != LUA_TSTRING || lua_type(L, -1) != LUA_TNUMBER) {
            lua_pop(L, 1);
            luaL_error(L, "Unknown %s %s", m_typeName.c_str(), luaL_tolstring(L, -1, nullptr));
        }
        value = T(value | T(lua_tointeger(L, -1)));
        // Drops the value and the name, leaving the stack as the round began.
        lua_pop(L, 2);
    }
    lua_pop(L, 1);
    return value;
}

template <typename T>
T LuaFlags<T>::CheckFlags(lua_State* L, int index, T defaultValue) const {
    if (index > lua_gettop(L) || lua_isnil(L, index))
        return defaultValue;
    switch (lua_type(L, index)) {
    case LUA_TNUMBER:
        return T(lua_tointeger(L, index));
    case LUA_TTABLE:
        return LookupFlagsTable(L, index);
    case LUA_TSTRING:
        return LookupEnum(L, index);
    default:
        luaL_argerror(L, index,
                      lua_pushfstring(L, "%s expected (a table, string or integer), got %s",
                                      m_typeName.c_str(), luaL_typename(L, index)));
        return defaultValue;
    }
}

template <typename T>
T LuaFlags<T>::CheckEnum(lua_State* L, int index) const {
    if (lua_type(L, index) == LUA_TNUMBER)
        return T(lua_tointeger(L, index));
    if (lua_type(L, index) == LUA_TSTRING)
        return LookupEnum(L, index);
    luaL_argerror(L, index,
                  lua_pushfstring(L, "%s expected (a string or integer), got %s", m_typeName.c_str(),
                                  luaL_typename(L, index)));
    return T(0);
}

template <typename T>
T LuaFlags<T>::ToNative(T value) const {
    if (m_kind == ENUM) {
        for (const Entry& entry : m_entries)
            if (entry.value == value)
                return entry.native;
        return T(-1);
    }
    T native = T(0);
    T remaining = value;
    for (const size_t index : m_setOrder) {
        const Entry& entry = m_entries[index];
        // An entry needs all its bits still unclaimed: 0x6000 is taken whole as SizingStretchProp,
        // after which 0x2000 and 0x4000 no longer match.
        if ((remaining & entry.value) != entry.value)
            continue;
        remaining = T(remaining & ~entry.value);
        if (entry.native != T(-1))
            native = T(native | entry.native);
    }
    return native;
}

// Named sets come first so that a set this ImGui spells differently, like
// "NoInputs", keeps its meaning.
template <typename T>
std::vector<size_t> LuaFlags<T>::SetOrder(const std::vector<Entry>& entries) {
    std::vector<size_t> order;
    // Zero entries stay out because they would match every value in ToNative.
    for (size_t i = 0; i < entries.size(); i++)
        if (entries[i].value != T(0))
            order.push_back(i);
    // Most bits first, and ties keep their table order: 1920 goes before 384, and 384 before 128.
    std::stable_sort(order.begin(), order.end(), [&entries](size_t a, size_t b) {
        return std::popcount(unsigned(entries[a].value)) > std::popcount(unsigned(entries[b].value));
    });
    return order;
}

// ImGui's flag and enum types are typedefs of int, so this one instantiation serves every table.
template class LuaFlags<int>;
