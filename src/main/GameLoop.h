#pragma once

// The lifecycles of a running game: GameLoop advances Cv::game in fixed
// physics steps, draws its view and the in-game UI and handles the
// player's death; TombstoneLoop shows the death screen afterwards. Main
// thread only.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/Application.h"
#include "game/StepClock.h"
#include "game/views/Cutscene.h"
#include "main/DeathSteps.h"
#include "main/GameSwitch.h"
#include "sigc++/connection.h"

class Game;
class GuiApplication;
namespace Graphics {
class Renderer;
}

class GameLoop : public Application::Lifecycle {
public:
    // Milliseconds of the last frame's parts: the physics steps, the view's
    // update and 3-D scene (queued and flushed), and the UI from its new
    // frame to its render. The performance window shows the first and last.
    struct FrameTimes {
        float physicsMs = 0.0f;
        float sceneMs = 0.0f;
        float uiMs = 0.0f;
    };

    explicit GameLoop(GuiApplication* app);
    const FrameTimes& GetFrameTimes() const { return m_frameTimes; }
    // Ends the running game after this frame and loads the save's document
    // in its place (GameFrontEnd::SwitchGame); throws, and nothing done, as
    // GameSwitch::Ask refuses a running game that can't be kept.
    void SwitchTo(std::string name, nlohmann::json document);

protected:
    void Start() override;
    void Update(float deltaTime) override;
    void End() override;

private:
    // Answers the number of physics steps taken.
    int StepPhysics(float deltaTime);
    void LogPausedTerrain();
    void HandleDeath();
    void DrawHiddenWorldOnce(Graphics::Renderer* renderer);
    void DrawUi(float deltaTime);
    // Starts the game that a switch built: the view and rate of the game in
    // progress when it was given back, and the save's refusal for the scripts.
    void StartSwitchedGame();

    GuiApplication* m_app;
    StepClock m_clock;
    DeathSteps m_death;
    // Whether this game's first frame has drawn the world unseen.
    bool m_hiddenWorldDrawn = false;
    // While paused: whether the terrain was complete at the last frame.
    std::optional<bool> m_pausedTerrainSettled;
    int m_profileMs = 0;
    std::chrono::steady_clock::time_point m_profileStart;
    FrameTimes m_frameTimes;
    GameSwitch m_switch;
    // Whether this start follows a switch: the main menu the game's first
    // start queued still waits after it.
    bool m_switched = false;
    sigc::connection m_docked, m_undocked, m_landed, m_camType;
};

class TombstoneLoop : public Application::Lifecycle {
public:
    explicit TombstoneLoop(GuiApplication* app) : m_app(app) {}

protected:
    void Start() override;
    void Update(float deltaTime) override;

private:
    GuiApplication* m_app;
    double m_elapsed = 0;
    std::unique_ptr<Cutscene> m_tombstone;
};

namespace Cv {
// Makes a new or loaded game current: ends the active lifecycle and queues
// the game loop, which starts after this frame. The game is owned from here
// on: deleted at the game loop's end, or at the application's shutdown when
// the program ends before the loop ran.
void StartGame(Game* game);
// Loads the save's document in place of the running game after the frame
// (GameFrontEnd::SwitchGame); false, and nothing done, unless the game loop
// is playing a game. A running game that can't be kept refuses it (see
// GameLoop::SwitchTo).
bool SwitchGame(const std::string& name, nlohmann::json document);
} // namespace Cv
