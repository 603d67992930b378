// The list of saves (data/libs/SaveGameList.lua, as the main menu's Load
// and the game menu show it) over a folder of many saves: 10 000 saves of a
// new game at Mars (the game's own save, copied), and 100 saves of that game
// with 5 000 more ships. One run each: the list's refresh (it reads the
// folder and asks for every summary) on the main thread, then frames of 60 Hz
// in which the main thread handles its jobs as the program does (main-thread
// tasks, then the finished jobs, whose summaries reach the list as events),
// until every summary is in.
//
// Counters: refresh_ms, the refresh's own slice of the main thread;
// longest_ms, the longest main-thread slice of all (the refresh or a frame's
// job handling); all_in_s, from the refresh until the last summary is in;
// frames; peak_heap_MB, the most heap in use above what it was before the
// refresh (glibc's mallinfo2 over every arena: documents, summaries, the
// scripts' tables, zlib's state), sampled every half millisecond by a thread
// of its own; workers, the task graph's worker threads (the processors less
// one, as the program starts them). The main thread's processor time of the
// same slices, refresh_cpu_ms and longest_cpu_ms, tells what a loaded
// machine's wall times stretch.
//
// BM_SaveListFrame: a frame with the list open over 100, 10 000 and 100 000
// saves (links to the new game's save), as the main menu's Load shows it in
// a window of 1280x720: once every summary is in, each iteration is one
// ImGui frame of the list's panel, its draw lists built (no renderer).
// Counter: rows, the rows the frame drew.
//
// Run it with XDG_DATA_HOME naming an empty folder (the saves go into its
// "Corvane/savefiles"): XDG_DATA_HOME=$(mktemp -d) SaveList_bench. Making
// the saves takes a minute, once per process.

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <time.h>

#include "BenchImGui.h"
#include "GameWorldSetup.h"

#include "bindings/LuaEngine.h"
#include "bindings/LuaGame.h"
#include "bindings/gameui/GameUiServices.h"
#include "core/FileSystem.h"
#include "core/TaskGraph.h"
#include "galaxy/SystemPath.h"
#include "game/SaveGameManager.h"
#include "lua/LuaEvent.h"
#include "lua/LuaManager.h"
#include "lua/LuaObject.h"
#include "ui/CvGuiLua.h"
#include "ui/ImGuiStyleStack.h"

