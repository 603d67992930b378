#include "lua/LuaTableNames.h"

#include <cstring>

#include "lua/LuaRightsRecords.h"

namespace {

// Registry key (weak keys): table -> its name.
const char NAMES[] = "SharedTables";

// The walk of Share: a work list of (value, name) pairs at index `work`, the
// functions it has seen at index `seen`.
struct Walk {
    int named, seen, work;
};

// Marks the value on top of the stack, and queues it to be walked, unless it
// was marked before: a table (or the table of a read-only table) as named,
// a Lua function as seen. The functions of mods are not walked (what they
// hold is their own), nor the engine's (what they hold is the engine's).
// Pops the value.
void MarkInto(lua_State* L, const Walk& walk, const std::string& name) {
    if (LuaRightsRecords::PushReadOnlySource(L, -1))
        lua_replace(L, -2);
    const int type = lua_type(L, -1);
    bool queue = false;
    if (type == LUA_TTABLE || type == LUA_TFUNCTION) {
        const int marks = type == LUA_TTABLE ? walk.named : walk.seen;
        lua_pushvalue(L, -1);
        lua_rawget(L, marks);
        queue = lua_isnil(L, -1);
        lua_pop(L, 1);
        if (queue && type == LUA_TFUNCTION)
            queue = !lua_iscfunction(L, -1) && !LuaRightsRecords::IsModFunction(L, -1);
        if (queue) {
            lua_pushvalue(L, -1);
            if (type == LUA_TTABLE)
                lua_pushlstring(L, name.data(), name.size());
            else
                lua_pushboolean(L, 1);
            lua_rawset(L, marks);
        }
    }
    if (queue) {
        const int n = int(lua_rawlen(L, walk.work));
        lua_rawseti(L, walk.work, n + 1);
        lua_pushlstring(L, name.data(), name.size());
        lua_rawseti(L, walk.work, n + 2);
    } else {
        lua_pop(L, 1);
    }
}

// Queues what the table or function at index holds: a table's keys, values
// and metatable, a function's upvalues (but its globals).
void WalkFrom(lua_State* L, const Walk& walk, int value, const std::string& name) {
    if (lua_istable(L, value)) {
        if (lua_getmetatable(L, value))
            MarkInto(L, walk, name + " (metatable)");
        lua_pushnil(L);
        while (lua_next(L, value)) {
            MarkInto(L, walk, LuaTableNames::EntryName(L, name.c_str(), -2));
            lua_pushvalue(L, -1);
            MarkInto(L, walk, name + "[?]");
        }
        return;
    }
    for (int i = 1;; ++i) {
        const char* upvalue = lua_getupvalue(L, value, i);
        if (!upvalue)
            return;
        if (std::strcmp(upvalue, "_ENV") == 0)
            lua_pop(L, 1);
        else
            MarkInto(L, walk, "upvalue '" + std::string(upvalue) + "' of " + name);
    }
}

} // namespace

namespace LuaTableNames {

const char* const CORE_IMPORTS = "package.core";

void Share(lua_State* L, int index, const char* name) {
    index = lua_absindex(L, index);
    luaL_checkstack(L, 10, "shared tables");
    lua_pushvalue(L, index);
    if (LuaRightsRecords::PushReadOnlySource(L, -1))
        lua_replace(L, -2);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    const int table = lua_gettop(L);
    LuaRightsRecords::PushWeakKeyed(L, NAMES);
    lua_newtable(L);
    lua_newtable(L);
    const Walk walk{table + 1, table + 2, table + 3};
    lua_pushvalue(L, table);
    MarkInto(L, walk, name);
    // Its own name replaces one it got as a part of another shared table.
    lua_pushvalue(L, table);
    lua_pushstring(L, name);
    lua_rawset(L, walk.named);
    // Everything reachable from it, each once.
    for (int n = int(lua_rawlen(L, walk.work)); n > 0; n = int(lua_rawlen(L, walk.work))) {
        lua_rawgeti(L, walk.work, n - 1);
        lua_rawgeti(L, walk.work, n);
        const std::string valueName = lua_tostring(L, -1);
        lua_pop(L, 1);
        for (int i : {n, n - 1}) {
            lua_pushnil(L);
            lua_rawseti(L, walk.work, i);
        }
        WalkFrom(L, walk, lua_gettop(L), valueName);
        lua_pop(L, 1);
    }
    lua_settop(L, table - 1);
}

void PushName(lua_State* L, int index) {
    if (LuaRightsRecords::PushViewed(L, index)) {
        PushTableName(L, -1);
        lua_remove(L, -2);
    } else {
        PushTableName(L, index);
    }
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushliteral(L, "?");
    }
}

void PushTableName(lua_State* L, int index) {
    index = lua_absindex(L, index);
    LuaRightsRecords::PushWeakKeyed(L, NAMES);
    lua_pushvalue(L, index);
    lua_rawget(L, -2);
    lua_remove(L, -2);
}

void SetTableName(lua_State* L, int index, const std::string& name) {
    index = lua_absindex(L, index);
    LuaRightsRecords::PushWeakKeyed(L, NAMES);
    lua_pushvalue(L, index);
    lua_pushlstring(L, name.data(), name.size());
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

std::string EntryName(lua_State* L, const char* parent, int key) {
    std::string name = parent ? parent : "?";
    if (lua_type(L, key) == LUA_TSTRING)
        return name == CORE_IMPORTS ? lua_tostring(L, key) : name + "." + lua_tostring(L, key);
    if (lua_type(L, key) == LUA_TNUMBER) {
        lua_pushvalue(L, key);
        name = name + "[" + lua_tostring(L, -1) + "]";
        lua_pop(L, 1);
        return name;
    }
    return name + "[?]";
}

} // namespace LuaTableNames
