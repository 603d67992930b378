#pragma once

#include <lua.hpp>

// The table of named UI handlers (Engine.cvgui.handlers) that the engine
// calls each frame (the views' own names, "game", "mainMenu", ...), where
// the game's scripts and mods alike add and chain their screens. It is a
// userdata over a table of its own: reading a name answers its handler,
// assigning a function or nil sets or removes it, pairs lists them, and
// anything else assigned (a number, a table) is refused where it is
// assigned, with the script's line and the handler's name, so that the
// engine only ever finds functions to call. A mod's script reads the
// game's own handlers as every function of the game's code reaches it
// (LuaRights). Main thread only.
namespace CvGui {

// Pushes a new, empty handler table.
void PushHandlerTable(lua_State* L);

} // namespace CvGui
