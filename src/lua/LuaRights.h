#pragma once

#include <string>

#include <lua.hpp>

// What a mod's script may do, in one place.
//
// Scripts are the game's (its data folder) or mods' (mods and the user's data
// folder); which, is decided once, where the file was found and loaded
// (Lua::LoadChunk). A mod's chunks run over globals of their own
// (LuaSandbox), and nothing of the game's reaches a mod as it is:
// - a table reaches it as a view (LuaViews), which reads and iterates the
//   table and changes nothing the game holds;
// - a function reaches it as a carrier: a C function in a closure of its own,
//   or a C closure calling a C closure or Lua function of the game's, so
//   that the carrier and the function stay one function. A carrier carries
//   the mod's rights: whoever calls it later, it and what it calls act for
//   the mod. There is one carrier per function;
// - a function only the game may call reaches it as a refusal;
// - engine objects (userdata) reach it as they are, and their methods that
//   act for the game alone reach it as carriers.
// Every value crossing from the game to a mod goes through HandOut below;
// every value a mod gives the game through a carrier, a guard (a mod's
// function as the game holds it, which hands out its arguments) or a view.
//
// Who calls is one question, Lua::CallerIsGame: the code running acts for
// the game when, from the running function up to the main chunk of a game
// file or the engine's own call, no carrier and no mod's script stands; in a
// coroutine (which reaches mods as it is, and whose stack does not show who
// resumed it), only under a game file's main chunk. Only
// an asker can ask it: an engine function taking the state as a
// LuaRights::Asker, which exists only where a function registered through
// LuaRights::Asking is entered, so a function that asks is declared by its
// type, and a mod holds it only as a carrier (a test walks everything a mod
// can reach to hold that).
//
// The records live in the state's registry (LuaRightsRecords); main thread
// only, but for the askers' declarations, made as the program starts and
// only read after.

// A C closure whose first upvalue is a C function only the game may call.
int cv_lua_game_only(lua_State* L);

namespace LuaRights {

class Asker;

namespace Detail {
template <int (*)(Asker)>
struct AskerEntry;
}

// The state, as an asker is given it: the one way to ask who calls.
class Asker {
public:
    operator lua_State*() const { return m_state; }

private:
    explicit Asker(lua_State* L) : m_state(L) {}

    lua_State* m_state;

    template <int (*)(Asker)>
    friend struct Detail::AskerEntry;
    friend int ::cv_lua_game_only(lua_State* L);
};

using AskerFunction = int (*)(Asker);

namespace Detail {

// Declares the C function an asker is entered by; answers true.
bool DeclareAskerEntry(lua_CFunction entry);

template <AskerFunction F>
struct AskerEntry {
    static int Enter(lua_State* L) {
        (void)declared;
        return F(Asker(L));
    }
    static inline const bool declared = DeclareAskerEntry(&Enter);
};

} // namespace Detail

// The C function to register for the asker F (in a luaL_Reg list, or
// pushed): the one way to make a C function of an asker, declared as one
// when the program starts.
template <AskerFunction F>
inline constexpr lua_CFunction Asking = &Detail::AskerEntry<F>::Enter;

// Whether the C function asks who calls: an asker's (Asking), or
// cv_lua_game_only.
bool JudgesCaller(lua_CFunction function);

// Raises the refusal (REFUSAL) unless the code running acts for the game.
void RequireGame(Asker L);
// The engine function F that only the game may call, as an asker to
// register (Asking<GameOnly<F>>): as cv_lua_game_only, for a function
// registered in a list.
template <lua_CFunction F>
int GameOnly(Asker L) {
    RequireGame(L);
    return F(L);
}

} // namespace LuaRights

namespace Lua {

// Whether the code running now acts for the game (above).
bool CallerIsGame(LuaRights::Asker L);

} // namespace Lua

namespace LuaRights {

// The error every refused call raises.
extern const char* const REFUSAL;
// The refusal of a mod's change to the game's table; its one argument is the
// table's name.
extern const char* const CHANGE_REFUSAL;
// The refusal of a change to a read-only table, for every script.
extern const char* const READ_ONLY_REFUSAL;

// Replaces the value on top of the stack by what a mod gets of it; the name
// names a table or function that has none yet.
void HandOut(lua_State* L, const char* name = "?");
// The same, first naming a table under that name: for values published by
// name (globals, "package.core" entries).
void HandOutNamed(lua_State* L, const char* name);
// The same for the value of entry `key` (an index) of the table at index
// `table`: a table or function without a name gets the entry's.
void HandOutEntry(lua_State* L, int table, int key);
// For an engine function's result: hands out the value on top when the code
// running acts for a mod.
void HandOutToCaller(Asker L, const char* name = "?");
// Replaces the function of the game's on top of the stack by its carrier,
// named by the text when it has none yet.
void ToCarrier(lua_State* L, const std::string& name);

// Makes the table at index a mod's own: it is handed out as itself.
void MarkModsOwn(lua_State* L, int index);
// For an engine function that only reads the table argument at index: a view
// there is replaced by its table.
void ReadThrough(lua_State* L, int index);
// Raises the refusal of a change to the view at index.
int RefuseChange(lua_State* L, int view);

// Calls the value at index 2 with the arguments above it, as a carrier calls
// the function it stands for; its name is at index 1. Called by a mod's
// script, the results are handed out and the mod's values given to the game.
int CallAsCarrier(lua_State* L);

// Withholds the value at index from mods: what hands it out hands out the
// value on top of the stack instead, which is popped.
void Withhold(lua_State* L, int index);
// Withholds the module object (a table with a metatype) at index: its
// stand-in has a refusal under every method and attribute name.
void WithholdModule(lua_State* L, int index);
// Replaces the value on top of the stack by its stand-in when it has one;
// answers whether it did.
bool ToStandIn(lua_State* L);
// Pushes the function that refuses every call.
void PushRefusal(lua_State* L);

// For a message handler: when the error was raised under a carrier that the
// game or the engine called, with no mod's script in between, the text an
// error message begins with to name it and where a mod last handed it to
// the game ("mods/x.lua:7: 'Event.Queue', which this script handed to
// trusted code, failed: "); otherwise the empty text.
std::string BorrowedText(lua_State* L);

} // namespace LuaRights
