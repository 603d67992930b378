#pragma once

#include <lua.hpp>

// The layers the mods' globals and libraries are made of (LuaSandbox): a
// layer is a new table over a table of the game's, whose reads fall through
// to the table below and whose writes stay in the layer; its metatable is
// hidden, so the table below cannot be reached through it.
namespace LuaSandboxLayers {

// A plain layer: reads give what the table below holds, as it is.
void PushPlainLayer(lua_State* L, int below);
// A library's layer, named by `library` ("string", "_G"): reads give the
// game's functions a mod holds only as carriers (the game's script
// functions, the engine functions that ask who calls) as their carriers,
// named after the library. Reads find them in a mirror of the library,
// brought up to date by RefreshMirrors, and what the library got since
// through a lookup of their own.
void PushLibraryLayer(lua_State* L, int below, const char* library);
// Brings the mirrors of the library layers up to date with their
// libraries; run whenever a mod's file is loaded.
void RefreshMirrors(lua_State* L);

} // namespace LuaSandboxLayers
