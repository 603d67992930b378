#include "lua/LuaSandboxLayers.h"

#include <string>

#include "lua/LuaRights.h"
#include "lua/LuaRightsRecords.h"

namespace {

// The library layers' mirrors: mirror, library, library's name, ... in turn.
const char MIRRORS[] = "ModLibraryMirrors";

// Replaces a function of the game's on top of the stack that a mod holds
// only as its carrier (a script function the game's scripts added to a
// library, as table.isempty, or an engine function that asks who calls) by
// its carrier, named by the library's name (at index `library`) and the key
// (at index `key`): handed back to the game, it runs with the mod's rights.
void ToCarrierForMods(lua_State* L, int library, int key) {
    if (!lua_isfunction(L, -1))
        return;
    if (lua_iscfunction(L, -1) ? !LuaRights::JudgesCaller(lua_tocfunction(L, -1))
                               : LuaRightsRecords::IsModFunction(L, -1))
        return;
    std::string name = lua_tostring(L, library);
    if (lua_type(L, key) == LUA_TSTRING)
        name += std::string(".") + lua_tostring(L, key);
    LuaRights::ToCarrier(L, name);
}

// Reads of a layer (upvalue 1: the table below it, 2: the library's name)
// fall through to the table below, its game script functions as their
// carriers.
int l_layer_index(lua_State* L) {
    lua_settop(L, 2);
    lua_pushvalue(L, 2);
    lua_gettable(L, lua_upvalueindex(1));
    const int key = lua_absindex(L, 2);
    ToCarrierForMods(L, lua_upvalueindex(2), key);
    return 1;
}

// Iterates a layer (upvalue 1: the table below it, 2: the library's name):
// the layer's own entries first, then those below that the layer does not
// hide, through their stand-ins or carriers.
int l_layer_next(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_settop(L, 2);
    bool inLayer = lua_isnil(L, 2);
    if (!inLayer) {
        lua_pushvalue(L, 2);
        lua_rawget(L, 1);
        inLayer = !lua_isnil(L, -1);
        lua_pop(L, 1);
    }
    if (inLayer) {
        lua_pushvalue(L, 2);
        if (lua_next(L, 1))
            return 2;
        lua_pushnil(L);
        lua_replace(L, 2);
    }
    lua_pushvalue(L, 2);
    while (lua_next(L, lua_upvalueindex(1))) {
        lua_pushvalue(L, -2);
        lua_rawget(L, 1);
        const bool hidden = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (!hidden) {
            if (!LuaRights::ToStandIn(L) && *lua_tostring(L, lua_upvalueindex(2)))
                ToCarrierForMods(L, lua_upvalueindex(2), -2);
            return 2;
        }
        lua_pop(L, 1);
    }
    return 0;
}

int l_layer_pairs(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, lua_upvalueindex(2));
    lua_pushcclosure(L, l_layer_next, 2);
    lua_pushvalue(L, 1);
    lua_pushnil(L);
    return 3;
}

// Fills the mirror of a library layer (at index `mirror`) with what reads
// of the library (at index `below`) give: its entries, its game script
// functions as their carriers, named after the library (at index `library`).
void FillMirror(lua_State* L, int mirror, int below, int library) {
    lua_pushnil(L);
    while (lua_next(L, mirror)) {
        lua_pop(L, 1);
        lua_pushvalue(L, -1);
        lua_pushnil(L);
        lua_rawset(L, mirror);
    }
    lua_pushnil(L);
    while (lua_next(L, below)) {
        ToCarrierForMods(L, library, lua_gettop(L) - 1);
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, mirror);
    }
}

// Pushes a new layer over the table at index (above). A library's layer,
// named by `library`, reads through a mirror of the library, which falls
// back to l_layer_index for what the library got since its last refresh.
void PushLayer(lua_State* L, int below, const char* library) {
    below = lua_absindex(L, below);
    lua_newtable(L);
    lua_createtable(L, 0, 3);
    lua_pushvalue(L, below);
    if (*library) {
        lua_pushstring(L, library);
        lua_pushcclosure(L, l_layer_index, 2);
        lua_newtable(L); // the mirror, which falls back to the closure
        lua_createtable(L, 0, 1);
        lua_pushvalue(L, -3);
        lua_setfield(L, -2, "__index");
        lua_setmetatable(L, -2);
        lua_replace(L, -2);
        luaL_getsubtable(L, LUA_REGISTRYINDEX, MIRRORS);
        const int n = int(lua_rawlen(L, -1));
        lua_pushvalue(L, -2);
        lua_rawseti(L, -2, n + 1);
        lua_pushvalue(L, below);
        lua_rawseti(L, -2, n + 2);
        lua_pushstring(L, library);
        lua_rawseti(L, -2, n + 3);
        lua_pop(L, 1);
    }
    lua_setfield(L, -2, "__index");
    lua_pushvalue(L, below);
    lua_pushstring(L, library);
    lua_pushcclosure(L, l_layer_pairs, 2);
    lua_setfield(L, -2, "__pairs");
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_setmetatable(L, -2);
}

} // namespace

namespace LuaSandboxLayers {

void PushPlainLayer(lua_State* L, int below) {
    PushLayer(L, below, "");
}

void PushLibraryLayer(lua_State* L, int below, const char* library) {
    PushLayer(L, below, library);
}

void RefreshMirrors(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, MIRRORS);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    const int mirrors = lua_gettop(L);
    for (int i = 1; i + 2 <= int(lua_rawlen(L, mirrors)); i += 3) {
        for (int part = 0; part < 3; ++part)
            lua_rawgeti(L, mirrors, i + part);
        FillMirror(L, mirrors + 1, mirrors + 2, mirrors + 3);
        lua_pop(L, 3);
    }
    lua_pop(L, 1);
}

} // namespace LuaSandboxLayers
