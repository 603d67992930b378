// The in-game UI's share of a frame: the program itself, started in this
// process in a 1280x720 window (run under xvfb-run -a -s "-screen 0
// 1280x720x24"), flying in orbit of Mars with a dozen ships near the player,
// so that the data folder's scripts draw the flight HUD as a player sees it:
// its text, the time buttons, a marker and label per body, the radar.
//
// BM_InGameFrame runs whole frames of the program; the game loop's own
// stopwatch splits each into the physics, the world view's scene (update,
// 3-D draw, flush) and the UI (new frame, script handlers, ImGui, render of
// the draw lists); uiShare is the UI's part of the frame's wall time,
// uiShareOfCpu its part of the main thread's processor time (the UI's wall
// time against it: an upper bound).
// BM_HudUiParts runs the UI alone, between frames of the same game: the
// handlers with ImGui's widget building (also as the main thread's
// processor time, which a loaded machine changes less), then ImGui's render
// and the renderer bridge; with the argument 31, also with a crowd of 31 ships of
// long names 1.5 km ahead, which the markers must ring and name.

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include <unistd.h>

#include "app/CvGlobals.h"
#include "core/MessageBox.h"
#include "galaxy/Galaxy.h"
#include "galaxy/GalaxyGenerator.h"
#include "galaxy/StarSystem.h"
#include "galaxy/SystemBody.h"
#include "game/Game.h"
#include "game/views/View.h"
#include "graphics/Graphics.h"
#include "graphics/Renderer.h"
#include "lua/LuaManager.h"
#include "main/CvApp.h"
#include "main/GameLoop.h"
#include "main/MainMenu.h"
#include "ui/CvGuiLua.h"
#include "ui/Instance.h"

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

// Frames the program may take to load and reach its menu, and frames the
// game runs before it is measured (the planet's terrain and the ships'
// models are made in the first ones).
constexpr int kStartFrames = 20000;
constexpr int kSettleFrames = 120;

// The main thread's processor time: the frame's wall time also waits for
// the software renderer's threads.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

void RunFrame() {
    if (!Cv::app->RunFrames(1))
        throw std::runtime_error("the program ended");
}

template <typename T>
void RunUntil(const RefCountedPtr<T>& lifecycle, const char* failure) {
    for (int frame = 0; Cv::app->GetCurrentLifecycle() != lifecycle; frame++) {
        if (frame == kStartFrames)
            throw std::runtime_error(failure);
        RunFrame();
    }
}

SystemPath MarsPath() {
    RefCountedPtr<StarSystem> sol =
        GalaxyGenerator::GetGalaxy()->GetStarSystemCache().GetOrGenerate(SystemPath(0, 0, 0, 0));
    for (const auto& body : sol->GetBodies())
        if (body->name == "Mars")
            return body->GetPath();
    throw std::runtime_error("no Mars in the home system");
}

void RunScript(const char* code) {
    lua_State* L = Lua::manager->GetLuaState();
    if (luaL_dostring(L, code) != LUA_OK) {
        const std::string message = lua_tostring(L, -1);
        lua_pop(L, 1);
        throw std::runtime_error(message);
    }
}

