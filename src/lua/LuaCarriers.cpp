#include "lua/LuaCarriers.h"

#include <cstring>

#include "lua/LuaDebug.h"
#include "lua/LuaRun.h"
#include "lua/LuaSharedViews.h"

namespace {

// Registry keys (weak keys): marked function -> the function it stands for;
// marked function -> its name; C function -> its copy; marked function ->
// where an untrusted script last handed it to trusted code.
const char ORIGINALS[] = "CarrierOriginals";
const char NAMES[] = "CarrierNames";
const char COPIES[] = "CarrierCopies";
const char HAND_OVERS[] = "CarrierHandOvers";

// The most upvalues a C closure has.
constexpr int kMostUpvalues = 255;

// Pushes the entry of the function at index in the registry table `table`.
void PushRecord(lua_State* L, const char* table, int index) {
    index = lua_absindex(L, index);
    LuaSharedViews::PushWeakKeyed(L, table);
    lua_pushvalue(L, index);
    lua_rawget(L, -2);
    lua_remove(L, -2);
}

void SetRecord(lua_State* L, const char* table, int key, int value) {
    key = lua_absindex(L, key);
    value = lua_absindex(L, value);
    LuaSharedViews::PushWeakKeyed(L, table);
    lua_pushvalue(L, key);
    lua_pushvalue(L, value);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// Whether the C function running at the level in ar is marked.
bool IsMarkedFrame(lua_State* L, lua_Debug& ar) {
    if (!lua_getinfo(L, "f", &ar))
        return false;
    const bool marked = LuaCarriers::IsMarked(L, -1);
    lua_pop(L, 1);
    return marked;
}

// "file.lua:12" of the script level in ar.
std::string Place(lua_State* L, lua_Debug& ar) {
    lua_getinfo(L, "l", &ar);
    return LuaDebug::ShortSource(ar) + ":" + std::to_string(ar.currentline);
}

// The text naming the marked function running at the level.
std::string BorrowedFunctionText(lua_State* L, int level) {
    lua_Debug ar;
    lua_getstack(L, level, &ar);
    lua_getinfo(L, "f", &ar);
    PushRecord(L, NAMES, -1);
    const std::string name = lua_isstring(L, -1) ? lua_tostring(L, -1) : "a function";
    PushRecord(L, HAND_OVERS, -2);
    std::string text;
    if (lua_isstring(L, -1))
        text = std::string(lua_tostring(L, -1)) + ": " + name +
               ", which this script handed to trusted code, failed: ";
    else
        text = name + ", which an untrusted script handed to trusted code, failed: ";
    lua_pop(L, 3);
    return text;
}

} // namespace

namespace LuaCarriers {

void Mark(lua_State* L, int function, int original, const std::string& name) {
    function = lua_absindex(L, function);
    SetRecord(L, ORIGINALS, function, original);
    lua_pushlstring(L, name.data(), name.size());
    SetRecord(L, NAMES, function, -1);
    lua_pop(L, 1);
}

bool IsMarked(lua_State* L, int index) {
    if (!lua_iscfunction(L, index))
        return false;
    PushRecord(L, ORIGINALS, index);
    const bool marked = !lua_isnil(L, -1);
    lua_pop(L, 1);
    return marked;
}

bool ToKnownCopy(lua_State* L) {
    PushRecord(L, COPIES, -1);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_replace(L, -2);
    return true;
}

void ToNewCopy(lua_State* L, const std::string& name) {
    const int original = lua_gettop(L);
    // The same upvalues make the same function; one without any gets its
    // original as one it never reads, so that the copy is a value of its own.
    luaL_checkstack(L, kMostUpvalues + 2, "a copy of a function");
    int upvalues = 0;
    while (lua_getupvalue(L, original, upvalues + 1))
        ++upvalues;
    if (upvalues == 0) {
        lua_pushvalue(L, original);
        upvalues = 1;
    }
    lua_pushcclosure(L, lua_tocfunction(L, original), upvalues);
    Mark(L, -1, original, name);
    SetRecord(L, COPIES, original, -1);
    lua_replace(L, original);
}

void ToOriginal(lua_State* L) {
    if (!lua_iscfunction(L, -1))
        return;
    PushRecord(L, ORIGINALS, -1);
    if (lua_isnil(L, -1))
        lua_pop(L, 1);
    else
        lua_replace(L, -2);
}

Caller FindCaller(lua_State* L, int markFrom, int scriptFrom, lua_Debug& ar) {
    for (int level = markFrom; lua_getstack(L, level, &ar); ++level) {
        lua_getinfo(L, "S", &ar);
        if (std::strcmp(ar.what, "C") == 0) {
            if (IsMarkedFrame(L, ar))
                return Caller::Marked;
        } else if (level >= scriptFrom) {
            return Lua::IsTrustedSource(ar.source) ? Caller::Trusted : Caller::Untrusted;
        }
    }
    // A coroutine made by a script (coroutine.wrap(f)()) has no script level
    // either, and is not the engine.
    const bool mainThread = lua_pushthread(L) == 1;
    lua_pop(L, 1);
    return mainThread && !lua_getstack(L, scriptFrom, &ar) ? Caller::Engine : Caller::Unknown;
}

bool ActsForGame(lua_State* L) {
    lua_Debug ar;
    bool script = false;
    int level = 0;
    for (; lua_getstack(L, level, &ar); ++level) {
        lua_getinfo(L, "S", &ar);
        if (std::strcmp(ar.what, "C") == 0) {
            if (IsMarkedFrame(L, ar))
                return false;
        } else if (!Lua::IsTrustedSource(ar.source)) {
            return false;
        } else if (std::strcmp(ar.what, "main") == 0) {
            return true;
        } else {
            script = true;
        }
    }
    if (script)
        return true;
    // A coroutine made by a script (coroutine.wrap(f)()) has no script level
    // either, and is not the engine; nor is an engine call through a C
    // function.
    const bool mainThread = lua_pushthread(L) == 1;
    lua_pop(L, 1);
    return mainThread && level <= 1;
}

void RecordHandOver(lua_State* L, int index, lua_Debug& ar) {
    index = lua_absindex(L, index);
    const std::string place = Place(L, ar);
    lua_pushlstring(L, place.data(), place.size());
    SetRecord(L, HAND_OVERS, index, -1);
    lua_pop(L, 1);
}

std::string BorrowedText(lua_State* L) {
    lua_Debug ar;
    // The outermost marked frame of the C functions met since the last
    // script level.
    int marked = -1;
    for (int level = 1; lua_getstack(L, level, &ar); ++level) {
        lua_getinfo(L, "S", &ar);
        if (std::strcmp(ar.what, "C") == 0) {
            if (IsMarkedFrame(L, ar))
                marked = level;
            continue;
        }
        if (!Lua::IsTrustedSource(ar.source))
            return {};
        if (marked >= 0)
            return BorrowedFunctionText(L, marked);
    }
    return marked >= 0 ? BorrowedFunctionText(L, marked) : std::string();
}

} // namespace LuaCarriers
