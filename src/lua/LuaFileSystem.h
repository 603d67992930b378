#pragma once

#include <lua.hpp>

#include "lua/LuaRights.h"

// The scripts' file access: paths with the scheme "user://" (the user folder,
// writable) or "data://" (the game data, read-only). The module "FileSystem"
// is for the game's scripts; its Open is also io.open for every script.
// Mods' scripts read what the game's scripts read, but write only below
// the user folder's MOD_FOLDER: the player's and the program's files (saves,
// settings, the layout file, the console script, the log, other mods) stay
// as they were, and nothing a mod writes is read by a later start. A failed
// open names the file as the script did, never by its host path.
namespace LuaFileSystem {

// The user folder's folder of the mods' own files ("user://moddata/...").
extern const char* const MOD_FOLDER;

void Register(lua_State* L);
// Keeps Lua's own io.open, which Open calls with the checked host path.
void SetLuaIoOpen(lua_CFunction open);
// io.open as scripts have it: asks who calls (LuaRights::Asking).
int l_open(LuaRights::Asker L);

} // namespace LuaFileSystem
