#pragma once

// What the program hands its libraries, in one place and in the order they
// need it. A library that needs something from above declares it; a step
// left out does not build (the script bindings, the UI's game parts) or ends
// the program with a message naming it at the first use (the game's
// services, the body component pools). Main thread only.

#include "app/AppRequests.h"

class TaskGraph;

namespace CvGui {
class UiGame;
}
namespace Lua {
class GameBindings;
}

namespace ProgramStartup {

// Cv::App::OnStartup, before the worker threads start and before any body
// exists: the game's services to the libraries below it, the program's
// front end, the application's request queue, the body component pools and
// body restorers, the task graph the background's stars and the gas giants'
// small textures are made on, and the Input module's forms of chords and
// axes for the UI's binding capture.
void ConnectLibraries(TaskGraph* graph, Cv::AppRequestHandler requests);
// The start-up screen's: what the game's Lua state is made with (Lua::Init),
// and the game's parts of the scripts' UI (CvGui::Lua::Init). Both live as
// long as the program.
const Lua::GameBindings& ScriptBindings();
const CvGui::UiGame& UiGameServices();
// Cv::App::OnShutdown, once no body exists: undoes ConnectLibraries' pools
// and the request queue.
void DisconnectLibraries();

} // namespace ProgramStartup
