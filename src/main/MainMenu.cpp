#include "main/MainMenu.h"

#include "app/CvGlobals.h"
#include "core/Log.h"
#include "lua/LuaEvent.h"
#include "main/GuiApplication.h"
#include "main/PerfInfo.h"
#include "ui/CvGuiLua.h"
#include "ui/Instance.h"

void MainMenu::Start() {
    if (skipToGame) {
        // Games are not part of the program yet: the menu stays up.
        Log::Warning("Cannot start a game at {}: the game is not available in this build",
                     SystemPath::Format(startPath));
        skipToGame = false;
    }
    if (Cv::perfInfo) {
        Cv::perfInfo->ClearCounter(PerfInfo::UpdateTime);
        Cv::perfInfo->ClearCounter(PerfInfo::GuiTime);
    }
    LuaEvent::Queue("onEnterMainMenu");
}

void MainMenu::Update(float deltaTime) {
    m_app->HandleEvents();
    LuaEvent::Emit();
    // The background cutscene joins this frame with the game's views.
    CvGui::Instance* gui = m_app->GetGui();
    if (gui) {
        gui->NewFrame();
        CvGui::EmitEvents();
        CvGui::RunHandler(deltaTime, "mainMenu");
    }
    if (Cv::perfInfo)
        Cv::perfInfo->Update(deltaTime);
    if (gui && Cv::perfInfo && Cv::showDebugInfo) {
        gui->UseDefaultStyle();
        Cv::perfInfo->Draw(m_app->GetRenderer());
        gui->RestoreStyle();
    }
    if (gui) {
        m_app->GetRenderer()->ClearDepthBuffer();
        gui->Render();
    }
    if (!m_drawnOnce) {
        m_drawnOnce = true;
        const std::chrono::duration<double, std::milli> since =
            std::chrono::steady_clock::now() - m_startupBegan;
        Log::InfoPrintf("Main menu's first frame drawn %.2fms after start-up began\n", since.count());
    }
}
