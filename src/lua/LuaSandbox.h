#pragma once

#include <lua.hpp>

// The globals mods' chunks run over (LuaRights.h states the rule they keep).
//
// A mod's chunks run over globals of their own ("_G" included): the globals
// and the standard library tables are library layers (LuaSandboxLayers)
// whose writes stay with the mods, and the game's functions in them that a
// mod holds only as carriers (its Lua functions, as table.isempty, and the
// engine functions that ask who calls) are read as their carriers. A global
// that is a table of the game's is shadowed by its view whenever a mod's
// file is loaded. "getmetatable" hands out no metatable shared with the game,
// "rawset", "rawget" and "setmetatable" treat a view as its table would be
// treated were it read-only, "debug.getinfo" hands out no function of a
// frame of the game's, "io.open" writes only the mods' own folder of the
// user folder (LuaFileSystem), and every value the mods have a version of
// their own of is withheld. The C functions made for mods alone are marked
// as carriers of themselves, so they act for the mod whoever calls them. The
// game's scripts and the console keep the real globals.
//
// All of it lives in the state's registry; main thread only (the state's).
namespace LuaSandbox {

// Builds the mods' globals of a state whose standard libraries are open;
// `addLoaders` sets the mods' "require" and "package" in the globals at
// index before the values they replace are withheld.
void Open(lua_State* L, void (*addLoaders)(lua_State* L, int globals));

// Pushes the globals of mods' chunks (the real globals in a state that has
// none).
void PushModsGlobals(lua_State* L);

} // namespace LuaSandbox
