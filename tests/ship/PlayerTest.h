#pragma once

// The player's ship in a real Space (ShipInSpace), with the settings and a
// real input manager whose bindings are registered as at start-up, fed SDL
// events (PlayerControls, also used with stations).

#include "ShipInSpaceTest.h"

#include "../app/InputTestSupport.h"
#include "../support/TempFolder.h"
#include "app/CvGlobals.h"
#include "app/GameConfig.h"
#include "app/InputManager.h"
#include "core/IniConfig.h"
#include "ship/Player.h"
#include "ship/PlayerShipController.h"

// The settings (Cv::config, defaults only) and the input manager (Cv::input)
// of a test, with the bindings start-up registers: the player's ship's, or
// all the game's for a test of the whole game.
class PlayerControls {
public:
    void Start(void (*registerBindings)(Input::Manager*) = PlayerShipController::RegisterInputBindings) {
        m_settings = std::make_unique<GameConfig>(m_user, "config.ini", GameConfig::OverrideMap{});
        Cv::config = m_settings.get();
        InputTest::StartSdl();
        m_input = std::make_unique<Input::Manager>(&m_config, nullptr);
        registerBindings(m_input.get());
        Cv::input = m_input.get();
    }
    // After the player is gone.
    void Stop() {
        Cv::input = nullptr;
        m_input.reset();
        Cv::config = nullptr;
    }
    // One frame of input: the events reach the manager, which dispatches
    // them to the bindings.
    void Input(std::initializer_list<SDL_Event> events) {
        m_input->NewFrame();
        for (const SDL_Event& e : events)
            InputTest::Push(e);
        InputTest::Deliver(*m_input);
        m_input->DispatchEvents();
    }

    TempFolder m_userFolder;
    FileSystem::FileSourceFS m_user{m_userFolder.Path().string()};
    std::unique_ptr<GameConfig> m_settings;
    IniConfig m_config;
    std::unique_ptr<Input::Manager> m_input;
};

class PlayerTest : public ShipInSpace, public PlayerControls {
protected:
    void SetUp() override {
        ShipInSpace::SetUp();
        Start();
    }
    void TearDown() override {
        m_space.reset(); // the player leaves before the input manager
        Stop();
        ShipInSpace::TearDown();
    }
    Player* AddPlayer(const vector3d& pos = vector3d(0.0)) { return AddToRoot(new Player("courier"), pos); }
};
