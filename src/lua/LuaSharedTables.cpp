#include "lua/LuaSharedTables.h"

#include <cstring>
#include <string>

#include "lua/LuaRun.h"
#include "lua/LuaSandbox.h"
#include "lua/LuaSharedViews.h"

namespace {

// Registry key: shared table -> its name (weak keys).
const char SHARED[] = "SharedTables";

// Pushes the name of the shared table at index, or nil when it is not shared.
void PushSharedName(lua_State* L, int index) {
    index = lua_absindex(L, index);
    LuaSharedViews::PushWeakKeyed(L, SHARED);
    lua_pushvalue(L, index);
    lua_rawget(L, -2);
    lua_remove(L, -2);
}

// The name of a table's entry: "Game.player", "list[2]", "t[?]".
std::string EntryName(lua_State* L, const char* parent, int key) {
    std::string name = parent ? parent : "?";
    if (lua_type(L, key) == LUA_TSTRING)
        return name + "." + lua_tostring(L, key);
    if (lua_type(L, key) == LUA_TNUMBER) {
        lua_pushvalue(L, key);
        name = name + "[" + lua_tostring(L, -1) + "]";
        lua_pop(L, 1);
        return name;
    }
    return name + "[?]";
}

// The walk of Share: a work list of (value, name) pairs at index `work`, the
// functions it has seen at index `seen`.
struct Walk {
    int shared, seen, work;
};

// Marks the value on top of the stack, and queues it to be walked, unless it
// was marked before: a table as shared under name, a Lua function as seen.
// The functions of untrusted code are not walked (what they hold is their
// own), nor the engine's (what they hold is the engine's). Pops the value.
void MarkInto(lua_State* L, const Walk& walk, const std::string& name) {
    const int type = lua_type(L, -1);
    bool queue = false;
    if (type == LUA_TTABLE || type == LUA_TFUNCTION) {
        const int marks = type == LUA_TTABLE ? walk.shared : walk.seen;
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

void LuaSharedTables::HandOutEntry(lua_State* L, int parent, int key) {
    switch (lua_type(L, -1)) {
    case LUA_TTABLE: {
        if (LuaSandbox::ToStandIn(L))
            return;
        PushSharedName(L, -1);
        const bool shared = !lua_isnil(L, -1);
        if (!shared && parent != 0) {
            PushSharedName(L, parent);
            const std::string name = EntryName(L, lua_tostring(L, -1), key);
            lua_pop(L, 1);
            LuaSharedTables::Share(L, -2, name.c_str());
        }
        lua_pop(L, 1);
        if (shared || parent != 0) {
            LuaSharedViews::PushView(L, -1);
            lua_replace(L, -2);
        }
        return;
    }
    case LUA_TFUNCTION:
        if (LuaSandbox::ToStandIn(L))
            return;
        if (lua_iscfunction(L, -1)) {
            if (lua_tocfunction(L, -1) == cv_lua_trusted_only) {
                lua_pop(L, 1);
                LuaSandbox::PushRefusal(L);
            } else if (LuaSharedViews::PushWrappedUntrusted(L, -1)) {
                lua_replace(L, -2); // the untrusted function itself
            }
            return;
        }
        if (!LuaSandbox::IsUntrustedFunction(L, -1))
            LuaSharedViews::WrapTrusted(L);
        return;
    case LUA_TUSERDATA:
        LuaSandbox::ToStandIn(L);
        return;
    default:
        return;
    }
}

namespace LuaSharedTables {

const char* const CHANGE_REFUSAL = "attempt to change shared table '%s' from untrusted script blocked";

void Share(lua_State* L, int index, const char* name) {
    if (!lua_istable(L, index))
        return;
    index = lua_absindex(L, index);
    luaL_checkstack(L, 10, "shared tables");
    LuaSharedViews::PushWeakKeyed(L, SHARED);
    lua_newtable(L);
    lua_newtable(L);
    const Walk walk{lua_gettop(L) - 2, lua_gettop(L) - 1, lua_gettop(L)};
    lua_pushvalue(L, index);
    MarkInto(L, walk, name);
    // Its own name replaces one it got as a part of another shared table.
    lua_pushvalue(L, index);
    lua_pushstring(L, name);
    lua_rawset(L, walk.shared);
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
    lua_pop(L, 3);
}

void HandOut(lua_State* L) {
    LuaSharedTables::HandOutEntry(L, 0, 0);
}

void HandOutNamed(lua_State* L, const char* name) {
    if (lua_istable(L, -1))
        Share(L, -1, name);
    LuaSharedTables::HandOutEntry(L, 0, 0);
}

void HandOutToCaller(lua_State* L) {
    if (!Lua::CallerIsTrusted(L))
        LuaSharedTables::HandOutEntry(L, 0, 0);
}

void ReadThrough(lua_State* L, int index) {
    index = lua_absindex(L, index);
    if (PushViewed(L, index))
        lua_replace(L, index);
}

int RefuseChange(lua_State* L, int view) {
    PushViewed(L, view);
    PushSharedName(L, -1);
    return luaL_error(L, CHANGE_REFUSAL, lua_tostring(L, -1));
}

} // namespace LuaSharedTables
