#pragma once

#include <lua.hpp>

// What untrusted scripts (mods, the user's data folder) get of the values
// trusted code holds.
//
// A table is untrusted code's own when untrusted code made it or was given
// it: the tables it passes to trusted functions or answers from its
// functions, the metatables it sets, the values of its module files, and the
// tables engine functions make for their caller. Every other table reaches
// it only as its view (LuaSharedViews): a userdata whose reads, "#", pairs
// and ipairs go to the table and whose writes, rawset and setmetatable raise
// the refusal below, naming the table. This holds by construction, whenever
// the table was made, at each place a value crosses from trusted to
// untrusted code, all of which hand out through HandOutValue: what a view's
// reads give, the results of trusted functions, the arguments trusted code
// gives untrusted functions (callbacks, event handlers), what scripts added
// to engine classes as engine objects give it, the loaders and the globals.
// There withheld values become their stand-ins (LuaSandbox), read-only
// tables and every table not untrusted code's own its view, the functions of
// trusted scripts their carriers, which hand out their results the same way
// and wrap the untrusted functions given to them, and engine functions (C
// functions) their copies (LuaCarriers). Engine objects (userdata) are
// handed out as they are: an engine function that hands its caller a table
// trusted code keeps does so through HandOutToCaller. The standard
// libraries' tables are untrusted code's own layers (LuaSandbox), whose
// helpers work on its values.
//
// Trusted code keeps the tables themselves: nothing here is on its path. The
// records live in the state's registry; main thread only (the state's).
namespace LuaSharedTables {

// The refusal of a change; its one argument is the table's name.
extern const char* const CHANGE_REFUSAL;
// The refusal of a change to a read-only table, for every script.
extern const char* const READ_ONLY_REFUSAL;
// The name of the table of engine modules and classes ("CoreImports"), whose
// entries go by their own names ("Game", not "package.core.Game").
extern const char* const CORE_IMPORTS;

// Names the table at index, and every table reachable from it that is not
// named yet (through entries, metatables, read-only tables and the upvalues
// of trusted Lua functions), for the refusals; the name replaces the name the
// table may have got as a part of another. Anything else is left alone.
void Share(lua_State* L, int index, const char* name);
// Pushes the name of the table (or view) at index, "?" when it has none.
void PushName(lua_State* L, int index);

// Makes the table at index untrusted code's own: it is handed out as itself.
void GiveToUntrusted(lua_State* L, int index);

// Replaces the value on top of the stack by what untrusted code gets of it;
// the name names a table or function that has none yet.
void HandOut(lua_State* L, const char* name = "?");
// The same, first naming a table under that name: for values published by
// name (globals, "package.core" entries).
void HandOutNamed(lua_State* L, const char* name);
// The same for the value of entry `key` (an index) of the table at index
// `table`: a table or function without a name gets the entry's
// ("Game.player", "list[2]").
void HandOutEntry(lua_State* L, int table, int key);
// For an engine function's result: hands out the value on top when the Lua
// code that called the function is untrusted.
void HandOutToCaller(lua_State* L, const char* name = "?");

// Whether the value at index is a view (of either kind); when it is, its
// table is pushed.
bool PushViewed(lua_State* L, int index);
// For an engine function that only reads the table argument at index: a
// view there is replaced by its table.
void ReadThrough(lua_State* L, int index);
// Raises the refusal of a change to the view at index.
int RefuseChange(lua_State* L, int view);

// Sets "rawset", "rawget" and "setmetatable" in the untrusted globals at
// index, over the shared ones of the globals at `real`: a view refuses the
// changes, naming its table, rawget reads its table, and a metatable set is
// the setter's own.
void AddUntrustedBase(lua_State* L, int real, int globals);
// Shadows each global that is a table or a read-only table by its view in
// the untrusted globals at index, for the reads that fall through to the
// shared globals.
void ShadowGlobals(lua_State* L, int globals);

} // namespace LuaSharedTables
