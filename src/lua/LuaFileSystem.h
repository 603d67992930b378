#pragma once

#include <lua.hpp>

// The scripts' file access: paths with the scheme "user://" (the user folder,
// writable) or "data://" (the game data, read-only). The module "FileSystem"
// is for trusted scripts; its Open is also io.open for every script.
namespace LuaFileSystem {

void Register(lua_State* L);
// Keeps Lua's own io.open, which Open calls with the checked host path.
void SetLuaIoOpen(lua_CFunction open);
int l_open(lua_State* L);

} // namespace LuaFileSystem
