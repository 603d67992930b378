#pragma once

#include <lua.hpp>

// The base functions of mods' globals as they meet views (LuaSandbox).
namespace LuaSandboxBase {

// Sets "rawset", "rawget" and "setmetatable" in the mods' globals at index,
// over the shared ones of the globals at `real`: a view refuses the changes,
// naming its table, rawget reads its table, and a metatable set is the
// setter's own.
void AddModsBase(lua_State* L, int real, int globals);
// Shadows each global that is a table or a read-only table by its view in
// the mods' globals at index, for the reads that fall through to the shared
// globals.
void ShadowGlobals(lua_State* L, int globals);

} // namespace LuaSandboxBase
