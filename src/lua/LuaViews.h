#pragma once

#include <lua.hpp>

// The views through which scripts hold tables they may read and not change
// (LuaRights.h states when). A view is a userdata standing for a table
// (LuaRightsRecords): reads, "#", pairs and ipairs go to the table, a write
// is refused. It is of one of two kinds:
// - a read-only table, for every script ("Constants", "ShipDef", the game's
//   "package.core"): reads give the table's entries as they are, a write
//   raises "attempting to write to a read-only table";
// - a mod's view, what a mod holds of a table of the game's: what a
//   read gives is handed out in turn, a write raises the refusal naming the
//   table, a read of a missing entry runs no function that could change the
//   table (SetViewReader), and a call calls the table as a carrier calls its
//   function. One per table.
// Every function of a view (its metamethods and the iterators its pairs and
// ipairs give) checks by its metatable that it was given a view, and raises
// an argument error naming itself otherwise: a script can call the iterators
// with any value. Views are kept only while their tables live. Main thread
// only.
namespace LuaViews {

// Installs the views' metatable; before any view is made.
void Open(lua_State* L);

// Pushes a new read-only table over the table at index.
void PushReadOnly(lua_State* L, int table);

// A read through a mod's view changes nothing the game holds: it runs
// no __index function of the table it shows but those set here, each through
// its reader, called as __index is; the reader of a function that only reads
// is the function itself (the members of module objects). Set once per
// function, for the state's life.
void SetViewReader(lua_State* L, lua_CFunction index, lua_CFunction reader);

} // namespace LuaViews
