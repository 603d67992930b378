/*
 * Passes the game's requests to the program's layers: events and handlers to the UI, starting and
 * switching games to the application, and the player to Lua.
 */
#include "main/ProgramFrontEnd.h"

#include "lua/LuaEvent.h"
#include "lua/LuaObject.h"
#include "main/GameLoop.h"
#include "ship/Player.h"
#include "ui/CvGuiLua.h"

// Pausing and resuming reach the UI's scripts too.
void ProgramFrontEnd::QueueUiEvent(LuaEvent::EventName<> name) {
    LuaRef queue = CvGui::GetEventQueue();
    LuaEvent::Queue(queue, name);
}

void ProgramFrontEnd::RunUiHandler(float frameTime, const std::string& name) {
    CvGui::RunHandler(frameTime, name);
}

// Leaves exactly one value on the stack in either case, nil when there is no player, so callers
// can count on it.
void ProgramFrontEnd::PushPlayer(lua_State* L) {
    if (Cv::player)
        LuaObject<Body>::PushToLua(L, Cv::player);
    else
        lua_pushnil(L);
}

void ProgramFrontEnd::StartGame(Game* game) {
    Cv::StartGame(game);
}

bool ProgramFrontEnd::SwitchGame(const std::string& name, nlohmann::json document) {
    // The document is moved on, as a saved game can be large to copy.
    return Cv::SwitchGame(name, std::move(document));
}
