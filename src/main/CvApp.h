#pragma once

// The concrete application: brings every subsystem up in a fixed order and
// takes them down again in reverse, and owns the standing lifecycles.

#include "core/Log.h"
#include "graphics/Graphics.h"
#include "main/GuiApplication.h"

#include <chrono>
#include <map>
#include <string>
#include <vector>

class GameLoop;
class JobSet;
class LuaConsole;
class MainMenu;
class StartupScreen;
class SystemPath;

namespace Cv {

class App : public GuiApplication {
public:
    explicit App(bool headless);
    ~App() override;

    void SetStartPath(const SystemPath& path);
    // The start-up screen's loader jobs.
    JobSet* GetAsyncStartupJobs();
    bool IsHeadless() const { return m_headless; }

    RefCountedPtr<StartupScreen> startupScreen;
    RefCountedPtr<MainMenu> mainMenu;
    // The lifecycle of every game, queued by Cv::StartGame.
    RefCountedPtr<GameLoop> gameLoop;
    // Requests queued by the scripts (end game, quit, detail changes).
    std::vector<int> requests;

protected:
    bool OnStartup() override;
    void OnShutdown() override;
    void PreUpdate() override;
    void PostUpdate() override;
    void OnFocusChange(bool gained) override;

private:
    void StartWorkerThreads();
    // Turns the gas giants' graphics-card path off (and saves the settings)
    // when the driver cannot build its shader; with 5 octaves only, limits it.
    void CheckGPUJobs();
    // Acts on the queued requests in their order, then empties the queue.
    void HandleRequests();

    bool m_headless;
    ScopedConnection m_keyPress;
};

extern App* app;
// The in-game Lua console, made by the last loading step.
extern LuaConsole* luaConsole;

// Makes the settings (built-in defaults, "config.ini", then the overrides),
// the application and its lifecycles, and starts the application. Headless
// (the galaxy dump) leaves out the window, input and UI.
void Init(const std::map<std::string, std::string>& overrides, bool headless);
// Shuts the application down in order and deletes it and the settings.
void Uninit();

} // namespace Cv
