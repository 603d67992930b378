#include "lua/LuaSandboxBase.h"

#include <utility>

#include "lua/LuaRights.h"
#include "lua/LuaRightsRecords.h"

namespace {

// Calls the function in upvalue 1 with the arguments.
int CallUpvalue(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// rawset for mods' code (upvalue 1: the shared one): a view refuses the
// change, naming its table.
int l_mods_rawset(lua_State* L) {
    if (LuaRightsRecords::PushViewed(L, 1))
        return LuaRights::RefuseChange(L, 1);
    return CallUpvalue(L);
}

// setmetatable for mods' code (upvalue 1: the shared one): a view
// refuses the change, naming its table; a metatable set is the setter's own.
int l_mods_setmetatable(lua_State* L) {
    if (LuaRightsRecords::PushViewed(L, 1))
        return LuaRights::RefuseChange(L, 1);
    if (lua_istable(L, 2))
        LuaRights::MarkModsOwn(L, 2);
    return CallUpvalue(L);
}

// rawget for mods' code (upvalue 1: the shared one): reads a view's table.
int l_rawget(lua_State* L) {
    if (!LuaRightsRecords::PushViewed(L, 1))
        return CallUpvalue(L);
    const int table = lua_gettop(L);
    lua_pushvalue(L, 2);
    LuaRightsRecords::ToOriginal(L);
    lua_rawget(L, table);
    LuaRights::HandOutEntry(L, table, 2);
    return 1;
}

// Whether the value at index is a table or a read-only table.
bool IsTableOrReadOnly(lua_State* L, int index) {
    if (lua_istable(L, index))
        return true;
    if (!LuaRightsRecords::PushReadOnlySource(L, index))
        return false;
    lua_pop(L, 1);
    return true;
}

} // namespace

namespace LuaSandboxBase {

void AddModsBase(lua_State* L, int real, int globals) {
    const std::pair<const char*, lua_CFunction> replaced[] = {
        {"rawset", l_mods_rawset}, {"setmetatable", l_mods_setmetatable}, {"rawget", l_rawget}};
    for (const auto& [name, function] : replaced) {
        lua_getfield(L, real, name);
        lua_pushcclosure(L, function, 1);
        lua_setfield(L, globals, name);
    }
}

void ShadowGlobals(lua_State* L, int globals) {
    lua_pushglobaltable(L);
    const int real = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, real)) {
        if (lua_type(L, -2) == LUA_TSTRING && IsTableOrReadOnly(L, -1)) {
            lua_pushvalue(L, -2);
            lua_rawget(L, globals);
            const bool own = !lua_isnil(L, -1);
            lua_pop(L, 1);
            if (!own) {
                lua_pushvalue(L, -1);
                LuaRights::HandOutNamed(L, lua_tostring(L, -3));
                if (!lua_rawequal(L, -1, -2)) {
                    lua_pushvalue(L, -3);
                    lua_insert(L, -2);
                    lua_rawset(L, globals);
                } else {
                    lua_pop(L, 1);
                }
            }
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

} // namespace LuaSandboxBase
