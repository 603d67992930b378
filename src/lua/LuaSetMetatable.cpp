/*
 * Wraps Lua's own setmetatable, held as an upvalue, in a check of the metatable's finalizer.
 */
#include "lua/LuaSetMetatable.h"

#include "lua/LuaRights.h"
#include "lua/LuaRightsRecords.h"

namespace {

bool IsGameLuaFunction(lua_State* L, int index) {
    // A C function has no script source to check, so it is refused even from a game script.
    if (!lua_isfunction(L, index) || lua_iscfunction(L, index))
        return false;
    lua_Debug ar;
    lua_pushvalue(L, index);
    lua_getinfo(L, ">S", &ar);
    return LuaRightsRecords::IsGameSource(ar.source);
}

// Upvalue 1: Lua's own setmetatable.
int l_setmetatable(LuaRights::Asker L) {
    if (lua_istable(L, 2)) {
        lua_pushliteral(L, "__gc");
        lua_rawget(L, 2);
        // Even false counts: Lua marks an object for finalization when the field is not nil, and a
        // function could be stored there later.
        const bool refused =
            !lua_isnil(L, -1) && !(Lua::CallerIsGame(L) && IsGameLuaFunction(L, lua_gettop(L)));
        lua_pop(L, 1);
        if (refused)
            return luaL_error(L, "setmetatable: a __gc metamethod is not accepted from this script");
    }
    // Bad arguments and protected metatables get Lua's usual errors from the original.
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

} // namespace

void LuaSetMetatable::Install(lua_State* L) {
    lua_getglobal(L, "setmetatable");
    lua_pushcclosure(L, LuaRights::Asking<l_setmetatable>, 1);
    lua_setglobal(L, "setmetatable");
}
