#pragma once

#include <string>
#include <vector>

#include "game/views/GameViewsFrontEnd.h"

#include <lua.hpp>

// The program around a game as view tests play it: the game's real views;
// UI events, UI handlers run, started games and saves switched to recorded; the player is nil
// to the scripts. Registered for its lifetime; a
// started game stays the test's to delete.
class TestViewsFrontEnd final : public GameViewsFrontEnd {
public:
    TestViewsFrontEnd() { GameFrontEnd::Register(this); }
    ~TestViewsFrontEnd() override { GameFrontEnd::Register(nullptr); }
    TestViewsFrontEnd(const TestViewsFrontEnd&) = delete;
    TestViewsFrontEnd& operator=(const TestViewsFrontEnd&) = delete;

    void QueueUiEvent(LuaEvent::EventName<> name) override { uiEvents.push_back(name.Name()); }
    void RunUiHandler(float, const std::string& name) override { uiHandlers.push_back(name); }
    void PushPlayer(lua_State* L) override { lua_pushnil(L); }
    void StartGame(Game* game) override { started.push_back(game); }
    bool SwitchGame(const std::string& name, nlohmann::json) override {
        switched.push_back(name);
        return true;
    }

    std::vector<std::string> uiEvents;
    std::vector<std::string> uiHandlers;
    std::vector<Game*> started;
    std::vector<std::string> switched;
};
