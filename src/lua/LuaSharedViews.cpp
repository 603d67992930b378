#include "lua/LuaSharedViews.h"

#include "lua/LuaSandbox.h"
#include "lua/LuaSharedTables.h"

namespace {

// Registry keys: shared table -> its view; function -> its wrapper (weak
// keys); the metatable of every view.
const char VIEWS[] = "SharedTableViews";
const char WRAPPERS[] = "SharedTableWrappers";
const char VIEW_META[] = "SharedTableView";

bool IsWrapperOf(lua_State* L, int index, lua_CFunction wrapper) {
    return lua_tocfunction(L, index) == wrapper && lua_getupvalue(L, index, 1) != nullptr;
}

int l_call_trusted(lua_State* L);
int l_call_untrusted(lua_State* L);

// Replaces the function on top of the stack by its wrapper of that kind.
void Wrap(lua_State* L, lua_CFunction wrapper) {
    LuaSharedViews::PushWeakKeyed(L, WRAPPERS);
    lua_pushvalue(L, -2);
    lua_rawget(L, -2);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushvalue(L, -2);
        lua_pushcclosure(L, wrapper, 1);
        lua_pushvalue(L, -3);
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_replace(L, -3);
    lua_pop(L, 1);
}

// What trusted code gets of an argument untrusted code passes it: its own
// functions wrapped, the trusted functions it holds through wrappers as they
// are; views stay views.
void GiveToTrusted(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TFUNCTION)
        return;
    if (lua_iscfunction(L, index)) {
        if (IsWrapperOf(L, index, l_call_trusted))
            lua_replace(L, index);
        return;
    }
    if (LuaSandbox::IsUntrustedFunction(L, index)) {
        lua_pushvalue(L, index);
        Wrap(L, l_call_untrusted);
        lua_replace(L, index);
    }
}

int HandOutAll(lua_State* L) {
    const int n = lua_gettop(L);
    luaL_checkstack(L, 4, "results");
    for (int i = 1; i <= n; ++i) {
        lua_pushvalue(L, i);
        LuaSharedTables::HandOutEntry(L, 0, 0);
        lua_replace(L, i);
    }
    return n;
}

// Calls the value at index 1 with the arguments above it as trusted code
// would be called by untrusted code, and hands out the results.
int CallFromUntrusted(lua_State* L) {
    const int n = lua_gettop(L) - 1;
    for (int i = 2; i <= n + 1; ++i)
        GiveToTrusted(L, i);
    lua_callk(L, n, LUA_MULTRET, 0, HandOutAll);
    return HandOutAll(L);
}

// A trusted function as untrusted code holds it (upvalue 1).
int l_call_trusted(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    return CallFromUntrusted(L);
}

int l_all_results(lua_State* L) {
    return lua_gettop(L);
}

// An untrusted function as trusted code holds it (upvalue 1): its arguments
// are handed out to it.
int l_call_untrusted(lua_State* L) {
    const int n = lua_gettop(L);
    HandOutAll(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_callk(L, n, LUA_MULTRET, 0, l_all_results);
    return lua_gettop(L);
}

// The view's metamethods; the view is argument 1, its table its user value.

int l_view_index(lua_State* L) {
    lua_getuservalue(L, 1);
    lua_pushvalue(L, 2);
    lua_gettable(L, 3);
    LuaSharedTables::HandOutEntry(L, 3, 2);
    return 1;
}

int l_view_newindex(lua_State* L) {
    return LuaSharedTables::RefuseChange(L, 1);
}

int l_view_len(lua_State* L) {
    lua_getuservalue(L, 1);
    lua_len(L, -1);
    return 1;
}

// Iterates the table raw, as pairs does a table without __pairs; a key
// handed out (a view, a wrapper) finds its place again.
int l_view_next(lua_State* L) {
    lua_settop(L, 2);
    lua_getuservalue(L, 1);
    if (!LuaSharedTables::PushViewed(L, 2)) {
        lua_pushvalue(L, 2);
        if (lua_iscfunction(L, -1) && IsWrapperOf(L, -1, l_call_trusted))
            lua_remove(L, -2);
    }
    if (!lua_next(L, 3))
        return 0;
    LuaSharedTables::HandOutEntry(L, 3, 4);
    lua_pushvalue(L, 4);
    LuaSharedTables::HandOutEntry(L, 0, 0);
    lua_replace(L, 4);
    return 2;
}

int l_view_pairs(lua_State* L) {
    lua_pushcfunction(L, l_view_next);
    lua_pushvalue(L, 1);
    lua_pushnil(L);
    return 3;
}

int l_view_inext(lua_State* L) {
    const lua_Integer i = luaL_checkinteger(L, 2) + 1;
    lua_settop(L, 2);
    lua_getuservalue(L, 1);
    lua_pushinteger(L, i);
    lua_rawgeti(L, 3, int(i));
    if (lua_isnil(L, -1))
        return 0;
    LuaSharedTables::HandOutEntry(L, 3, 4);
    return 2;
}

int l_view_ipairs(lua_State* L) {
    lua_pushcfunction(L, l_view_inext);
    lua_pushvalue(L, 1);
    lua_pushinteger(L, 0);
    return 3;
}

int l_view_call(lua_State* L) {
    lua_getuservalue(L, 1);
    lua_replace(L, 1);
    return CallFromUntrusted(L);
}

int l_view_tostring(lua_State* L) {
    lua_getuservalue(L, 1);
    luaL_tolstring(L, -1, nullptr);
    return 1;
}

void PushViewMetatable(lua_State* L) {
    if (!luaL_newmetatable(L, VIEW_META))
        return;
    const luaL_Reg metamethods[] = {
        {"__index", l_view_index},       {"__newindex", l_view_newindex},
        {"__len", l_view_len},           {"__pairs", l_view_pairs},
        {"__ipairs", l_view_ipairs},     {"__call", l_view_call},
        {"__tostring", l_view_tostring}, {nullptr, nullptr},
    };
    luaL_setfuncs(L, metamethods, 0);
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
}

} // namespace

namespace LuaSharedViews {

void PushWeakKeyed(lua_State* L, const char* key) {
    if (luaL_getsubtable(L, LUA_REGISTRYINDEX, key))
        return;
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
}

void PushView(lua_State* L, int table) {
    table = lua_absindex(L, table);
    PushWeakKeyed(L, VIEWS);
    lua_pushvalue(L, table);
    lua_rawget(L, -2);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_newuserdata(L, 0);
        lua_pushvalue(L, table);
        lua_setuservalue(L, -2);
        PushViewMetatable(L);
        lua_setmetatable(L, -2);
        lua_pushvalue(L, table);
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_remove(L, -2);
}

void WrapTrusted(lua_State* L) {
    Wrap(L, l_call_trusted);
}

bool PushWrappedUntrusted(lua_State* L, int index) {
    return IsWrapperOf(L, index, l_call_untrusted);
}

} // namespace LuaSharedViews

namespace LuaSharedTables {

bool PushViewed(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TUSERDATA || !luaL_testudata(L, index, VIEW_META))
        return false;
    lua_getuservalue(L, index);
    return true;
}

} // namespace LuaSharedTables
