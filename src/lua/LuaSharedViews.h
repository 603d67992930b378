#pragma once

#include <string>

#include <lua.hpp>

// The objects through which scripts hold tables they may read and not change,
// and the wrappers of the functions that cross between trusted and untrusted
// code (LuaSharedTables).
//
// A view is a userdata standing for a table: reads, "#", pairs and ipairs go
// to the table, a write is refused. It is of one of two kinds:
// - a read-only table, for every script ("Constants", "ShipDef", the trusted
//   "package.core"): reads give the table's entries as they are, a write
//   raises "attempting to write to a read-only table";
// - an untrusted view, what untrusted code holds of a table it does not own:
//   what a read gives is handed out in turn (LuaSharedTables), a write raises
//   the refusal naming the table, a read of a missing entry runs no
//   function that could change the table (SetViewReader), and a call calls
//   the table as a carrier calls its function. One per table.
// Every function of a view (its metamethods and the iterators its pairs and
// ipairs give) checks by its metatable that it was given a view, and raises
// an argument error naming itself otherwise: a script can call the iterators
// with any value. Views and wrappers are kept only while what they stand for
// lives. Main thread only.
namespace LuaSharedViews {

// Pushes the registry's table of that name, made with weak keys when missing.
void PushWeakKeyed(lua_State* L, const char* key);

// Pushes the untrusted view of the table at index.
void PushView(lua_State* L, int table);
// Pushes a new read-only table over the table at index.
void PushReadOnly(lua_State* L, int table);
// Whether the value at index is a read-only table; when it is, its table is
// pushed.
bool PushReadOnlySource(lua_State* L, int index);

// Replaces the function of trusted code on top of the stack by its wrapper
// (below) when it has one; answers whether it did.
bool ToTrustedWrapper(lua_State* L);
// Replaces the function of trusted code on top of the stack, which has no
// wrapper yet, by its wrapper for untrusted code, its carrier (LuaCarriers):
// called by untrusted code, its results are handed out and the untrusted
// functions given to it reach it wrapped in turn, so that they get their
// arguments handed out; called by trusted code, it passes the values as they
// are, and the function runs with untrusted code's rights all the same. The
// name (its place: "Game.GetCommsLines") names what it hands out.
void WrapTrusted(lua_State* L, const std::string& name);

// A read through an untrusted view changes nothing trusted code holds: it
// runs no __index function of the table it shows but those set here, each
// through its reader, called as __index is; the reader of a function that
// only reads is the function itself (the members of module objects). Set
// once per function, for the program's life; main thread only.
void SetViewReader(lua_CFunction index, lua_CFunction reader);

// Whether the value at index wraps an untrusted function for trusted code;
// when it does, that function is pushed.
bool PushWrappedUntrusted(lua_State* L, int index);

} // namespace LuaSharedViews
