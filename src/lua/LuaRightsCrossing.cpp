#include <cstring>
#include <string>

#include "lua/LuaDebug.h"
#include "lua/LuaManager.h"
#include "lua/LuaModText.h"
#include "lua/LuaRights.h"
#include "lua/LuaRightsRecords.h"
#include "lua/LuaTableNames.h"

// The crossings of LuaRights.h: what a mod gets of the game's values, and
// what the game gets of a mod's.

namespace {

// Registry keys: a mod's own table -> true; withheld value -> its stand-in;
// a mod's function -> its guard (weak keys but the stand-ins'). Found by the
// keys' addresses.
const char OWN[] = "ModTables";
const char STAND_INS[] = "ModStandIns";
const char GUARDS[] = "Guards";

int l_refuse(lua_State* L) {
    return luaL_error(L, "%s", LuaRights::REFUSAL);
}

bool IsOwn(lua_State* L, int index) {
    index = lua_absindex(L, index);
    LuaRightsRecords::PushWeakKeyed(L, OWN);
    lua_pushvalue(L, index);
    lua_rawget(L, -2);
    const bool own = !lua_isnil(L, -1);
    lua_pop(L, 2);
    return own;
}

// How a value handed out is named when it has no name yet: the entry `key`
// of the table at index `table`, or the text `name`.
struct Naming {
    int table = 0, key = 0;
    const char* name = "?";

    std::string Text(lua_State* L) const {
        if (table == 0)
            return name;
        LuaTableNames::PushTableName(L, table);
        std::string text = LuaTableNames::EntryName(L, lua_tostring(L, -1), key);
        lua_pop(L, 1);
        return text;
    }
};

// Replaces the table on top of the stack by its view, naming it when it has
// no name.
void ToView(lua_State* L, const Naming& naming) {
    LuaTableNames::PushTableName(L, -1);
    const bool named = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!named)
        LuaTableNames::SetTableName(L, -1, naming.Text(L));
    LuaRightsRecords::PushView(L, -1);
    lua_replace(L, -2);
}

int l_carry(lua_State* L);
int l_guard(lua_State* L);

