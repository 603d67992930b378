#pragma once

// The lifecycle between loading and a game: the background cutscene and the
// scripts' main menu, until a game starts or the player quits.

#include "app/Application.h"
#include "galaxy/SystemPath.h"

class GuiApplication;

class MainMenu : public Application::Lifecycle {
public:
    explicit MainMenu(GuiApplication* app) : m_app(app) {}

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
    void End() override {}

private:
    GuiApplication* m_app;
};
