#pragma once

#include <lua.hpp>

// The tables the game's own (trusted) scripts share, as untrusted scripts
// (mods, the user's data folder) see them: read-only views.
//
// A table is shared once trusted code publishes it: an engine module or
// class ("CoreImports"), the value of a trusted module file, a global, a
// cache an engine function hands every caller (language resources), and every
// table reachable from one of those. Untrusted code never holds a shared
// table, only its view: a userdata (as the read-only "Constants" and
// "ShipDef" are) whose reads, "#", pairs and ipairs go to the table and whose
// writes, rawset and setmetatable raise the refusal below, naming the table.
// What a view hands out is handed out in turn: shared tables as views,
// withheld values as their stand-ins (LuaSandbox), and the functions of
// trusted scripts as wrappers that hand out their results the same way and
// wrap the untrusted functions given to them (callbacks), so that those too
// get views of what trusted code shares. Engine functions and objects
// (C functions, userdata) are handed out as they are; tables a function makes
// for its caller stay the caller's.
//
// Trusted code keeps the tables themselves: nothing here is on its path. The
// records live in the state's registry; main thread only (the state's).
namespace LuaSharedTables {

// The refusal of a change; its one argument is the table's name.
extern const char* const CHANGE_REFUSAL;

// Marks the table at index, and every table reachable from it that is not
// marked yet (through entries, metatables and the upvalues of trusted Lua
// functions), as shared; the name is the one refusals give, and replaces the
// name the table may have got as a part of another. Anything else is left
// alone.
void Share(lua_State* L, int index, const char* name);

// Replaces the value on top of the stack by what untrusted code gets of it.
void HandOut(lua_State* L);
// The same, first sharing a table under that name when it is not shared yet:
// for values published by name (globals, "package.core" entries).
void HandOutNamed(lua_State* L, const char* name);
// The same for the value of entry `key` (an index) of the shared table at
// index `table` (0: none): a table not shared yet is shared under the
// entry's name ("Game.player", "list[2]").
void HandOutEntry(lua_State* L, int table, int key);
// For an engine function's result: hands out the value on top when the Lua
// code that called the function is untrusted.
void HandOutToCaller(lua_State* L);

// Whether the value at index is a view; when it is, its table is pushed.
bool PushViewed(lua_State* L, int index);
// For an engine function that only reads the table argument at index: a
// view there is replaced by its table.
void ReadThrough(lua_State* L, int index);
// Raises the refusal of a change to the view at index.
int RefuseChange(lua_State* L, int view);

// Sets "rawset", "rawget" and "setmetatable" in the untrusted globals at
// index, over the shared ones of the globals at `real`: a view refuses the
// changes, naming its table, and rawget reads its table.
void AddUntrustedBase(lua_State* L, int real, int globals);
// Shadows each shared global that is a table by its view in the untrusted
// globals at index, for the reads that fall through to the shared globals.
void ShadowGlobals(lua_State* L, int globals);

} // namespace LuaSharedTables
