/*
 * Wraps a table in an empty userdata whose metatable sends reads to the table and turns writes
 * into errors. The table is kept as the userdata's user value, where the length and iterator
 * functions fetch it.
 */
#include "lua/LuaReadOnlyTable.h"

namespace {

int l_readonly_len(lua_State* L) {
    lua_getuservalue(L, 1);
    lua_pushinteger(L, lua_rawlen(L, -1));
    return 1;
}

// The iterators step through the table behind the proxy (argument 1) and
// hand out only its entries: the table itself stays out of the caller's reach.
int l_readonly_next(lua_State* L) {
    // Fills in nil for a missing key, which makes lua_next start at the first entry. The table
    // then goes in below the key, as lua_next takes the key from the top.
    lua_settop(L, 2);
    lua_getuservalue(L, 1);
    lua_insert(L, 2);
    return lua_next(L, 2) ? 2 : 0;
}

int l_readonly_inext(lua_State* L) {
    const lua_Integer i = luaL_checkinteger(L, 2) + 1;
    lua_getuservalue(L, 1);
    lua_pushinteger(L, i);
    // Reads without metamethods; the first nil ends the loop.
    lua_rawgeti(L, -2, int(i));
    return lua_isnil(L, -1) ? 0 : 2;
}

int Iterate(lua_State* L, lua_CFunction step, bool fromZero) {
    lua_pushcfunction(L, step);
    lua_pushvalue(L, 1);
    if (fromZero)
        lua_pushinteger(L, 0);
    else
        lua_pushnil(L);
    return 3;
}

int l_readonly_pairs(lua_State* L) {
    return Iterate(L, l_readonly_next, false);
}
int l_readonly_ipairs(lua_State* L) {
    return Iterate(L, l_readonly_inext, true);
}
int l_readonly_newindex(lua_State* L) {
    return luaL_error(L, "attempting to write to a read-only table");
}

} // namespace

namespace Lua {

void MakeReadOnlyTable(lua_State* L, int index) {
    index = lua_absindex(L, index);
    lua_newuserdata(L, 0);
    lua_pushvalue(L, index);
    lua_setuservalue(L, -2);
    lua_createtable(L, 0, 6);
    lua_pushvalue(L, index);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, l_readonly_len);
    lua_setfield(L, -2, "__len");
    lua_pushcfunction(L, l_readonly_pairs);
    lua_setfield(L, -2, "__pairs");
    lua_pushcfunction(L, l_readonly_ipairs);
    lua_setfield(L, -2, "__ipairs");
    lua_pushcfunction(L, l_readonly_newindex);
    lua_setfield(L, -2, "__newindex");
    // Makes getmetatable give false instead of the metatable, whose __index field holds the table
    // itself.
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_setmetatable(L, -2);
}

void GetReadOnlyTableSource(lua_State* L, int index) {
    lua_getuservalue(L, index);
}

} // namespace Lua
