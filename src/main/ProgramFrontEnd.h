#pragma once

#include "game/views/GameViewsFrontEnd.h"

// The program around the game: the game's views, the UI's event queue and
// handlers, the player's script object and the switch to the game loop. Registered once at start-up.
class ProgramFrontEnd final : public GameViewsFrontEnd {
public:
    void QueueUiEvent(LuaEvent::EventName<> name) override;
    void RunUiHandler(float frameTime, const std::string& name) override;
    void PushPlayer(lua_State* L) override;
    void StartGame(Game* game) override;
    bool SwitchGame(const std::string& name, nlohmann::json document) override;
};
