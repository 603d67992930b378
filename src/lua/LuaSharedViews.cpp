#include "lua/LuaSharedViews.h"

#include <climits>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "lua/LuaCarriers.h"
#include "lua/LuaModText.h"
#include "lua/LuaSandbox.h"
#include "lua/LuaSharedTables.h"

namespace {

// Registry keys: table -> its untrusted view; function -> its wrapper (weak
// keys); the metatable of every view.
const char VIEWS[] = "SharedTableViews";
const char WRAPPERS[] = "SharedTableWrappers";
const char VIEW_META[] = "SharedTableView";

// What a view's userdata holds.
enum class Kind : unsigned char { ReadOnly, Untrusted };

// The upvalues of every function of a view.
enum Upvalue { META = 1, NEXT, INEXT };

// The kind of the view at index, or null when the value there is not one;
// inside a view's functions, whose first upvalue is the views' metatable.
const Kind* TestView(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index))
        return nullptr;
    const bool view = lua_rawequal(L, -1, lua_upvalueindex(META));
    lua_pop(L, 1);
    return view ? static_cast<const Kind*>(lua_touserdata(L, index)) : nullptr;
}

// The kind of the view that is argument `arg` of the function `name`; any
// other value raises an argument error at the caller's line.
Kind CheckView(lua_State* L, int arg, const char* name) {
    const Kind* kind = TestView(L, arg);
    if (!kind)
        luaL_error(L, "bad argument #%d to '%s' (view of a table expected, got %s)", arg, name,
                   luaL_typename(L, arg));
    return *kind;
}

bool IsWrapperOf(lua_State* L, int index, lua_CFunction wrapper) {
    return lua_tocfunction(L, index) == wrapper && lua_getupvalue(L, index, 1) != nullptr;
}

int l_call_trusted(lua_State* L);
int l_call_untrusted(lua_State* L);

// Replaces the function on top of the stack by its wrapper of that kind when
// it has one.
bool ToWrapper(lua_State* L, lua_CFunction wrapper) {
    LuaSharedViews::PushWeakKeyed(L, WRAPPERS);
    lua_pushvalue(L, -2);
    lua_rawget(L, -2);
    if (lua_tocfunction(L, -1) != wrapper) {
        lua_pop(L, 2);
        return false;
    }
    lua_replace(L, -3);
    lua_pop(L, 1);
    return true;
}

// Replaces the function on top of the stack by a new wrapper of that kind,
// whose upvalues are the function and the name. A trusted function's wrapper
// is the carrier untrusted code holds of it (LuaCarriers).
void Wrap(lua_State* L, lua_CFunction wrapper, const std::string& name) {
    LuaSharedViews::PushWeakKeyed(L, WRAPPERS);
    lua_pushvalue(L, -2);
    lua_pushvalue(L, -1);
    lua_pushlstring(L, name.data(), name.size());
    lua_pushcclosure(L, wrapper, 2);
    if (wrapper == l_call_trusted)
        LuaCarriers::Mark(L, -1, -2, "'" + name + "'");
    lua_pushvalue(L, -1);
    lua_replace(L, -5);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// What trusted code gets of an argument passed to the function named
// `callee` by the caller FindCaller found (in ar): the functions of untrusted
// code wrapped. From an untrusted script, also: its tables are its own from
// then on, its texts' characters are marked as its (LuaModText), and every C
// function it gives is one it holds (LuaCarriers), a
// copy where it was not, with the place it was given at. The values a caller
// of another kind passes are not an untrusted script's to give. Views stay
// views.
void GiveToTrusted(lua_State* L, int index, const char* callee, LuaCarriers::Caller caller, lua_Debug& ar) {
    const bool fromUntrusted = caller == LuaCarriers::Caller::Untrusted;
    switch (lua_type(L, index)) {
    case LUA_TSTRING:
        if (fromUntrusted)
            LuaModText::Note(L, index);
        return;
    case LUA_TTABLE:
        if (fromUntrusted)
            LuaSharedTables::GiveToUntrusted(L, index);
        return;
    case LUA_TFUNCTION:
        if (lua_iscfunction(L, index)) {
            if (!fromUntrusted)
                return;
            lua_pushvalue(L, index);
            if (!LuaCarriers::IsMarked(L, -1) && !LuaCarriers::ToKnownCopy(L))
                LuaCarriers::ToNewCopy(L, std::string("a function given to '") + callee + "'");
            lua_replace(L, index);
            LuaCarriers::RecordHandOver(L, index, ar);
        } else if (LuaSandbox::IsUntrustedFunction(L, index)) {
            lua_pushvalue(L, index);
            if (!ToWrapper(L, l_call_untrusted))
                Wrap(L, l_call_untrusted, std::string("a function given to ") + callee);
            lua_replace(L, index);
        }
        return;
    default:
        return;
    }
}

// Hands out the results of the function named at index 1, above it.
int HandOutResults(lua_State* L) {
    luaL_checkstack(L, 4, "results");
    std::string name;
    for (int i = 2; i <= lua_gettop(L); ++i) {
        const int type = lua_type(L, i);
        if (type != LUA_TTABLE && type != LUA_TFUNCTION && type != LUA_TUSERDATA)
            continue;
        if (name.empty())
            name = std::string(lua_tostring(L, 1)) + "()";
        lua_pushvalue(L, i);
        LuaSharedTables::HandOut(L, name.c_str());
        lua_replace(L, i);
    }
    return lua_gettop(L) - 1;
}

// The results of the function named at index 1, above it, as they are.
int PassResults(lua_State* L) {
    return lua_gettop(L) - 1;
}

// Calls the value at index 2, which untrusted code holds a carrier of, with
// the arguments above it; its name is at index 1. Called by an untrusted
// script, it is called as trusted code is by untrusted code, and its results
// are handed out; in a coroutine without a script level, likewise, but that
// the tables passed in are not claimed for untrusted code; called by trusted
// code, the engine or another function untrusted code holds, the values
// pass as they are.
int CallFor(lua_State* L) {
    lua_Debug ar;
    const LuaCarriers::Caller caller = LuaCarriers::FindCaller(L, 1, 1, ar);
    const char* callee = lua_tostring(L, 1);
    for (int i = 3; i <= lua_gettop(L); ++i)
        GiveToTrusted(L, i, callee, caller, ar);
    if (caller != LuaCarriers::Caller::Untrusted && caller != LuaCarriers::Caller::Unknown) {
        lua_callk(L, lua_gettop(L) - 2, LUA_MULTRET, 0, PassResults);
        return PassResults(L);
    }
    lua_callk(L, lua_gettop(L) - 2, LUA_MULTRET, 0, HandOutResults);
    return HandOutResults(L);
}

// A trusted function as untrusted code holds it, its carrier (upvalues: the
// function, its name).
int l_call_trusted(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(2));
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_insert(L, 1);
    return CallFor(L);
}

