/*
 * Connects the program's parts to the libraries at start-up and takes some of those links back at
 * shutdown. Connecting comes first, and the task graph must outlive its users.
 */
#include "main/ProgramStartup.h"

#include "bindings/LuaBindings.h"
#include "bindings/LuaInputForms.h"
#include "bindings/gameui/GameUiServices.h"
#include "game/Game.h"
#include "game/GameFrontEnd.h"
#include "game/SaveGameManager.h"
#include "game/views/Background.h"
#include "main/ProgramFrontEnd.h"
#include "ship/ShipBodies.h"
#include "terrain/GasGiantSmallTexture.h"
#include "ui/BindingCapture.h"

namespace ProgramStartup {

void ConnectLibraries(TaskGraph* graph, Cv::AppRequestHandler requests) {
    Game::RegisterServices();
    // Static because only its address is registered, which has to stay valid after this function
    // returns.
    static ProgramFrontEnd frontEnd;
    GameFrontEnd::Register(&frontEnd);
    Cv::SetAppRequestHandler(requests);
    ShipBodies::Init();
    Background::Starfield::SetTaskGraph(graph);
    GasGiantSmallTexture::SetTaskGraph(graph);
    SaveGameManager::SetTaskGraph(graph);
    CvGui::BindingCapture::SetForms(
        {LuaInputForms::PullKeyChord, LuaInputForms::PushKeyChord, LuaInputForms::PushJoyAxis});
}

const Lua::GameBindings& ScriptBindings() {
    // Made at the first call; later calls return the same object.
    static const LuaBindings::Program bindings;
    return bindings;
}

const CvGui::UiGame& UiGameServices() {
    static const CvGui::GameUiServices parts;
    return parts;
}

void DisconnectLibraries() {
    // Cleared first, so that saving no longer refers to the graph.
    SaveGameManager::SetTaskGraph(nullptr);
    ShipBodies::Uninit();
    Cv::SetAppRequestHandler(nullptr);
}

} // namespace ProgramStartup
