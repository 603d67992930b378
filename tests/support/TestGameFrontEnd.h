#pragma once

#include <functional>
#include <string>
#include <vector>

#include "game/GameFrontEnd.h"
#include "lua/LuaObject.h"
#include "ship/Player.h"

// The running game's player as a script object, nil without one, as the
// program pushes it (the test's Lua state needs the class "Body").
inline void PushTestPlayer(lua_State* L) {
    if (Cv::player)
        LuaObject<Body>::PushToLua(L, Cv::player);
    else
        lua_pushnil(L);
}

// The program around a game as game tests play it: no views (a test that
// wants them uses TestViewsFrontEnd); UI events, UI handlers run, started
// games, saves switched to and the views asked for recorded, every view name taken; the player
// is nil to the scripts unless a test gives a pusher. Registered for its lifetime; a
// started game stays the test's to delete. A test may override a member.
class TestGameFrontEnd : public GameFrontEnd {
public:
    TestGameFrontEnd() { GameFrontEnd::Register(this); }
    ~TestGameFrontEnd() override { GameFrontEnd::Register(nullptr); }
    TestGameFrontEnd(const TestGameFrontEnd&) = delete;
    TestGameFrontEnd& operator=(const TestGameFrontEnd&) = delete;

    Game::Views* MakeViews(Game&, const nlohmann::json*) override { return nullptr; }
    void DeleteViews(Game&, Game::Views*) override {}
    void SaveViews(Game&, nlohmann::json&) override {}
    bool DetachCameraFrame(Game&) override { return false; }
    void AttachCameraFrame(Game&) override {}
    void SetBackgroundDrawFlags(Space&, int) override {}
    int WorldCamType() const override { return worldCamType; }
    void SetWorldCamType(int type) override { worldCamType = type; }
    bool SetViewByName(const std::string& name) override {
        viewsAsked.push_back(name);
        return true;
    }
    void QueueUiEvent(LuaEvent::EventName<> name) override { uiEvents.push_back(name.Name()); }
    void RunUiHandler(float, const std::string& name) override { uiHandlers.push_back(name); }
    void PushPlayer(lua_State* L) override {
        if (pushPlayer)
            pushPlayer(L);
        else
            lua_pushnil(L);
    }
    void StartGame(Game* game) override { started.push_back(game); }
    bool SwitchGame(const std::string& name, nlohmann::json) override {
        switched.push_back(name);
        return true;
    }

    int worldCamType = 0;
    std::vector<std::string> viewsAsked;
    std::vector<std::string> uiEvents;
    std::vector<std::string> uiHandlers;
    std::function<void(lua_State*)> pushPlayer;
    std::vector<Game*> started;
    std::vector<std::string> switched;
};