// A C closure's carrier (upvalue 1: the closure): calls it with the
// arguments, and answers its results as they are.
int l_carry_closure(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// Replaces the C function on top of the stack, which has no carrier yet, by
// its new carrier, which stays one function with it: a C function without
// upvalues in a closure of its own (holding the function, which it never
// reads, so that the carrier is a value of its own); a C closure, whose
// upvalues may change, called by a closure of its own.
void ToNewCarrierOfC(lua_State* L, const std::string& name) {
    const int original = lua_gettop(L);
    lua_pushvalue(L, original);
    if (lua_getupvalue(L, original, 1)) {
        lua_pop(L, 1);
        lua_pushcclosure(L, l_carry_closure, 1);
    } else {
        lua_pushcclosure(L, lua_tocfunction(L, original), 1);
    }
    LuaRightsRecords::MarkCarrier(L, -1, original, name);
    LuaRightsRecords::SetCarrierOf(L, original, -1);
    lua_replace(L, original);
}

// Replaces the Lua function of the game's on top of the stack, which has no
// carrier yet, by its new carrier, a C closure (upvalues: the function, its
// name) that calls it through CallAsCarrier.
void ToNewCarrierOfScript(lua_State* L, const std::string& name) {
    lua_pushvalue(L, -1);
    lua_pushlstring(L, name.data(), name.size());
    lua_pushcclosure(L, l_carry, 2);
    LuaRightsRecords::MarkCarrier(L, -1, -2, "'" + name + "'");
    LuaRightsRecords::SetCarrierOf(L, -2, -1);
    lua_replace(L, -2);
}

// Whether the value at index is a guard; when it is, the mod's function it
// guards is pushed.
bool PushGuarded(lua_State* L, int index) {
    return lua_tocfunction(L, index) == l_guard && lua_getupvalue(L, index, 1) != nullptr;
}

// Replaces the mod's function on top of the stack by its guard, made when
// missing, named after what it was given to.
void ToGuard(lua_State* L, const char* callee) {
    LuaRightsRecords::PushWeakKeyed(L, GUARDS);
    lua_pushvalue(L, -2);
    lua_rawget(L, -2);
    if (!lua_isnil(L, -1)) {
        lua_replace(L, -3);
        lua_pop(L, 1);
        return;
    }
    lua_pop(L, 1);
    lua_pushvalue(L, -2);
    lua_pushvalue(L, -1);
    lua_pushstring(L, (std::string("a function given to ") + callee).c_str());
    lua_pushcclosure(L, l_guard, 2);
    lua_pushvalue(L, -1);
    lua_replace(L, -5);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// The hand-out of every value crossing from the game to a mod.
void HandOutValue(lua_State* L, const Naming& naming) {
    switch (lua_type(L, -1)) {
    case LUA_TTABLE:
        if (!LuaRights::ToStandIn(L) && !IsOwn(L, -1))
            ToView(L, naming);
        return;
    case LUA_TFUNCTION:
        if (LuaRights::ToStandIn(L))
            return;
        if (lua_iscfunction(L, -1)) {
            if (lua_tocfunction(L, -1) == cv_lua_game_only) {
                lua_pop(L, 1);
                LuaRights::PushRefusal(L);
            } else if (PushGuarded(L, -1)) {
                lua_replace(L, -2); // the mod's function itself
            } else if (!LuaRightsRecords::IsCarrier(L, -1) && !LuaRightsRecords::ToKnownCarrier(L)) {
                ToNewCarrierOfC(L, "'" + naming.Text(L) + "'");
            }
            return;
        }
        // The carrier is looked up first: it is there for most functions
        // handed out, and tells the game's function more cheaply.
        if (!LuaRightsRecords::ToKnownCarrier(L) && !LuaRightsRecords::IsModFunction(L, -1))
            ToNewCarrierOfScript(L, naming.Text(L));
        return;
    case LUA_TUSERDATA:
        if (LuaRights::ToStandIn(L))
            return;
        if (LuaRightsRecords::PushReadOnlySource(L, -1)) {
            lua_replace(L, -2);
            ToView(L, naming);
        }
        return;
    default:
        return;
    }
}

// Who called a carrier: a mod's script (its level in ar); C functions alone
// (a coroutine's body, or an engine call through a C function); or the game
// (its scripts, the engine's own call, or another carrier, which carries the
// rights itself).
enum class CarrierCaller { ModScript, NoScript, Game };

CarrierCaller CallerOfCarrier(lua_State* L, lua_Debug& ar) {
    // Level 0 is the carrier itself.
    for (int level = 1; lua_getstack(L, level, &ar); ++level) {
        lua_getinfo(L, "S", &ar);
        if (std::strcmp(ar.what, "C") != 0)
            return LuaRightsRecords::IsGameSource(ar.source) ? CarrierCaller::Game : CarrierCaller::ModScript;
        if (LuaRightsRecords::RunsCarrier(L, ar))
            return CarrierCaller::Game;
    }
    const bool mainThread = lua_pushthread(L) == 1;
    lua_pop(L, 1);
    return mainThread && !lua_getstack(L, 1, &ar) ? CarrierCaller::Game : CarrierCaller::NoScript;
}

// "file.lua:12" of the script level in ar.
std::string Place(lua_State* L, lua_Debug& ar) {
    lua_getinfo(L, "l", &ar);
    return LuaDebug::ShortSource(ar) + ":" + std::to_string(ar.currentline);
}

// Marks the characters of the text at index as a mod's (LuaModText), in the
// game's state: the galaxy's definition states, which run on other threads,
// show no text.
void NoteModText(lua_State* L, int index) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
    const bool games = Lua::manager && lua_tothread(L, -1) == Lua::manager->GetLuaState();
    lua_pop(L, 1);
    if (games)
        LuaModText::Note(L, index);
}

// What the game gets of an argument passed to the function named `callee`:
// a mod's functions guarded. From a mod's script (its level in ar), also:
// its tables are its own from then on, its texts' characters are marked as
// its (LuaModText), and every C function it gives is one it holds, a carrier
// where it was not, with the place it was given at. The values another
// caller passes are not a mod's to give. Views stay views.
void GiveToGame(lua_State* L, int index, const char* callee, bool fromMod, lua_Debug& ar) {
    switch (lua_type(L, index)) {
    case LUA_TSTRING:
        if (fromMod)
            NoteModText(L, index);
        return;
    case LUA_TTABLE:
        if (fromMod)
            LuaRights::MarkModsOwn(L, index);
        return;
    case LUA_TFUNCTION:
        if (lua_iscfunction(L, index) && !fromMod)
            return;
        lua_pushvalue(L, index);
        if (lua_iscfunction(L, index)) {
            if (!LuaRightsRecords::IsCarrier(L, -1) && !LuaRightsRecords::ToKnownCarrier(L))
                ToNewCarrierOfC(L, std::string("a function given to '") + callee + "'");
            LuaRightsRecords::SetHandOverPlace(L, -1, Place(L, ar));
        } else if (LuaRightsRecords::IsModFunction(L, -1)) {
            ToGuard(L, callee);
        }
        lua_replace(L, index);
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
        LuaRights::HandOut(L, name.c_str());
        lua_replace(L, i);
    }
    return lua_gettop(L) - 1;
}

// The results of the function named at index 1, above it, as they are.
int PassResults(lua_State* L) {
    return lua_gettop(L) - 1;
}

// The game's Lua function as a mod holds it (upvalues: the function, its
// name).
int l_carry(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(2));
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_insert(L, 1);
    return LuaRights::CallAsCarrier(L);
}

// The continuation of a mod's function called by the game: the tables it
// answers are its own, its texts' characters its.
int GiveResults(lua_State* L) {
    for (int i = 1; i <= lua_gettop(L); ++i) {
        if (lua_istable(L, i))
            LuaRights::MarkModsOwn(L, i);
        else
            NoteModText(L, i);
    }
    return lua_gettop(L);
}

