#pragma once

#include <string>

#include <lua.hpp>

// The names of the game's tables in the refusals of a mod's changes
// ("attempt to change shared table 'Game.player' ..."). A table gets its name
// where it is published (a global, a module) or, failing that, from the place
// it was first handed to a mod at ("Game.GetCommsLines()", "list[2]"). The
// names live in the state's registry with weak keys; main thread only.
namespace LuaTableNames {

// The name of the table of engine modules and classes ("package.core"),
// whose entries go by their own names ("Game", not "package.core.Game").
extern const char* const CORE_IMPORTS;

// Names the table at index, and every table reachable from it that is not
// named yet (through entries, metatables, read-only tables and the upvalues
// of the game's Lua functions); the name replaces the name the table may
// have got as a part of another. Anything else is left alone.
void Share(lua_State* L, int index, const char* name);
// Pushes the name of the table (or view) at index, "?" when it has none.
void PushName(lua_State* L, int index);
// Pushes the name of the table at index, nil when it has none.
void PushTableName(lua_State* L, int index);
// Names the table at index.
void SetTableName(lua_State* L, int index, const std::string& name);
// The name of entry `key` (an index) of the table named `parent`:
// "Game.player", "list[2]", "t[?]".
std::string EntryName(lua_State* L, const char* parent, int key);

} // namespace LuaTableNames
