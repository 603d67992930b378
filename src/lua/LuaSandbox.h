#pragma once

#include <lua.hpp>

// What untrusted scripts (files from mods and the user's data folder) see.
//
// Untrusted code never holds a trusted-only function, so no caller, trusted
// or not, can run one on its behalf. Its chunks run over globals of their own
// ("_G" included): the standard library tables are layers whose writes stay
// with the untrusted scripts, and every trusted-only value has a stand-in that
// refuses every call with the protected-access error, whoever makes it.
// Whatever the loaders ("require", "package.core"), the globals and
// "getmetatable" hand out passes through the same stand-ins, and a table
// trusted code holds is handed out as a read-only view (LuaSharedTables):
// a global that is a shared table is shadowed by its view whenever an
// untrusted file is loaded (the other reads that fall through to the shared
// globals take no detour, for speed: trusted code puts no trusted-only value
// there); "getmetatable" hands out no metatable shared with trusted code,
// "rawset", "rawget" and "setmetatable" treat a view as its table would be
// treated were it read-only, "debug.getinfo" hands out no function
// of a trusted frame, and "io.open" writes only the mods' own folder of the
// user folder (LuaFileSystem). The C
// functions made for untrusted code alone are marked as its own, and run
// with its rights whoever calls them (LuaCarriers). Trusted scripts and the
// console keep the real globals, where the trusted-only functions still
// check their caller.
//
// All of it lives in the state's registry; main thread only (the state's).
namespace LuaSandbox {

// The error every refused call raises.
extern const char* const REFUSAL;

// Builds the untrusted globals of a state whose standard libraries are open.
void Open(lua_State* L);

// Pushes the globals of untrusted chunks (the real globals in a state that
// has none).
void PushUntrustedGlobals(lua_State* L);

// Pushes the function that refuses every call.
void PushRefusal(lua_State* L);

// Withholds the value at index from untrusted scripts: their lookups find the
// value on top of the stack instead, which is popped.
void Withhold(lua_State* L, int index);
// Withholds the module object (a table with a metatype) at index: its
// stand-in has a refusing function under every method and attribute name.
void WithholdModule(lua_State* L, int index);

// Replaces the value on top of the stack by its stand-in when it has one;
// answers whether it did.
bool ToStandIn(lua_State* L);

// Whether the value at index is a Lua function of an untrusted file.
bool IsUntrustedFunction(lua_State* L, int index);

} // namespace LuaSandbox
