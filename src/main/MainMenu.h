#pragma once

// The lifecycle between loading and a game: the background cutscene and the
// scripts' main menu, until a game starts or the player quits.

#include "app/Application.h"
#include "galaxy/SystemPath.h"

#include <chrono>

class GuiApplication;

class MainMenu : public Application::Lifecycle {
public:
    // The menu's first frame logs the time since start-up began.
    MainMenu(GuiApplication* app, std::chrono::steady_clock::time_point startupBegan)
        : m_app(app), m_startupBegan(startupBegan) {}

    // Start the game at once at this path, skipping the menu.
    void SetStartPath(const SystemPath& path) {
        startPath = path;
        skipToGame = true;
    }

    bool skipToGame = false;
    SystemPath startPath; // unset: every index bit set

protected:
    void Start() override;
    void Update(float deltaTime) override;
    void End() override;

private:
    GuiApplication* m_app;
    std::chrono::steady_clock::time_point m_startupBegan;
    bool m_drawnOnce = false;
};
