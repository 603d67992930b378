#include "main/ProgramFrontEnd.h"

#include "lua/LuaEvent.h"
#include "main/GameLoop.h"
#include "ui/CvGuiLua.h"

// Pausing and resuming reach the UI's scripts too.
void ProgramFrontEnd::QueueUiEvent(const char* name) {
    LuaRef queue = CvGui::GetEventQueue();
    LuaEvent::Queue(queue, name);
}

void ProgramFrontEnd::StartGame(Game* game) {
    Cv::StartGame(game);
}
