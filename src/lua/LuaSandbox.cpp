#include "lua/LuaSandbox.h"

#include <cstring>
#include <initializer_list>
#include <string>

#include "lua/LuaRights.h"
#include "lua/LuaRightsRecords.h"
#include "lua/LuaSandboxBase.h"
#include "lua/LuaSandboxLayers.h"
#include "lua/LuaViews.h"

namespace {

// Registry keys.
const char MODS_GLOBALS[] = "ModGlobals";

bool IsOneOf(const char* name, std::initializer_list<const char*> names) {
    for (const char* candidate : names)
        if (std::strcmp(name, candidate) == 0)
            return true;
    return false;
}

// debug.getinfo (upvalue 1: the real one) without the functions of frames
// that are not a mod's code.
int l_getinfo(lua_State* L) {
    const bool hasThread = lua_type(L, 1) == LUA_TTHREAD;
    const int target = hasThread ? 2 : 1;
    const bool byLevel = !lua_isfunction(L, target);
    // This function adds a level of its own when it looks at its own thread.
    if (byLevel && lua_isnumber(L, target) && (!hasThread || lua_tothread(L, 1) == L)) {
        lua_pushinteger(L, lua_tointeger(L, target) + 1);
        lua_replace(L, target);
    }
    const int n = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, n, 1);
    if (byLevel && lua_istable(L, -1)) {
        lua_getfield(L, -1, "func");
        const bool keep = lua_isnil(L, -1) || LuaRightsRecords::IsModFunction(L, -1);
        lua_pop(L, 1);
        if (!keep) {
            lua_pushnil(L);
            lua_setfield(L, -2, "func");
        }
    }
    return 1;
}

// getmetatable for mods' code (upvalue 1: its own string metatable). Only
// tables show their metatables; a metatable shared with the game's code (strings,
// files, engine objects) stays hidden.
int l_getmetatable(lua_State* L) {
    luaL_checkany(L, 1);
    const int type = lua_type(L, 1);
    if (type == LUA_TSTRING) {
        lua_pushvalue(L, lua_upvalueindex(1));
        return 1;
    }
    if (!lua_getmetatable(L, 1)) {
        lua_pushnil(L);
        return 1;
    }
    if (type != LUA_TTABLE) {
        lua_pushboolean(L, 0);
        return 1;
    }
    luaL_getmetafield(L, 1, "__metatable");
    LuaRights::HandOut(L);
    return 1;
}

// Withholds from mods' code the shared value of every global and library
// entry that it has a version of its own of: whatever hands one out hands
// out its version.
void WithholdReplaced(lua_State* L, int real, int globals, bool libraries) {
    lua_pushnil(L);
    while (lua_next(L, globals)) {
        lua_pushvalue(L, -2);
        lua_rawget(L, real);
        const int type = lua_type(L, -1);
        if ((type == LUA_TTABLE || type == LUA_TFUNCTION) && !lua_rawequal(L, -1, -2)) {
            if (libraries && type == LUA_TTABLE && lua_istable(L, -2))
                WithholdReplaced(L, lua_gettop(L), lua_gettop(L) - 1, false);
            lua_pushvalue(L, -2);
            LuaRights::Withhold(L, -2);
        }
        lua_pop(L, 2);
    }
}

// Marks every C function of the mods' globals at index (and, with
// `libraries`, of their library tables) that the real globals do not hold
// there and is no carrier yet: those are the mods' alone (their
// setmetatable, their require), and act for the mod whoever calls them:
// carriers of themselves.
void MarkOwnFunctions(lua_State* L, int real, int globals, bool libraries, const std::string& prefix) {
    lua_pushnil(L);
    while (lua_next(L, globals)) {
        if (lua_type(L, -2) == LUA_TSTRING) {
            const std::string name = prefix + lua_tostring(L, -2);
            lua_pushvalue(L, -2);
            lua_rawget(L, real);
            if (lua_iscfunction(L, -2) && !lua_rawequal(L, -1, -2) && !LuaRightsRecords::IsCarrier(L, -2))
                LuaRightsRecords::MarkCarrier(L, -2, -2, "'" + name + "'");
            else if (libraries && lua_istable(L, -1) && lua_istable(L, -2) && !lua_rawequal(L, -2, globals))
                MarkOwnFunctions(L, lua_gettop(L), lua_gettop(L) - 1, false, name + ".");
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
}

// Fills the mods' copy of a library (the real one at index): names on the
// list are shared (a function that asks who calls as its carrier), other
// functions refuse, other values are left out.
void CopyAllowed(lua_State* L, int library, const char* name, std::initializer_list<const char*> allowed) {
    library = lua_absindex(L, library);
    const int copy = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, library)) {
        const bool named = lua_type(L, -2) == LUA_TSTRING;
        if (named && IsOneOf(lua_tostring(L, -2), allowed)) {
            if (lua_iscfunction(L, -1) && LuaRights::JudgesCaller(lua_tocfunction(L, -1)))
                LuaRights::ToCarrier(L, std::string(name) + "." + lua_tostring(L, -2));
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, copy);
        } else if (lua_isfunction(L, -1)) {
            LuaRights::PushRefusal(L);
            LuaRights::Withhold(L, -2);
            lua_pushvalue(L, -2);
            LuaRights::PushRefusal(L);
            lua_rawset(L, copy);
            lua_pop(L, 1);
        } else {
            lua_pop(L, 1);
        }
    }
}

