#pragma once

#include <lua.hpp>

// Game.SaveGameStats: the summaries of saved games for the list of saves,
// read in the background a bounded amount at a time and handed to the
// scripts as the event "onSaveGameStats".
namespace LuaSaveStats {

// Game.SaveGameStats(name): asks for the summary of a save. The state's
// reader of summaries lives as long as the state.
int SaveGameStats(lua_State* L);

} // namespace LuaSaveStats
