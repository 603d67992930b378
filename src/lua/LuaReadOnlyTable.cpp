#include "lua/LuaReadOnlyTable.h"

namespace {

int l_readonly_len(lua_State* L) {
    lua_getuservalue(L, 1);
    lua_pushinteger(L, lua_rawlen(L, -1));
    return 1;
}

int CallOnSource(lua_State* L, const char* function) {
    lua_getglobal(L, function);
    lua_getuservalue(L, 1);
    lua_call(L, 1, 3);
    return 3;
}

int l_readonly_pairs(lua_State* L) {
    return CallOnSource(L, "pairs");
}
int l_readonly_ipairs(lua_State* L) {
    return CallOnSource(L, "ipairs");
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
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_setmetatable(L, -2);
}

void GetReadOnlyTableSource(lua_State* L, int index) {
    lua_getuservalue(L, index);
}

} // namespace Lua
