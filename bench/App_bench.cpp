// The application's own costs: one empty main-loop frame, and the start-up of
// the built program up to its main menu.

#include "app/Application.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// Ends after a fixed number of frames and does nothing else.
class EmptyLifecycle : public Application::Lifecycle {
public:
    explicit EmptyLifecycle(int64_t frames) : m_frames(frames) {}

protected:
    void Update(float) override {
        if (--m_frames <= 0)
            endRequested = true;
    }

private:
    int64_t m_frames;
};

void BM_EmptyFrame(benchmark::State& state) {
    Application app;
    app.Startup();
    constexpr int64_t framesPerRun = 1000;
    for (auto _ : state) {
        app.QueueLifecycle(RefCountedPtr<Application::Lifecycle>(new EmptyLifecycle(framesPerRun)));
        app.Run();
    }
    state.SetItemsProcessed(state.iterations() * framesPerRun);
    state.counters["ns_per_frame"] = benchmark::Counter(
        double(state.iterations() * framesPerRun), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    app.Shutdown();
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Starts the release program with a fresh user folder and waits until its
// log shows the main menu's first frame; the program is then told to quit.
// Reports the times the program measured itself: engine start-up, loading,
// and the first main-menu frame since start-up began. Needs an X display.
void BM_StartupToMainMenu(benchmark::State& state) {
    const std::string program = CORVANE_PROGRAM;
    if (!std::filesystem::exists(program)) {
        state.SkipWithError("build the corvane target first");
        return;
    }
    double engineStartupMs = 0, loadingMs = 0, firstFrameMs = 0;
    for (auto _ : state) {
        char dirTemplate[] = "/tmp/corvane-bench-XXXXXX";
        const std::string dir = ::mkdtemp(dirTemplate);
        const std::string env = "XDG_DATA_HOME=" + dir;
        std::vector<std::string> envStrings = {env, "CORVANE_HEADLESS=1"};
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("XDG_DATA_HOME=", 0) != 0)
                envStrings.push_back(*e);
        std::vector<char*> envp;
        for (auto& s : envStrings)
            envp.push_back(s.data());
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        const std::string log = dir + "/Corvane/output.txt";

        pid_t pid;
        posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data());
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while ((text = ReadFile(log)).find("Main menu's first frame drawn") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        state.PauseTiming();
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        std::smatch m;
        if (std::regex_search(text, m, std::regex("Engine startup took ([0-9.]+)ms")))
            engineStartupMs += std::stod(m[1]);
        if (std::regex_search(text, m, std::regex("Corvane loading took ([0-9.]+)ms")))
            loadingMs += std::stod(m[1]);
        if (std::regex_search(text, m, std::regex("Main menu's first frame drawn ([0-9.]+)ms")))
            firstFrameMs += std::stod(m[1]);
        else
            state.SkipWithError("no main-menu frame within 60 s");
        std::filesystem::remove_all(dir);
        state.ResumeTiming();
    }
    state.counters["engine_startup_ms"] = engineStartupMs / double(state.iterations());
    state.counters["loading_ms"] = loadingMs / double(state.iterations());
    state.counters["first_menu_frame_ms"] = firstFrameMs / double(state.iterations());
}
BENCHMARK(BM_StartupToMainMenu)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
