/*
 * Runs the main menu as a lifecycle: Start builds the intro scene, or goes straight into a game
 * when a start path was set, and End frees the scene. In between, Update handles input, draws the
 * intro, delivers script events and then runs the scripts' menu on top. The intro lives in the
 * global Cv::intro, which may be null when there is no renderer.
 */
#include "main/MainMenu.h"

#include "app/CvGlobals.h"
#include "core/Log.h"
#include "game/Game.h"
#include "game/views/Cutscene.h"
#include "graphics/Renderer.h"
#include "lua/LuaEvent.h"
#include "main/GameLoop.h"
#include "main/GuiApplication.h"
#include "main/PerfInfo.h"
#include "ui/CvGuiLua.h"
#include "ui/Instance.h"

void MainMenu::Start() {
    if (Graphics::Renderer* renderer = m_app->GetRenderer()) {
        delete Cv::intro;
        Cv::intro = new Intro(renderer, renderer->GetWindowWidth(), renderer->GetWindowHeight());
        // The new intro's stars follow the settings as they are: no rebuild
        // of them at the first frame.
        Cv::backgroundStarsChanged = false;
    }
    if (skipToGame) {
        // Once: a game started from the command line returns to the menu.
        skipToGame = false;
        try {
            // StartGame takes the game over, and the return skips onEnterMainMenu. A refused
            // location is logged and falls through to the ordinary menu.
            Cv::StartGame(new Game(startPath, 0.0, "courier"));
            return;
        } catch (const InvalidGameStartLocation& e) {
            Log::Warning("Cannot start a game at {}: {}", SystemPath::Format(startPath), e.what());
        }
    }
    if (Cv::perfInfo) {
        Cv::perfInfo->ClearCounter(PerfInfo::UpdateTime);
        Cv::perfInfo->ClearCounter(PerfInfo::GuiTime);
    }
    LuaEvent::Queue("onEnterMainMenu");
}

void MainMenu::End() {
    delete Cv::intro;
    // The null lets the next Start delete the pointer harmlessly.
    Cv::intro = nullptr;
}

void MainMenu::Update(float deltaTime) {
    using Clock = std::chrono::steady_clock;
    m_app->HandleEvents();
    if (Cv::intro) {
        if (Cv::backgroundStarsChanged) {
            Cv::backgroundStarsChanged = false;
            Cv::intro->RefreshBackground(m_app->GetRenderer());
        }
        Cv::intro->Draw(deltaTime);
    }
    LuaEvent::Emit();
    const auto uiStart = Clock::now();
    CvGui::Instance* gui = m_app->GetGui();
    if (gui) {
        gui->NewFrame();
        CvGui::EmitEvents();
        CvGui::RunHandler(deltaTime, "mainMenu");
    }
    // No step count is passed, so updates per second falls to zero in the menu. The window drawn
    // below shows this frame's length but the previous frame's interface time, which is only known
    // after the render.
    if (Cv::perfInfo)
        Cv::perfInfo->Update(deltaTime);
    if (gui && Cv::perfInfo && Cv::showDebugInfo) {
        gui->UseDefaultStyle();
        Cv::perfInfo->Draw(m_app->GetRenderer());
        gui->RestoreStyle();
    }
    if (gui) {
        // Depth left by the intro must not hide the interface drawn over it.
        m_app->GetRenderer()->ClearDepthBuffer();
        gui->Render();
    }
    // The menu's interface, from its new frame to its render, as the game's.
    if (Cv::perfInfo && gui)
        Cv::perfInfo->SetUpdateTime(PerfInfo::GuiTime,
                                    std::chrono::duration<float, std::milli>(Clock::now() - uiStart).count());
    if (!m_drawnOnce) {
        // Never set back, so returning from a game to this menu does not log again.
        m_drawnOnce = true;
        const std::chrono::duration<double, std::milli> since =
            std::chrono::steady_clock::now() - m_startupBegan;
        Log::InfoPrintf("Main menu's first frame drawn %.2fms after start-up began\n", since.count());
    }
}
