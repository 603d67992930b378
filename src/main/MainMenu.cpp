#include "main/MainMenu.h"

#include "core/Log.h"
#include "lua/LuaEvent.h"
#include "main/GuiApplication.h"

void MainMenu::Start() {
    if (skipToGame) {
        // Games are not part of the program yet: the menu stays up.
        Log::Warning("Cannot start a game at {}: the game is not available in this build",
                     SystemPath::Format(startPath));
        skipToGame = false;
    }
    LuaEvent::Queue("onEnterMainMenu");
}

void MainMenu::Update(float) {
    m_app->HandleEvents();
    LuaEvent::Emit();
    // The intro, the scripts' "mainMenu" handler and the performance window
    // are drawn here once the renderer and the UI exist.
}
