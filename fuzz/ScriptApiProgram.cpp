#include "ScriptApiProgram.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

#include "app/AppRequests.h"
#include "app/CvGlobals.h"
#include "core/FileSystem.h"
#include "core/Log.h"
#include "core/MessageBox.h"
#include "galaxy/SystemPath.h"
#include "game/Game.h"
#include "lua/LuaRun.h"
#include "main/CvApp.h"
#include "main/GameLoop.h"
#include "main/MainMenu.h"
#include "ship/Player.h"

namespace {

// Frames the program may take to reach a state it is brought to: its menu
// after loading, a game's first frame, the menu after a game's end.
constexpr int kStateFrames = 20000;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "script-API fuzz target: %s\n", what);
    std::abort();
}

void RunOneFrame() {
    if (!Cv::app->RunFrames(1))
        Fail("the program ended");
}

// Runs frames until the state is reached. The program's state is read
// between frames, so a state that starts and ends within one frame is not
// seen: the conditions below allow for that.
template <typename Reached>
void RunUntil(Reached reached, const char* failure) {
    for (int frame = 0; !reached(); frame++) {
        if (frame == kStateFrames)
            Fail(failure);
        RunOneFrame();
    }
}

bool Playing() {
    return Cv::app->GetCurrentLifecycle() == Cv::app->gameLoop && Cv::game && Cv::player &&
           !Cv::player->IsDead();
}

// A new game at the Sun, from the main menu. A mod may start a game itself
// from the menu, or end every game in its first frame (its handler of the
// game screen's UI asking for the end): both are games the calls go on with.
void StartGame() {
    RunUntil([] { return Cv::app->GetCurrentLifecycle() == Cv::app->mainMenu || Playing(); },
             "the main menu never came");
    if (Playing())
        return;
    Game* const game = new Game(SystemPath(0, 0, 0, 0, 0), 0.0, "courier");
    Cv::StartGame(game);
    // Once it has ended, the game is no longer the program's.
    RunUntil([game] { return Cv::app->GetCurrentLifecycle() == Cv::app->gameLoop || Cv::game != game; },
             "the game did not start");
}

std::string& UserFolder() {
    static std::string folder;
    return folder;
}

void RemoveUserFolder() {
    std::error_code ignored;
    if (!UserFolder().empty())
        std::filesystem::remove_all(UserFolder(), ignored);
}

bool& Stopped() {
    static bool stopped = false;
    return stopped;
}

bool& ScriptEnded() {
    static bool ended = false;
    return ended;
}

// Whether a script error's text begins with the place of a game script
// ("libs/Event.lua:12:"), where the game's own code failed: one marked
// as the game's, or any file but the mod's before a line number.
bool PlacedInGameScript(std::string text) {
    const bool marked = text.rfind("[T] ", 0) == 0;
    if (marked)
        text.erase(0, 4);
    const size_t extension = text.find(".lua:");
    if (extension == std::string::npos || text.find(' ') < extension)
        return false;
    const size_t line = extension + 5;
    const size_t end = text.find_first_not_of("0123456789", line);
    if (end == line || end == std::string::npos || text[end] != ':')
        return false;
    return marked || text.compare(0, line - 1, ScriptApiProgram::kModChunk) != 0;
}

void ScriptError(const std::string& message) {
    if (PlacedInGameScript(message)) {
        std::fprintf(stderr, "script-API fuzz target: a trusted script failed: %s\n", message.c_str());
        std::abort();
    }
    ScriptEnded() = true;
}

// libFuzzer ends a run that found nothing with exit(0) (a finding ends it
// through its own handlers), with the program still running: by then its
// thread-local parts are gone and its static ones go next, so it is left at
// once.
void LeaveAtExit() {
    RemoveUserFolder();
    if (Stopped())
        return;
    std::fflush(nullptr);
    std::_Exit(0);
}

} // namespace

void ScriptApiProgram::Start() {
    // A fatal error ends the run with the input kept; a script's, when it
    // happened in the game's code.
    Log::SetFatalHandler([](const std::string&) { std::abort(); });
    Lua::SetFatalHandler(ScriptError);
    MessageBox::SetHeadless(true);
    std::string& home = UserFolder();
    home = (std::filesystem::temp_directory_path() / "corvane-scriptapi-XXXXXX").string();
    if (!mkdtemp(home.data()))
        Fail("no user folder");
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Few background stars: their making is most of a start-up's time in
    // a sanitizer build. Head tracking listens on a port the system picks:
    // copies run at once would race for a fixed one.
    Cv::Init({{"DisableSound", "1"},
              {"ScrWidth", "640"},
              {"ScrHeight", "480"},
              {"AmountOfBackgroundStars", "0.01"},
              {"HeadtrackingPort", "0"}},
             false);
    if (FileSystem::userFiles.GetRoot() != FileSystem::AbsolutePath(home + "/Corvane"))
        Fail("the program's user folder is not the one made for the run");
    // Scripts' requests reach the program as they do in play, but a quit:
    // Engine.Quit ends the program at the next frame, which is what it is for.
    Cv::SetAppRequestHandler([](Cv::AppRequest request) {
        if (request != Cv::AppRequest::Quit)
            Cv::app->requests.push_back(int(request));
    });
    StartGame();
    // After the start-up's own exit handlers, so that it runs before them.
    std::atexit(LeaveAtExit);
}

void ScriptApiProgram::RunFrame() {
    RunOneFrame();
    if (Playing())
        return;
    // As a script ends a game; the player's death ends it too, after a while.
    if (Cv::app->GetCurrentLifecycle() == Cv::app->gameLoop)
        Cv::Request(Cv::AppRequest::EndGame);
    StartGame();
}

bool ScriptApiProgram::TakeScriptEnd() {
    const bool ended = ScriptEnded();
    ScriptEnded() = false;
    return ended;
}

void ScriptApiProgram::Stop() {
    Cv::app->RequestQuit();
    Cv::app->RunFrames(1);
    Cv::Uninit();
    Stopped() = true;
    RemoveUserFolder();
}
