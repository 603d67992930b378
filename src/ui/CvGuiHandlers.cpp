#include "ui/CvGuiHandlers.h"

#include <string>

#include "lua/LuaRights.h"

namespace {

const char HANDLER_TABLE[] = "CvGui.Handlers";

// Hands the handler on top of the stack, named by the key at index, to an
// untrusted caller as a function of trusted code reaches it (LuaRights).
void HandOutHandler(lua_State* L, int key) {
    if (!lua_isfunction(L, -1) || lua_type(L, key) != LUA_TSTRING || Lua::CallerIsTrusted(L))
        return;
    const std::string name = std::string("Engine.cvgui.handlers.") + lua_tostring(L, key);
    LuaRights::HandOut(L, name.c_str());
}

int l_handlers_index(lua_State* L) {
    lua_getuservalue(L, 1);
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    HandOutHandler(L, 2);
    return 1;
}

int l_handlers_newindex(lua_State* L) {
    if (lua_type(L, 2) != LUA_TSTRING)
        return luaL_error(L, "handler names are strings, got %s", luaL_typename(L, 2));
    if (!lua_isnil(L, 3) && lua_type(L, 3) != LUA_TFUNCTION)
        return luaL_error(L, "handler '%s' must be a function or nil, got %s", lua_tostring(L, 2),
                          luaL_typename(L, 3));
    lua_getuservalue(L, 1);
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_rawset(L, -3);
    return 0;
}

// The iterator keeps the handlers' own table as its upvalue, never handing it out.
int l_handlers_next(lua_State* L) {
    lua_settop(L, 2);
    if (!lua_next(L, lua_upvalueindex(1)))
        return 0;
    HandOutHandler(L, 2);
    return 2;
}

int l_handlers_pairs(lua_State* L) {
    luaL_checkudata(L, 1, HANDLER_TABLE);
    lua_getuservalue(L, 1);
    lua_pushcclosure(L, l_handlers_next, 1);
    lua_pushvalue(L, 1);
    lua_pushnil(L);
    return 3;
}

} // namespace

namespace CvGui {

void PushHandlerTable(lua_State* L) {
    lua_newuserdata(L, 0);
    lua_newtable(L);
    lua_setuservalue(L, -2);
    if (luaL_newmetatable(L, HANDLER_TABLE)) {
        const luaL_Reg metamethods[] = {
            {"__index", l_handlers_index},
            {"__newindex", l_handlers_newindex},
            {"__pairs", l_handlers_pairs},
            {nullptr, nullptr},
        };
        LuaRights::DeclareJudging(L, metamethods);
        LuaRights::DeclareJudging(L, l_handlers_next);
        luaL_setfuncs(L, metamethods, 0);
        lua_pushboolean(L, 0);
        lua_setfield(L, -2, "__metatable");
    }
    lua_setmetatable(L, -2);
}

} // namespace CvGui
