#include "main/MainMenu.h"

#include "core/Log.h"
#include "lua/LuaEvent.h"
#include "main/GuiApplication.h"
#include "main/PerfInfo.h"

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
    // The intro and the scripts' "mainMenu" handler are drawn here once the
    // renderer and the UI exist.
    if (Cv::perfInfo)
        Cv::perfInfo->Update(deltaTime);
    // The performance window is drawn here with the UI.
}
