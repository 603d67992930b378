#include "lua/LuaSandbox.h"

#include <cstring>
#include <initializer_list>
#include <string>

#include "lua/LuaRights.h"
#include "lua/LuaRightsRecords.h"
#include "lua/LuaSandboxBase.h"
#include "lua/LuaViews.h"

namespace {

// Registry keys.
const char UNTRUSTED_GLOBALS[] = "UntrustedGlobals";
// The library layers' mirrors: mirror, library, library's name, ... in turn.
const char MIRRORS[] = "UntrustedLibraryMirrors";

bool IsOneOf(const char* name, std::initializer_list<const char*> names) {
    for (const char* candidate : names)
        if (std::strcmp(name, candidate) == 0)
            return true;
    return false;
}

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
// fall through to the table below, its trusted script functions as their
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
// of the library (at index `below`) give: its entries, its trusted script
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

// Brings the mirrors of the library layers up to date with their libraries.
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

// Pushes a new table layered over the table at index: reads fall through,
// writes stay in the layer. Its metatable is hidden, so the table below
// cannot be reached through it. A library's layer, named by `library`, hands
// the trusted script functions below as their carriers: reads find them in
// a mirror of the library, brought up to date whenever an untrusted file is
// loaded, and what the library got since through l_layer_index.
void PushLayer(lua_State* L, int below, const char* library = "") {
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

// debug.getinfo (upvalue 1: the real one) without the functions of frames
// that are not untrusted code.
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

// getmetatable for untrusted code (upvalue 1: its own string metatable). Only
// tables show their metatables; a metatable shared with trusted code (strings,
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

// Withholds from untrusted code the shared value of every global and library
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

// Marks every C function of the untrusted globals at index (and, with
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
// strings, which untrusted code sees instead of the shared one.
void AddLibraries(lua_State* L, int real, int globals) {
    for (const char* name :
         {LUA_STRLIBNAME, LUA_TABLIBNAME, LUA_MATHLIBNAME, LUA_COLIBNAME, LUA_BITLIBNAME, "util"}) {
        lua_getfield(L, real, name);
        if (lua_istable(L, -1)) {
            PushLayer(L, -1, name);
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
    PushLayer(L, -1);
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
    PushLayer(L, real, "_G");
    const int globals = lua_gettop(L);
    lua_pushvalue(L, globals);
    lua_setfield(L, globals, "_G");

    AddDebug(L, real, globals);
    AddIo(L, real, globals);
    AddLibraries(L, real, globals);
    LuaSandboxBase::AddUntrustedBase(L, real, globals);
    addLoaders(L, globals);
    WithholdReplaced(L, real, globals, true);
    MarkOwnFunctions(L, real, globals, true, "");
    HideDumpFromStrings(L, real);

    lua_pushvalue(L, globals);
    lua_setfield(L, LUA_REGISTRYINDEX, UNTRUSTED_GLOBALS);
    lua_settop(L, top);
}

void PushUntrustedGlobals(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, UNTRUSTED_GLOBALS);
    if (lua_istable(L, -1)) {
        LuaSandboxBase::ShadowGlobals(L, lua_gettop(L));
        RefreshMirrors(L);
        return;
    }
    lua_pop(L, 1);
    lua_pushglobaltable(L);
}

} // namespace LuaSandbox