// The program with a game at Mars, made once for every benchmark of the run;
// false, with the reason, when it could not start.
bool StartProgram(std::string& error) {
    static std::string failure = [] {
        try {
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            MessageBox::SetHeadless(true);
            Cv::Init({{"DisableSound", "1"}, {"ScrWidth", "1280"}, {"ScrHeight", "720"}}, false);
            RunUntil(Cv::app->mainMenu, "the main menu never came");
            Cv::StartGame(new Game(MarsPath(), 0.0, "courier"));
            RunUntil(Cv::app->gameLoop, "the game did not start");
            RunScript("local Game, Space = require 'Game', require 'Space' "
                      "for i = 1, 12 do Space.SpawnShipNear('courier', Game.player, 0.2, 0.6) end");
            for (int frame = 0; frame < kSettleFrames; frame++)
                RunFrame();
            if (!Cv::currentView || Cv::currentView->GetName() != "WorldView")
                throw std::runtime_error("the world view is not shown");
            return std::string();
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
    }();
    error = failure;
    return failure.empty();
}

void BM_InGameFrame(benchmark::State& state) {
    std::string error;
    if (!StartProgram(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    double physics = 0.0, scene = 0.0, ui = 0.0, frames = 0.0, cpu = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const double cpuStart = ThreadCpuMs();
        RunFrame();
        frames += Ms(Clock::now() - start).count();
        cpu += ThreadCpuMs() - cpuStart;
        const GameLoop::FrameTimes& times = Cv::app->gameLoop->GetFrameTimes();
        physics += times.physicsMs;
        scene += times.sceneMs;
        ui += times.uiMs;
    }
    const double n = double(state.iterations());
    state.counters["physics_ms"] = physics / n;
    state.counters["scene_ms"] = scene / n;
    state.counters["ui_ms"] = ui / n;
    state.counters["uiShare"] = ui / frames;
    state.counters["uiShareOfCpu"] = ui / cpu;
}
BENCHMARK(BM_InGameFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// A crowd of that many ships 0.05 to 0.3 km round one in view 1.5 km away,
// each with a long name, the game run on until the ships the search for a
// place in view refused have exploded and gone.
void AddCrowd(int ships) {
    RunScript(("local Engine, Game, Space = require 'Engine', require 'Game', require 'Space' "
               "local middle "
               "for _ = 1, 400 do "
               "  local ship = Space.SpawnShipNear('courier', Game.player, 1.5, 1.5) "
               "  local onScreen, pos = Engine.ProjectRelPosition(ship:GetPositionRelTo(Game.player)) "
               "  if onScreen and pos.x > 400 and pos.x < 880 and pos.y > 200 and pos.y < 480 then middle = "
               "ship break end "
               "  ship:Explode() "
               "end "
               "if not middle then error('no ship in view') end "
               "middle:SetLabel('Long Haul Freighter Number 01 of the Guild') "
               "for i = 2, " +
               std::to_string(ships) +
               " do "
               "  Space.SpawnShipNear('courier', middle, 0.05, 0.3)"
               ":SetLabel(string.format('Long Haul Freighter Number %02d of the Guild', i)) "
               "end")
                  .c_str());
    const double start = Cv::game->GetTime();
    while (Cv::game->GetTime() < start + 6.0)
        RunFrame();
}

void BM_HudUiParts(benchmark::State& state) {
    std::string error;
    if (!StartProgram(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    static bool crowded = false;
    if (state.range(0) > 0 && !crowded) {
        try {
            AddCrowd(int(state.range(0)));
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
        crowded = true;
    }
    CvGui::Instance* gui = Cv::gui;
    Graphics::Renderer* renderer = Cv::renderer;
    double scripts = 0.0, scriptsCpu = 0.0, render = 0.0;
    for (auto _ : state) {
        // What the game loop's UI does, in two parts.
        const auto start = Clock::now();
        const double cpuStart = ThreadCpuMs();
        gui->NewFrame();
        Cv::currentView->DrawCvGui();
        CvGui::EmitEvents();
        CvGui::RunHandler(0.016, "game");
        scriptsCpu += ThreadCpuMs() - cpuStart;
        const auto built = Clock::now();
        renderer->ClearDepthBuffer();
        gui->Render();
        renderer->FlushCommandBuffers();
        const auto end = Clock::now();
        scripts += Ms(built - start).count();
        render += Ms(end - built).count();
    }
    const double n = double(state.iterations());
    state.counters["scripts_ms"] = scripts / n;
    state.counters["scripts_cpu_ms"] = scriptsCpu / n;
    state.counters["render_ms"] = render / n;
    state.counters["vertices"] = double(ImGui::GetDrawData()->TotalVtxCount);
    state.counters["drawLists"] = double(ImGui::GetDrawData()->CmdListsCount);
}
BENCHMARK(BM_HudUiParts)->Arg(0)->Arg(31)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// The run works in the repository (the data folder) with a user folder of
// its own (removed at the end), never touching the player's: both are set
// before the program first asks for its folders. The program ends with the
// run, as the player quits.
int main(int argc, char** argv) {
    std::string own = (std::filesystem::temp_directory_path() / "corvane-hud-bench-XXXXXX").string();
    if (!mkdtemp(own.data()))
        return 1;
    setenv("XDG_DATA_HOME", own.c_str(), 1);
    if (chdir(CORVANE_SOURCE_DIR) != 0)
        return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (Cv::app) {
        Cv::app->RequestQuit();
        Cv::app->RunFrames(1);
        Cv::Uninit();
    }
    std::error_code ignored;
    std::filesystem::remove_all(own, ignored);
    return 0;
}
