#pragma once

#include <lua.hpp>

// The scripts' module "Music": plays, fades and stops the music player's
// tracks, and queues the event "onSongFinished" when a track has ended.
namespace LuaMusic {

// Builds the module and (re)connects the song-finished event; the one
// connection follows the latest Lua state.
void Register(lua_State* L);

} // namespace LuaMusic