namespace {

namespace fs = std::filesystem;

enum ListKind { SmallSaves, LargeSaves };

fs::path UserFolder() {
    return FileSystem::userFiles.GetRoot();
}

// The folder of a kind of saves, beside the one the list reads.
fs::path Stored(ListKind kind) {
    return UserFolder() / (kind == SmallSaves ? "bench-small-saves" : "bench-large-saves");
}

// "save-" and the number in that many digits.
std::string SaveName(int number, size_t digits) {
    const std::string text = std::to_string(number);
    return "save-" + std::string(digits - text.size(), '0') + text;
}

// Writes the game's save once and copies it to fill the folder of its kind.
void FillFolder(ListKind kind, int extraShips, int count) {
    NewMarsGame(extraShips);
    SaveGameManager::SaveGame("save-00000", Cv::game);
    const fs::path folder = UserFolder() / "savefiles";
    fs::create_directories(Stored(kind));
    fs::rename(folder / "save-00000", Stored(kind) / "save-00000");
    for (int i = 1; i < count; ++i)
        fs::copy_file(Stored(kind) / "save-00000", Stored(kind) / SaveName(i, 5));
}

// Makes both folders with the game, then ends the game's script state: the
// list runs in a state of its own with the job queue of a task graph.
void MakeSaves() {
    static bool made = false;
    if (made)
        return;
    made = true;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    SetUpGameWorld();
    SaveGameManager::Init();
    const fs::path folder = UserFolder() / "savefiles";
    if (!xdg || !fs::is_empty(folder) || fs::exists(Stored(SmallSaves)) || fs::exists(Stored(LargeSaves)))
        throw std::runtime_error("run with XDG_DATA_HOME naming an empty folder, e.g. $(mktemp -d)");
    FillFolder(SmallSaves, 0, 10000);
    FillFolder(LargeSaves, 5000, 100);
    delete Cv::game;
    Cv::game = nullptr;
    Cv::player = nullptr;
    LuaEvent::Uninit();
    Lua::Uninit();
    // Left for the next run to find empty.
    static struct Cleanup {
        ~Cleanup() {
            std::error_code ignored;
            fs::remove_all(Stored(SmallSaves), ignored);
            fs::remove_all(Stored(LargeSaves), ignored);
        }
    } cleanup;
}

// The saves of one kind in the save folder while it lives.
struct ListedSaves {
    explicit ListedSaves(ListKind kind) : stored(Stored(kind)) {
        fs::remove(UserFolder() / "savefiles");
        fs::rename(stored, UserFolder() / "savefiles");
    }
    ~ListedSaves() { fs::rename(UserFolder() / "savefiles", stored); }
    fs::path stored;
};

// A save folder of that many links to the copies of the new game's save
// while it lives (a file takes some 65 000 links).
struct LinkedSaves {
    explicit LinkedSaves(int count) {
        const fs::path folder = UserFolder() / "savefiles";
        fs::remove(folder);
        fs::create_directory(folder);
        for (int i = 0; i < count; ++i)
            fs::create_hard_link(Stored(SmallSaves) / SaveName(i % 10000, 5), folder / SaveName(i, 6));
    }
    ~LinkedSaves() {
        std::error_code ignored;
        fs::remove_all(UserFolder() / "savefiles", ignored);
        fs::create_directory(UserFolder() / "savefiles", ignored);
    }
};

// The scripts' state of the main menu's list: the Engine, Game, Event and CvGui
// modules and SaveGameList, with a handler that counts the summaries.
struct ListScripts {
    explicit ListScripts(TaskGraph& graph) {
        Lua::Init(graph.GetJobQueue(), TestGameBindings::None());
        L = Lua::manager->GetLuaState();
        LuaEvent::Init();
        LuaObject<SystemPath>::RegisterClass();
        LuaEngine::Register(L);
        LuaGame::Register(L);
        CvGui::Lua::Init(CvGui::GameUiServices());
        Run("SaveGameList = require 'SaveGameList' local Event = require 'Event' summaries = 0 "
            "Event.Register('onSaveGameStats', function() summaries = summaries + 1 end)");
    }
    ~ListScripts() {
        CvGui::Lua::Uninit();
        LuaEvent::Uninit();
        Lua::Uninit();
    }
    void Run(const char* code) const {
        if (luaL_loadstring(L, code) != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK)
            throw std::runtime_error(lua_tostring(L, -1));
    }
    int Summaries() const { return Global("summaries"); }
    int Global(const char* name) const {
        lua_getglobal(L, name);
        const int value = int(lua_tointeger(L, -1));
        lua_pop(L, 1);
        return value;
    }
    lua_State* L;
};

// Milliseconds of processor time this thread has taken.
double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The most heap in use while it lives, sampled by a thread of its own.
class HeapPeak {
public:
    HeapPeak()
        : m_peak(HeapInUse()), m_sampler([this] {
              while (!m_stop.load()) {
                  m_peak.store(std::max(m_peak.load(), HeapInUse()));
                  std::this_thread::sleep_for(std::chrono::microseconds(500));
              }
          }) {}
    ~HeapPeak() {
        m_stop = true;
        m_sampler.join();
    }
    size_t Peak() const { return std::max(m_peak.load(), HeapInUse()); }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<size_t> m_peak;
    std::thread m_sampler;
};

void BM_SaveList(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const auto kind = ListKind(state.range(0));
    const int count = kind == SmallSaves ? 10000 : 100;
    MakeSaves();
    const ListedSaves listed(kind);
    TaskGraph graph;
    graph.SetWorkerThreads(std::max(1u, std::thread::hardware_concurrency() - 1));
    SaveGameManager::SetTaskGraph(&graph);
    {
        const ListScripts scripts(graph);
        for (auto _ : state) {
            const size_t before = HeapInUse();
            int frames = 0;
            HeapPeak peak;
            const auto start = Clock::now();
            const double startCpu = ThreadCpuMs();
            scripts.Run("SaveGameList.Refresh()");
            const double refresh = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            const double refreshCpu = ThreadCpuMs() - startCpu;
            double longest = refresh, longestCpu = refreshCpu;
            while (scripts.Summaries() < count) {
                const auto frameStart = Clock::now();
                if (frameStart - start > std::chrono::minutes(5)) {
                    state.SkipWithError("the summaries did not come within 5 minutes");
                    break;
                }
                const double frameCpu = ThreadCpuMs();
                graph.RunMainThreadTasks();
                graph.GetJobQueue()->FinishJobs();
                longestCpu = std::max(longestCpu, ThreadCpuMs() - frameCpu);
                const auto frameEnd = Clock::now();
                longest = std::max(longest,
                                   std::chrono::duration<double, std::milli>(frameEnd - frameStart).count());
                ++frames;
                std::this_thread::sleep_until(frameStart + std::chrono::microseconds(16667));
            }
            const double allIn = std::chrono::duration<double>(Clock::now() - start).count();
            state.SetIterationTime(allIn);
            state.counters["refresh_ms"] = refresh;
            state.counters["longest_ms"] = longest;
            state.counters["refresh_cpu_ms"] = refreshCpu;
            state.counters["longest_cpu_ms"] = longestCpu;
            state.counters["all_in_s"] = allIn;
            state.counters["frames"] = frames;
            state.counters["peak_heap_MB"] = double(peak.Peak() - std::min(peak.Peak(), before)) / 1e6;
            state.counters["workers"] = graph.GetNumWorkerThreads();
        }
    }
    SaveGameManager::SetTaskGraph(nullptr);
}
// One frame of the list in the panel where the main menu puts it at
// 1280x720; answers the rows it drew (the scripts count the buttons).
int ListFrame(const ListScripts& scripts) {
    CvGui::StyleStack::Reset();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(814, 720 * 0.6f), ImGuiCond_Always, ImVec2(0, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(454, 720 * 0.35f), ImGuiCond_Always);
    ImGui::Begin("Load game", nullptr, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings);
    scripts.Run("rows = 0 SaveGameList.Draw()");
    ImGui::End();
    ImGui::Render();
    return scripts.Global("rows");
}

void BM_SaveListFrame(benchmark::State& state) {
    const int count = int(state.range(0));
    MakeSaves();
    const LinkedSaves listed(count);
    TaskGraph graph;
    graph.SetWorkerThreads(std::max(1u, std::thread::hardware_concurrency() - 1));
    SaveGameManager::SetTaskGraph(&graph);
    {
        const ListScripts scripts(graph);
        scripts.Run("local ui = require 'CvGui' local button = ui.Button "
                    "ui.Button = function(...) rows = rows + 1 return button(...) end");
        const BenchImGuiContext imgui(1280, 720);
        scripts.Run("SaveGameList.Refresh()");
        const auto start = std::chrono::steady_clock::now();
        while (scripts.Summaries() < count) {
            if (std::chrono::steady_clock::now() - start > std::chrono::minutes(5)) {
                state.SkipWithError("the summaries did not come within 5 minutes");
                break;
            }
            graph.RunMainThreadTasks();
            graph.GetJobQueue()->FinishJobs();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The first frames measure the rows and settle the window.
        for (int i = 0; i < 3; ++i)
            ListFrame(scripts);
        int rows = 0;
        for (auto _ : state)
            rows = ListFrame(scripts);
        state.counters["rows"] = rows;
    }
    SaveGameManager::SetTaskGraph(nullptr);
}
BENCHMARK(BM_SaveListFrame)
    ->Arg(100)
    ->Arg(10000)
    ->Arg(100000)
    ->ArgName("saves")
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_SaveList)
    ->Arg(SmallSaves)
    ->Arg(LargeSaves)
    ->ArgName("large")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace
