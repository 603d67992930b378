#include "lua/LuaViews.h"

#include <climits>
#include <cmath>
#include <utility>
#include <vector>

#include "lua/LuaRights.h"
#include "lua/LuaRightsRecords.h"
#include "lua/LuaTableNames.h"

namespace {

using LuaRightsRecords::ViewKind;

// The upvalues of every function of a view.
enum Upvalue { META = 1, NEXT, INEXT };

// The kind of the view at index, or null when the value there is not one;
// inside a view's functions, whose first upvalue is the views' metatable.
const ViewKind* TestView(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index))
        return nullptr;
    const bool view = lua_rawequal(L, -1, lua_upvalueindex(META));
    lua_pop(L, 1);
    return view ? static_cast<const ViewKind*>(lua_touserdata(L, index)) : nullptr;
}

// The kind of the view that is argument `arg` of the function `name`; any
// other value raises an argument error at the caller's line.
ViewKind CheckView(lua_State* L, int arg, const char* name) {
    const ViewKind* kind = TestView(L, arg);
    if (!kind)
        luaL_error(L, "bad argument #%d to '%s' (view of a table expected, got %s)", arg, name,
                   luaL_typename(L, arg));
    return *kind;
}

// The most __index tables a read walks through, as Lua's own reads do.
constexpr int kMostIndexSteps = 100;

// Pushes what a mod's read of the key at index gives of the table
// on top of the stack, which it replaces: the entry, raw, or else the entry
// of the table its metatable's __index is, in turn; an __index function is
// run only through its reader, so that no read changes what the game's code
// holds (a cache the function fills, a log it writes). Without one the read
// gives nil.
void ReadWithoutChange(lua_State* L, int key) {
    const int table = lua_gettop(L);
    for (int step = 0; step < kMostIndexSteps; ++step) {
        lua_pushvalue(L, key);
        lua_rawget(L, table);
        if (!lua_isnil(L, -1) || !lua_getmetatable(L, table))
            break;
        lua_pushliteral(L, "__index");
        lua_rawget(L, -2);
        if (lua_istable(L, -1)) {
            lua_replace(L, table);
            lua_settop(L, table);
            continue;
        }
        const lua_CFunction index = lua_tocfunction(L, -1);
        lua_settop(L, table + 1);
        for (const auto& [function, reader] : LuaRightsRecords::CFunctions(L).viewReaders) {
            if (!index || function != index)
                continue;
            if (reader == index)
                luaL_getmetafield(L, table, "__index");
            else
                lua_pushcfunction(L, reader);
            lua_pushvalue(L, table);
            lua_pushvalue(L, key);
            lua_call(L, 2, 1);
            lua_replace(L, table + 1);
            break;
        }
        break;
    }
    lua_settop(L, table + 1);
    lua_replace(L, table);
}

// The functions of a view; the view is argument 1, its table its user value.

int l_view_index(lua_State* L) {
    const ViewKind kind = CheckView(L, 1, "__index");
    lua_settop(L, 2);
    lua_getuservalue(L, 1);
    lua_pushvalue(L, 2);
    LuaRightsRecords::ToOriginal(L);
    if (kind == ViewKind::ReadOnly) {
        lua_gettable(L, 3);
        return 1;
    }
    lua_replace(L, 2);
    lua_pushvalue(L, 3);
    ReadWithoutChange(L, 2);
    LuaRights::HandOutEntry(L, 3, 2);
    return 1;
}

int l_view_newindex(lua_State* L) {
    if (CheckView(L, 1, "__newindex") == ViewKind::ReadOnly)
        return luaL_error(L, "%s", LuaRights::READ_ONLY_REFUSAL);
    return LuaRights::RefuseChange(L, 1);
}

int l_view_len(lua_State* L) {
    CheckView(L, 1, "__len");
    lua_getuservalue(L, 1);
    lua_pushinteger(L, lua_Integer(lua_rawlen(L, -1)));
    return 1;
}

// Iterates the table raw, as pairs does a table without __pairs. A
// mod's view hands out each entry; a key it handed out (a view, a
// wrapper) finds its place again.
int l_view_next(lua_State* L) {
    const ViewKind kind = CheckView(L, 1, "pairs iterator");
    lua_settop(L, 2);
    lua_getuservalue(L, 1);
    const int table = 3;
    if (kind == ViewKind::ReadOnly) {
        lua_pushvalue(L, 2);
    } else if (!LuaRightsRecords::PushViewed(L, 2)) {
        lua_pushvalue(L, 2);
        LuaRightsRecords::ToOriginal(L);
    }
    if (!lua_next(L, table))
        return 0;
    if (kind == ViewKind::Mod) {
        LuaRights::HandOutEntry(L, table, table + 1);
        lua_pushvalue(L, table + 1);
        LuaRights::HandOut(L);
        lua_replace(L, table + 1);
    }
    return 2;
}

