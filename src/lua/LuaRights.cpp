#include "lua/LuaRights.h"

#include <cstring>

#include "lua/LuaRightsRecords.h"

// Who calls: the one question of LuaRights.h, and the texts that name a
// carrier in an error.

namespace {

// The text naming the carrier running at the level.
std::string BorrowedFunctionText(lua_State* L, int level) {
    lua_Debug ar;
    lua_getstack(L, level, &ar);
    lua_getinfo(L, "f", &ar);
    LuaRightsRecords::PushCarrierName(L, -1);
    const std::string name = lua_isstring(L, -1) ? lua_tostring(L, -1) : "a function";
    LuaRightsRecords::PushHandOverPlace(L, -2);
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

bool Lua::CallerIsTrusted(lua_State* L) {
    lua_Debug ar;
    // The function asking, at level 0, must be declared: one that is not
    // could reach mods as it is.
    if (lua_getstack(L, 0, &ar) && lua_getinfo(L, "f", &ar)) {
        const lua_CFunction running = lua_tocfunction(L, -1);
        const bool carrier = LuaRightsRecords::IsCarrier(L, -1);
        lua_pop(L, 1);
        if (running && !LuaRights::JudgesCaller(L, running))
            luaL_error(L, "an engine function asks who calls it without being declared to");
        if (carrier)
            return false;
    }
    bool script = false;
    int level = 1;
    for (; lua_getstack(L, level, &ar); ++level) {
        lua_getinfo(L, "S", &ar);
        if (std::strcmp(ar.what, "C") == 0) {
            if (LuaRightsRecords::RunsCarrier(L, ar))
                return false;
        } else if (!LuaRightsRecords::IsGameSource(ar.source)) {
            return false;
        } else if (std::strcmp(ar.what, "main") == 0) {
            // Where the game's code was entered, whoever loaded it.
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

int cv_lua_trusted_only(lua_State* L) {
    if (!Lua::CallerIsTrusted(L))
        return luaL_error(L, "%s", LuaRights::REFUSAL);
    lua_CFunction protectedFunction = lua_tocfunction(L, lua_upvalueindex(1));
    return protectedFunction(L);
}

namespace LuaRights {

void DeclareJudging(lua_State* L, lua_CFunction function) {
    LuaRightsRecords::CFunctions(L).judging.insert(function);
}

void DeclareJudging(lua_State* L, const luaL_Reg* functions) {
    for (const luaL_Reg* f = functions; f->name; ++f)
        DeclareJudging(L, f->func);
}

bool JudgesCaller(lua_State* L, lua_CFunction function) {
    return function == cv_lua_trusted_only || LuaRightsRecords::CFunctions(L).judging.count(function) != 0;
}

std::string BorrowedText(lua_State* L) {
    lua_Debug ar;
    // The outermost carrier of the C functions met since the last script
    // level; level 0 is the message handler.
    int carrier = -1;
    for (int level = 1; lua_getstack(L, level, &ar); ++level) {
        lua_getinfo(L, "S", &ar);
        if (std::strcmp(ar.what, "C") == 0) {
            if (LuaRightsRecords::RunsCarrier(L, ar))
                carrier = level;
            continue;
        }
        if (!LuaRightsRecords::IsGameSource(ar.source))
            return {};
        if (carrier >= 0)
            return BorrowedFunctionText(L, carrier);
    }
    return carrier >= 0 ? BorrowedFunctionText(L, carrier) : std::string();
}

} // namespace LuaRights
