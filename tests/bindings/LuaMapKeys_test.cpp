// The game interface's map keys (data/cvgui/views/mapkeys.lua): real key
// events through the input manager switch between the world view and the
// maps while a game runs.

#include "../app/InputTestSupport.h"
#include "../game/GameTest.h"
#include "app/InputManager.h"
#include "bindings/LuaEngine.h"
#include "bindings/LuaGame.h"
#include "bindings/LuaInput.h"
#include "core/IniConfig.h"
#include "game/views/View.h"
#include "lua/LuaRun.h"
#include "world/BodyComponentDB.h"

#include <fstream>
#include <iterator>
#include <map>

namespace {

class LuaMapKeysTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // An input manager of the test's own with no other bindings, which
        // outlives the Lua state (and so the script's input frame).
        input = std::make_unique<Input::Manager>(&config, nullptr);
        Cv::input = input.get();
        LuaObject<SystemPath>::RegisterClass();
        LuaEngine::Register(L);
        LuaGame::Register(L);
        LuaInput::Register(L);
        for (const char* name : {"WorldView", "SectorView", "SystemView", "DeathView", "StationView"})
            views[name] = std::make_unique<View>(name);
        // The views switch as the program switches them, by name.
        struct SwitchingViews : TestGameFrontEnd {
            explicit SwitchingViews(std::map<std::string, std::unique_ptr<View>>& v) : views(v) {}
            bool SetViewByName(const std::string& name) override {
                auto found = views.find(name);
                if (found == views.end())
                    return false;
                Cv::SetView(found->second.get());
                return true;
            }
            std::map<std::string, std::unique_ptr<View>>& views;
        };
        m_frontEnd.reset();
        m_frontEnd = std::make_unique<SwitchingViews>(views);
        NewGame();
        std::ifstream file(CORVANE_SOURCE_DIR "/data/cvgui/views/mapkeys.lua");
        const std::string source((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(source.empty());
        ASSERT_EQ(Lua::LoadChunk(L, source.data(), source.size(), "mapkeys.lua", true), LUA_OK);
        ASSERT_EQ(lua_pcall(L, 0, 0, 0), LUA_OK) << lua_tostring(L, -1);
        LuaEvent::Queue("onGameStart");
        LuaEvent::Emit();
        Cv::SetView(views["WorldView"].get());
    }
    void TearDown() override {
        LuaEvent::Queue("onGameEnd");
        LuaEvent::Emit();
        Cv::SetView(nullptr);
        LuaInput::Uninit(L);
        GameTest::TearDown();
    }
    // A key pressed and released over two frames of the input manager;
    // answers the current view's name afterwards.
    std::string Press(SDL_Keycode key) {
        for (bool down : {true, false}) {
            input->NewFrame();
            InputTest::Push(InputTest::KeyEvent(key, down));
            InputTest::Deliver(*input);
            input->DispatchEvents();
        }
        return Cv::currentView ? Cv::currentView->GetName() : "";
    }

    IniConfig config;
    std::unique_ptr<Input::Manager> input;
    std::map<std::string, std::unique_ptr<View>> views;
};

TEST_F(LuaMapKeysTest, KeysSwitchBetweenTheWorldViewAndTheMaps) {
    struct Case {
        const char* from;
        SDL_Keycode key;
        const char* to;
    } cases[] = {
        {"WorldView", SDLK_F2, "SectorView"},   {"SectorView", SDLK_F2, "WorldView"},
        {"WorldView", SDLK_F3, "SystemView"},   {"SystemView", SDLK_F3, "WorldView"},
        {"SectorView", SDLK_F3, "SystemView"},  {"SystemView", SDLK_F2, "SectorView"},
        {"StationView", SDLK_F2, "SectorView"}, {"DeathView", SDLK_F2, "DeathView"},
        {"WorldView", SDLK_F4, "WorldView"},
    };
    for (const Case& c : cases) {
        Cv::SetView(views[c.from].get());
        EXPECT_EQ(Press(c.key), c.to) << c.from << " " << SDL_GetKeyName(c.key);
    }
    // The keys are the player's named bindings.
    EXPECT_EQ(input->GetActionBinding("BindToggleSectorMap")->binding.activator.key, SDLK_F2);
    EXPECT_EQ(input->GetActionBinding("BindToggleSystemMap")->binding.activator.key, SDLK_F3);
}

TEST_F(LuaMapKeysTest, NoSwitchOnceTheGameEnded) {
    LuaEvent::Queue("onGameEnd");
    LuaEvent::Emit();
    EXPECT_EQ(Press(SDLK_F2), "WorldView");
    LuaEvent::Queue("onGameStart");
    LuaEvent::Emit();
    EXPECT_EQ(Press(SDLK_F2), "SectorView");
}

} // namespace
