#include "lua/LuaRights.h"

#include <cstring>
#include <unordered_set>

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

// The C functions askers are entered by (LuaRights::Asking): filled as the
// program starts, before any thread of its own, and only read after.
std::unordered_set<lua_CFunction>& AskerEntries() {
    static std::unordered_set<lua_CFunction> entries;
    return entries;
}

} // namespace

bool Lua::CallerIsGame(LuaRights::Asker L) {
    lua_Debug ar;
    // The asker, at level 0, run as a mod's carrier.
    if (lua_getstack(L, 0, &ar) && lua_getinfo(L, "f", &ar)) {
        const bool carrier = LuaRightsRecords::IsCarrier(L, -1);
        lua_pop(L, 1);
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
    // A coroutine's stack does not show who resumed it, which may be a mod
    // holding the coroutine (threads reach mods as they are): code in one
    // acts for the game only under a game file's main chunk. On the main
    // thread, the game's functions called by the engine act for the game, and
    // so does the engine's own call, but not its call through a C function.
    const bool mainThread = lua_pushthread(L) == 1;
    lua_pop(L, 1);
    return mainThread && (script || level <= 1);
}

int cv_lua_game_only(lua_State* L) {
    LuaRights::RequireGame(LuaRights::Asker(L));
    lua_CFunction protectedFunction = lua_tocfunction(L, lua_upvalueindex(1));
    return protectedFunction(L);
}

namespace LuaRights {

bool JudgesCaller(lua_CFunction function) {
    return function == cv_lua_game_only || AskerEntries().count(function) != 0;
}

void RequireGame(Asker L) {
    if (!Lua::CallerIsGame(L))
        luaL_error(L, "%s", REFUSAL);
}

namespace Detail {

bool DeclareAskerEntry(lua_CFunction entry) {
    AskerEntries().insert(entry);
    return true;
}

} // namespace Detail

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
