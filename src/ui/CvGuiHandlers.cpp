#include "ui/CvGuiHandlers.h"

#include <string>

#include "lua/LuaRights.h"

namespace {

const char HANDLER_TABLE[] = "CvGui.Handlers";

// Hands the handler on top of the stack, named by its key at index 2 (a
// string: the table takes no other), to the caller.
void HandOutHandler(LuaRights::Asker L) {
    if (!lua_isfunction(L, -1))
        return;
    const std::string name = std::string("Engine.cvgui.handlers.") + lua_tostring(L, 2);
    LuaRights::HandOutToCaller(L, name.c_str());
}

int l_handlers_index(LuaRights::Asker L) {
    lua_getuservalue(L, 1);
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    HandOutHandler(L);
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
int l_handlers_next(LuaRights::Asker L) {
    lua_settop(L, 2);
    if (!lua_next(L, lua_upvalueindex(1)))
        return 0;
    HandOutHandler(L);
    return 2;
}

int l_handlers_pairs(lua_State* L) {
    luaL_checkudata(L, 1, HANDLER_TABLE);
    lua_getuservalue(L, 1);
    lua_pushcclosure(L, LuaRights::Asking<l_handlers_next>, 1);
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
            {"__index", LuaRights::Asking<l_handlers_index>},
            {"__newindex", l_handlers_newindex},
            {"__pairs", l_handlers_pairs},
            {nullptr, nullptr},
        };
        luaL_setfuncs(L, metamethods, 0);
        lua_pushboolean(L, 0);
        lua_setfield(L, -2, "__metatable");
    }
    lua_setmetatable(L, -2);
}

} // namespace CvGui