// A mod's function as the game holds it (upvalues: the function, what it was
// given to): its arguments are handed out to it.
int l_guard(lua_State* L) {
    const int n = lua_gettop(L);
    const char* given = lua_tostring(L, lua_upvalueindex(2));
    luaL_checkstack(L, 4, "arguments");
    for (int i = 1; i <= n; ++i) {
        const int type = lua_type(L, i);
        if (type != LUA_TTABLE && type != LUA_TFUNCTION && type != LUA_TUSERDATA)
            continue;
        lua_pushvalue(L, i);
        LuaRights::HandOut(L, ("argument #" + std::to_string(i) + " of " + given).c_str());
        lua_replace(L, i);
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_callk(L, n, LUA_MULTRET, 0, GiveResults);
    return GiveResults(L);
}

} // namespace

namespace LuaRights {

const char* const REFUSAL = "attempt to access protected method or attribute from untrusted script blocked";
const char* const CHANGE_REFUSAL = "attempt to change shared table '%s' from untrusted script blocked";
const char* const READ_ONLY_REFUSAL = "attempting to write to a read-only table";

void HandOut(lua_State* L, const char* name) {
    Naming naming;
    naming.name = name;
    HandOutValue(L, naming);
}

void HandOutNamed(lua_State* L, const char* name) {
    LuaTableNames::Share(L, -1, name);
    HandOut(L, name);
}

void HandOutEntry(lua_State* L, int table, int key) {
    Naming naming;
    naming.table = lua_absindex(L, table);
    naming.key = lua_absindex(L, key);
    HandOutValue(L, naming);
}

void HandOutToCaller(Asker L, const char* name) {
    if (!Lua::CallerIsGame(L))
        HandOut(L, name);
}

void ToCarrier(lua_State* L, const std::string& name) {
    if (LuaRightsRecords::IsCarrier(L, -1) || LuaRightsRecords::ToKnownCarrier(L))
        return;
    if (lua_iscfunction(L, -1))
        ToNewCarrierOfC(L, "'" + name + "'");
    else
        ToNewCarrierOfScript(L, name);
}

void MarkModsOwn(lua_State* L, int index) {
    index = lua_absindex(L, index);
    LuaRightsRecords::PushWeakKeyed(L, OWN);
    lua_pushvalue(L, index);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

void ReadThrough(lua_State* L, int index) {
    index = lua_absindex(L, index);
    if (LuaRightsRecords::PushViewed(L, index))
        lua_replace(L, index);
}

int RefuseChange(lua_State* L, int view) {
    LuaTableNames::PushName(L, view);
    return luaL_error(L, CHANGE_REFUSAL, lua_tostring(L, -1));
}

// Called by a mod's script, it is called as the game is by a mod, and its
// results are handed out; in a coroutine without a script level, likewise,
// but that the tables passed in are not claimed for the mod; called by the
// game, the engine or another carrier, the values pass as they are.
int CallAsCarrier(lua_State* L) {
    lua_Debug ar;
    const CarrierCaller caller = CallerOfCarrier(L, ar);
    const char* callee = lua_tostring(L, 1);
    for (int i = 3; i <= lua_gettop(L); ++i)
        GiveToGame(L, i, callee, caller == CarrierCaller::ModScript, ar);
    if (caller == CarrierCaller::Game) {
        lua_callk(L, lua_gettop(L) - 2, LUA_MULTRET, 0, PassResults);
        return PassResults(L);
    }
    lua_callk(L, lua_gettop(L) - 2, LUA_MULTRET, 0, HandOutResults);
    return HandOutResults(L);
}

void Withhold(lua_State* L, int index) {
    index = lua_absindex(L, index);
    LuaRightsRecords::PushKept(L, STAND_INS);
    lua_pushvalue(L, index);
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 2);
}

void WithholdModule(lua_State* L, int index) {
    index = lua_absindex(L, index);
    lua_newtable(L);
    if (lua_getmetatable(L, index)) {
        for (const char* part : {"methods", "attrs"}) {
            lua_getfield(L, -1, part);
            if (lua_istable(L, -1)) {
                lua_pushnil(L);
                while (lua_next(L, -2)) {
                    lua_pop(L, 1);
                    lua_pushvalue(L, -1);
                    PushRefusal(L);
                    lua_rawset(L, -6);
                }
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    Withhold(L, index);
}

bool ToStandIn(lua_State* L) {
    const int type = lua_type(L, -1);
    if (type != LUA_TFUNCTION && type != LUA_TTABLE && type != LUA_TUSERDATA)
        return false;
    lua_rawgetp(L, LUA_REGISTRYINDEX, STAND_INS);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_pushvalue(L, -2);
    lua_rawget(L, -2);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 2);
        return false;
    }
    lua_replace(L, -3);
    lua_pop(L, 1);
    return true;
}

void PushRefusal(lua_State* L) {
    lua_pushcfunction(L, l_refuse);
}

} // namespace LuaRights
