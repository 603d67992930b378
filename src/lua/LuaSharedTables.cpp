#include "lua/LuaSharedTables.h"

#include <cstring>
#include <string>

#include "lua/LuaCarriers.h"
#include "lua/LuaRun.h"
#include "lua/LuaSandbox.h"
#include "lua/LuaSharedViews.h"

namespace {

// Registry keys (weak keys): table -> its name; untrusted code's own table
// -> true.
const char NAMES[] = "SharedTables";
const char OWN[] = "UntrustedTables";

// Pushes the name of the table at index, or nil when it has none.
void PushTableName(lua_State* L, int index) {
    index = lua_absindex(L, index);
    LuaSharedViews::PushWeakKeyed(L, NAMES);
    lua_pushvalue(L, index);
    lua_rawget(L, -2);
    lua_remove(L, -2);
}

void SetTableName(lua_State* L, int index, const std::string& name) {
    index = lua_absindex(L, index);
    LuaSharedViews::PushWeakKeyed(L, NAMES);
    lua_pushvalue(L, index);
    lua_pushlstring(L, name.data(), name.size());
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

bool IsOwn(lua_State* L, int index) {
    index = lua_absindex(L, index);
    LuaSharedViews::PushWeakKeyed(L, OWN);
    lua_pushvalue(L, index);
    lua_rawget(L, -2);
    const bool own = !lua_isnil(L, -1);
    lua_pop(L, 2);
    return own;
}

// The name of a table's entry: "Game.player", "list[2]", "t[?]".
std::string EntryName(lua_State* L, const char* parent, int key) {
    std::string name = parent ? parent : "?";
    if (lua_type(L, key) == LUA_TSTRING)
        return name == LuaSharedTables::CORE_IMPORTS ? lua_tostring(L, key)
                                                     : name + "." + lua_tostring(L, key);
    if (lua_type(L, key) == LUA_TNUMBER) {
        lua_pushvalue(L, key);
        name = name + "[" + lua_tostring(L, -1) + "]";
        lua_pop(L, 1);
        return name;
    }
    return name + "[?]";
}

// How a value handed out is named when it has no name yet: the entry `key`
// of the table at index `table`, or the text `name`.
struct Naming {
    int table = 0, key = 0;
    const char* name = "?";

    std::string Text(lua_State* L) const {
        if (table == 0)
            return name;
        PushTableName(L, table);
        std::string text = EntryName(L, lua_tostring(L, -1), key);
        lua_pop(L, 1);
        return text;
    }
};

// Replaces the table on top of the stack by its view, naming it when it has
// no name.
void ToView(lua_State* L, const Naming& naming) {
    PushTableName(L, -1);
    const bool named = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!named)
        SetTableName(L, -1, naming.Text(L));
    LuaSharedViews::PushView(L, -1);
    lua_replace(L, -2);
}

// The hand-out of every value crossing from trusted to untrusted code.
void HandOutValue(lua_State* L, const Naming& naming) {
    switch (lua_type(L, -1)) {
    case LUA_TTABLE:
        if (!LuaSandbox::ToStandIn(L) && !IsOwn(L, -1))
            ToView(L, naming);
        return;
    case LUA_TFUNCTION:
        if (LuaSandbox::ToStandIn(L))
            return;
        if (lua_iscfunction(L, -1)) {
            if (lua_tocfunction(L, -1) == cv_lua_trusted_only) {
                lua_pop(L, 1);
                LuaSandbox::PushRefusal(L);
            } else if (LuaSharedViews::PushWrappedUntrusted(L, -1)) {
                lua_replace(L, -2); // the untrusted function itself
            } else if (!LuaCarriers::IsMarked(L, -1) && !LuaCarriers::ToKnownCopy(L)) {
                LuaCarriers::ToNewCopy(L, "'" + naming.Text(L) + "'");
            }
            return;
        }
        // The wrapper is looked up first: it is there for most functions
        // handed out, and tells a trusted function more cheaply.
        if (!LuaSharedViews::ToTrustedWrapper(L) && !LuaSandbox::IsUntrustedFunction(L, -1))
            LuaSharedViews::WrapTrusted(L, naming.Text(L));
        return;
    case LUA_TUSERDATA:
        if (LuaSandbox::ToStandIn(L))
            return;
        if (LuaSharedViews::PushReadOnlySource(L, -1)) {
            lua_replace(L, -2);
            ToView(L, naming);
        }
        return;
    default:
        return;
    }
}

// The walk of Share: a work list of (value, name) pairs at index `work`, the
// functions it has seen at index `seen`.
struct Walk {
    int named, seen, work;
};

// Marks the value on top of the stack, and queues it to be walked, unless it
// was marked before: a table (or the table of a read-only table) as named,
// a Lua function as seen. The functions of untrusted code are not walked
// (what they hold is their own), nor the engine's (what they hold is the
// engine's). Pops the value.
void MarkInto(lua_State* L, const Walk& walk, const std::string& name) {
    if (LuaSharedViews::PushReadOnlySource(L, -1))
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
            queue = !lua_iscfunction(L, -1) && !LuaSandbox::IsUntrustedFunction(L, -1);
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
            MarkInto(L, walk, EntryName(L, name.c_str(), -2));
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

namespace LuaSharedTables {

const char* const CHANGE_REFUSAL = "attempt to change shared table '%s' from untrusted script blocked";
const char* const READ_ONLY_REFUSAL = "attempting to write to a read-only table";
const char* const CORE_IMPORTS = "package.core";

void Share(lua_State* L, int index, const char* name) {
    index = lua_absindex(L, index);
    luaL_checkstack(L, 10, "shared tables");
    lua_pushvalue(L, index);
    if (LuaSharedViews::PushReadOnlySource(L, -1))
        lua_replace(L, -2);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    const int table = lua_gettop(L);
    LuaSharedViews::PushWeakKeyed(L, NAMES);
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
    if (PushViewed(L, index)) {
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

void GiveToUntrusted(lua_State* L, int index) {
    index = lua_absindex(L, index);
    LuaSharedViews::PushWeakKeyed(L, OWN);
    lua_pushvalue(L, index);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

void HandOut(lua_State* L, const char* name) {
    Naming naming;
    naming.name = name;
    HandOutValue(L, naming);
}

void HandOutNamed(lua_State* L, const char* name) {
    Share(L, -1, name);
    HandOut(L, name);
}

void HandOutEntry(lua_State* L, int table, int key) {
    Naming naming;
    naming.table = lua_absindex(L, table);
    naming.key = lua_absindex(L, key);
    HandOutValue(L, naming);
}

void HandOutToCaller(lua_State* L, const char* name) {
    if (!Lua::CallerIsTrusted(L))
        HandOut(L, name);
}

void ReadThrough(lua_State* L, int index) {
    index = lua_absindex(L, index);
    if (PushViewed(L, index))
        lua_replace(L, index);
}

int RefuseChange(lua_State* L, int view) {
    PushName(L, view);
    return luaL_error(L, CHANGE_REFUSAL, lua_tostring(L, -1));
}

} // namespace LuaSharedTables