void AddDebug(lua_State* L, int real, int globals) {
    lua_getfield(L, real, LUA_DBLIBNAME);
    lua_newtable(L);
    CopyAllowed(L, -2, LUA_DBLIBNAME, {"getinfo", "traceback", "dumpstack", "dmodeenabled", "makenull"});
    lua_getfield(L, -2, "getinfo");
    lua_pushcclosure(L, l_getinfo, 1);
    lua_setfield(L, -2, "getinfo");
    lua_setfield(L, globals, LUA_DBLIBNAME);
    lua_pop(L, 1);
}

// Standard input is withheld: reading it would stop the main thread. The
// checked open, which lets a mod write only the mods' folder, is read as
// its carrier.
void AddIo(lua_State* L, int real, int globals) {
    lua_getfield(L, real, LUA_IOLIBNAME);
    lua_newtable(L);
    CopyAllowed(L, -2, LUA_IOLIBNAME, {"close", "flush", "lines", "open", "type", "write"});
    lua_setfield(L, globals, LUA_IOLIBNAME);
    lua_pop(L, 1);
}

// The library layers; the string layer also gets its own metatable for
// strings, which mods' code sees instead of the shared one.
void AddLibraries(lua_State* L, int real, int globals) {
    for (const char* name :
         {LUA_STRLIBNAME, LUA_TABLIBNAME, LUA_MATHLIBNAME, LUA_COLIBNAME, LUA_BITLIBNAME, "util"}) {
        lua_getfield(L, real, name);
        if (lua_istable(L, -1)) {
            LuaSandboxLayers::PushLibraryLayer(L, -1, name);
            lua_setfield(L, globals, name);
        }
        lua_pop(L, 1);
    }
    lua_getfield(L, globals, LUA_STRLIBNAME);
    LuaRights::PushRefusal(L);
    lua_setfield(L, -2, "dump");
    lua_createtable(L, 0, 1);
    lua_insert(L, -2);
    lua_setfield(L, -2, "__index");
    lua_pushcclosure(L, l_getmetatable, 1);
    lua_setfield(L, globals, "getmetatable");
}

// Method calls on strings ("s:dump()") reach the shared string library through
// a layer without "dump", for every script.
void HideDumpFromStrings(lua_State* L, int real) {
    lua_pushliteral(L, "");
    if (!lua_getmetatable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_getfield(L, real, LUA_STRLIBNAME);
    LuaSandboxLayers::PushPlainLayer(L, -1);
    LuaRights::PushRefusal(L);
    lua_setfield(L, -2, "dump");
    lua_setfield(L, -3, "__index");
    lua_pop(L, 3);
}

} // namespace

namespace LuaSandbox {

void Open(lua_State* L, void (*addLoaders)(lua_State* L, int globals)) {
    const int top = lua_gettop(L);
    LuaViews::Open(L);
    lua_pushglobaltable(L);
    const int real = lua_gettop(L);
    LuaSandboxLayers::PushLibraryLayer(L, real, "_G");
    const int globals = lua_gettop(L);
    lua_pushvalue(L, globals);
    lua_setfield(L, globals, "_G");

    AddDebug(L, real, globals);
    AddIo(L, real, globals);
    AddLibraries(L, real, globals);
    LuaSandboxBase::AddModsBase(L, real, globals);
    addLoaders(L, globals);
    WithholdReplaced(L, real, globals, true);
    MarkOwnFunctions(L, real, globals, true, "");
    HideDumpFromStrings(L, real);

    lua_pushvalue(L, globals);
    lua_setfield(L, LUA_REGISTRYINDEX, MODS_GLOBALS);
    lua_settop(L, top);
}

void PushModsGlobals(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, MODS_GLOBALS);
    if (lua_istable(L, -1)) {
        LuaSandboxBase::ShadowGlobals(L, lua_gettop(L));
        LuaSandboxLayers::RefreshMirrors(L);
        return;
    }
    lua_pop(L, 1);
    lua_pushglobaltable(L);
}

} // namespace LuaSandbox