int l_view_pairs(lua_State* L) {
    CheckView(L, 1, "__pairs");
    lua_pushvalue(L, lua_upvalueindex(NEXT));
    lua_pushvalue(L, 1);
    lua_pushnil(L);
    return 3;
}

// The entries 1, 2, ... up to the first nil, as ipairs steps through a table.
int l_view_inext(lua_State* L) {
    const ViewKind kind = CheckView(L, 1, "ipairs iterator");
    const lua_Number last = lua_type(L, 2) == LUA_TNUMBER ? lua_tonumber(L, 2) : -1;
    if (!(last >= 0 && last < INT_MAX) || last != std::floor(last))
        luaL_error(L, "bad argument #2 to 'ipairs iterator' (whole number from 0 to %d expected)",
                   INT_MAX - 1);
    const int i = int(last) + 1;
    lua_settop(L, 2);
    lua_getuservalue(L, 1);
    lua_pushinteger(L, i);
    lua_rawgeti(L, 3, i);
    if (lua_isnil(L, -1))
        return 0;
    if (kind == ViewKind::Mod)
        LuaRights::HandOutEntry(L, 3, 4);
    return 2;
}

int l_view_ipairs(lua_State* L) {
    CheckView(L, 1, "__ipairs");
    lua_pushvalue(L, lua_upvalueindex(INEXT));
    lua_pushvalue(L, 1);
    lua_pushinteger(L, 0);
    return 3;
}

// Calls the table at index 2 for a mod's code, as a carrier calls its
// function; marked as a carrier is (PushViewMetatable).
int l_call_viewed(lua_State* L) {
    return LuaRights::CallAsCarrier(L);
}

int ReturnAll(lua_State* L) {
    return lua_gettop(L);
}

// Calls the table (one with a __call metamethod); a mod's view calls it
// through l_call_viewed.
int l_view_call(lua_State* L) {
    const ViewKind kind = CheckView(L, 1, "__call");
    lua_getuservalue(L, 1);
    lua_replace(L, 1);
    if (kind == ViewKind::ReadOnly) {
        lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
        return lua_gettop(L);
    }
    LuaTableNames::PushName(L, 1);
    lua_insert(L, 1);
    lua_pushcfunction(L, l_call_viewed);
    lua_insert(L, 1);
    lua_callk(L, lua_gettop(L) - 1, LUA_MULTRET, 0, ReturnAll);
    return ReturnAll(L);
}

int l_view_tostring(lua_State* L) {
    CheckView(L, 1, "__tostring");
    lua_getuservalue(L, 1);
    luaL_tolstring(L, -1, nullptr);
    return 1;
}

void PushViewMetatable(lua_State* L) {
    LuaRightsRecords::PushViewMetatable(L);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    LuaRightsRecords::SetViewMetatable(L, -1);
    // Every function holds the metatable, which tells a view, and the
    // iterators pairs and ipairs give.
    const int meta = lua_gettop(L);
    for (lua_CFunction iterator : {l_view_next, l_view_inext}) {
        lua_pushvalue(L, meta);
        lua_pushcclosure(L, iterator, 1);
    }
    const luaL_Reg metamethods[] = {
        {"__index", l_view_index},       {"__newindex", l_view_newindex},
        {"__len", l_view_len},           {"__pairs", l_view_pairs},
        {"__ipairs", l_view_ipairs},     {"__call", l_view_call},
        {"__tostring", l_view_tostring}, {nullptr, nullptr},
    };
    lua_pushvalue(L, -3);
    lua_insert(L, -3);
    luaL_setfuncs(L, metamethods, 3);
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_pushcfunction(L, l_call_viewed);
    LuaRightsRecords::MarkCarrier(L, -1, -1, "a call of a table's view");
    lua_pop(L, 1);
}

} // namespace

namespace LuaViews {

void Open(lua_State* L) {
    PushViewMetatable(L);
    lua_pop(L, 1);
}

void PushReadOnly(lua_State* L, int table) {
    table = lua_absindex(L, table);
    Open(L);
    LuaRightsRecords::PushNewView(L, table, ViewKind::ReadOnly);
}

void SetViewReader(lua_State* L, lua_CFunction index, lua_CFunction reader) {
    auto& readers = LuaRightsRecords::CFunctions(L).viewReaders;
    for (const auto& entry : readers)
        if (entry.first == index)
            return;
    readers.emplace_back(index, reader);
}

} // namespace LuaViews