// The continuation of an untrusted function called by trusted code: the
// tables it answers are its own, its texts' characters its.
int GiveResults(lua_State* L) {
    for (int i = 1; i <= lua_gettop(L); ++i) {
        if (lua_istable(L, i))
            LuaSharedTables::GiveToUntrusted(L, i);
        else
            LuaModText::Note(L, i);
    }
    return lua_gettop(L);
}

// An untrusted function as trusted code holds it (upvalues: the function,
// what it was given to): its arguments are handed out to it.
int l_call_untrusted(lua_State* L) {
    const int n = lua_gettop(L);
    const char* given = lua_tostring(L, lua_upvalueindex(2));
    luaL_checkstack(L, 4, "arguments");
    for (int i = 1; i <= n; ++i) {
        const int type = lua_type(L, i);
        if (type != LUA_TTABLE && type != LUA_TFUNCTION && type != LUA_TUSERDATA)
            continue;
        lua_pushvalue(L, i);
        LuaSharedTables::HandOut(L, ("argument #" + std::to_string(i) + " of " + given).c_str());
        lua_replace(L, i);
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_callk(L, n, LUA_MULTRET, 0, GiveResults);
    return GiveResults(L);
}

// The __index functions a view's read runs, each with the function it runs
// in its place (LuaSharedViews::SetViewReader).
std::vector<std::pair<lua_CFunction, lua_CFunction>> s_viewReaders;

// The most __index tables a read walks through, as Lua's own reads do.
constexpr int kMostIndexSteps = 100;

// Pushes what untrusted code's read of the key at index gives of the table
// on top of the stack, which it replaces: the entry, raw, or else the entry
// of the table its metatable's __index is, in turn; an __index function is
// run only through its reader, so that no read changes what trusted code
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
        for (const auto& [function, reader] : s_viewReaders) {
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
    const Kind kind = CheckView(L, 1, "__index");
    lua_settop(L, 2);
    lua_getuservalue(L, 1);
    lua_pushvalue(L, 2);
    LuaCarriers::ToOriginal(L);
    if (kind == Kind::ReadOnly) {
        lua_gettable(L, 3);
        return 1;
    }
    lua_replace(L, 2);
    lua_pushvalue(L, 3);
    ReadWithoutChange(L, 2);
    LuaSharedTables::HandOutEntry(L, 3, 2);
    return 1;
}

int l_view_newindex(lua_State* L) {
    if (CheckView(L, 1, "__newindex") == Kind::ReadOnly)
        return luaL_error(L, "%s", LuaSharedTables::READ_ONLY_REFUSAL);
    return LuaSharedTables::RefuseChange(L, 1);
}

int l_view_len(lua_State* L) {
    CheckView(L, 1, "__len");
    lua_getuservalue(L, 1);
    lua_pushinteger(L, lua_Integer(lua_rawlen(L, -1)));
    return 1;
}

// Iterates the table raw, as pairs does a table without __pairs. An
// untrusted view hands out each entry; a key it handed out (a view, a
// wrapper) finds its place again.
int l_view_next(lua_State* L) {
    const Kind kind = CheckView(L, 1, "pairs iterator");
    lua_settop(L, 2);
    lua_getuservalue(L, 1);
    const int table = 3;
    if (kind == Kind::ReadOnly) {
        lua_pushvalue(L, 2);
    } else if (!LuaSharedTables::PushViewed(L, 2)) {
        lua_pushvalue(L, 2);
        LuaCarriers::ToOriginal(L);
    }
    if (!lua_next(L, table))
        return 0;
    if (kind == Kind::Untrusted) {
        LuaSharedTables::HandOutEntry(L, table, table + 1);
        lua_pushvalue(L, table + 1);
        LuaSharedTables::HandOut(L);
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
    const Kind kind = CheckView(L, 1, "ipairs iterator");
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
    if (kind == Kind::Untrusted)
        LuaSharedTables::HandOutEntry(L, 3, 4);
    return 2;
}

int l_view_ipairs(lua_State* L) {
    CheckView(L, 1, "__ipairs");
    lua_pushvalue(L, lua_upvalueindex(INEXT));
    lua_pushvalue(L, 1);
    lua_pushinteger(L, 0);
    return 3;
}

// Calls the table at index 2 for untrusted code, as a carrier calls its
// function; marked as a carrier is (PushViewMetatable).
int l_call_viewed(lua_State* L) {
    return CallFor(L);
}

int ReturnAll(lua_State* L) {
    return lua_gettop(L);
}

// Calls the table (one with a __call metamethod); an untrusted view calls it
// through l_call_viewed.
int l_view_call(lua_State* L) {
    const Kind kind = CheckView(L, 1, "__call");
    lua_getuservalue(L, 1);
    lua_replace(L, 1);
    if (kind == Kind::ReadOnly) {
        lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
        return lua_gettop(L);
    }
    LuaSharedTables::PushName(L, 1);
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
    if (!luaL_newmetatable(L, VIEW_META))
        return;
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
    LuaCarriers::Mark(L, -1, -1, "a call of a table's view");
    lua_pop(L, 1);
}

// Pushes a new view of that kind of the table at index.
void PushNewView(lua_State* L, int table, Kind kind) {
    table = lua_absindex(L, table);
    *static_cast<Kind*>(lua_newuserdata(L, sizeof(Kind))) = kind;
    lua_pushvalue(L, table);
    lua_setuservalue(L, -2);
    PushViewMetatable(L);
    lua_setmetatable(L, -2);
}

// The kind of the view at index, or null; outside a view's functions.
const Kind* ViewKindAt(lua_State* L, int index) {
    return lua_type(L, index) == LUA_TUSERDATA ? static_cast<const Kind*>(luaL_testudata(L, index, VIEW_META))
                                               : nullptr;
}

} // namespace

namespace LuaSharedViews {

void PushWeakKeyed(lua_State* L, const char* key) {
    if (luaL_getsubtable(L, LUA_REGISTRYINDEX, key))
        return;
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
}

void PushView(lua_State* L, int table) {
    table = lua_absindex(L, table);
    PushWeakKeyed(L, VIEWS);
    lua_pushvalue(L, table);
    lua_rawget(L, -2);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        PushNewView(L, table, Kind::Untrusted);
        lua_pushvalue(L, table);
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_remove(L, -2);
}

void PushReadOnly(lua_State* L, int table) {
    PushNewView(L, table, Kind::ReadOnly);
}

bool PushReadOnlySource(lua_State* L, int index) {
    const Kind* kind = ViewKindAt(L, index);
    if (!kind || *kind != Kind::ReadOnly)
        return false;
    lua_getuservalue(L, index);
    return true;
}

bool ToTrustedWrapper(lua_State* L) {
    return ToWrapper(L, l_call_trusted);
}

void WrapTrusted(lua_State* L, const std::string& name) {
    Wrap(L, l_call_trusted, name);
}

bool PushWrappedUntrusted(lua_State* L, int index) {
    return IsWrapperOf(L, index, l_call_untrusted);
}

void SetViewReader(lua_CFunction index, lua_CFunction reader) {
    for (const auto& entry : s_viewReaders)
        if (entry.first == index)
            return;
    s_viewReaders.emplace_back(index, reader);
}

} // namespace LuaSharedViews

namespace LuaSharedTables {

bool PushViewed(lua_State* L, int index) {
    if (!ViewKindAt(L, index))
        return false;
    lua_getuservalue(L, index);
    return true;
}

} // namespace LuaSharedTables
