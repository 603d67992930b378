// End-to-end runs of the game mode into the scripts' main menu, in a real
// window on the test's X display.

#include "ProgramRun.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

const char* const FirstMenuFrame = "Main menu's first frame drawn";

// The window's GL libraries keep allocations the leak checker cannot trace
// (see ProgramModes_test); the program's own objects are checked in-process.
// SDL turns the terminate signal into a quit event.
const ProgramRun::EnvChanges WindowedRun = {{"ASAN_OPTIONS", "detect_leaks=0"},
                                            {"SDL_NO_SIGNAL_HANDLERS", std::nullopt}};

// An X server of the test's own for the program's window. Other tests open
// and close windows on the shared display all the time, and xdotool's search,
// which walks every window of its display, ends with a BadWindow error when
// one of them vanishes under it.
class OwnDisplay {
public:
    OwnDisplay() {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        // Xvfb picks a free display itself and writes its number once it
        // accepts connections.
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args = {"Xvfb", "-displayfd",  fd,          "-screen",
                                         "0",    "1280x720x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const bool started = posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (!started)
            m_pid = -1;
        std::string number;
        char c;
        while (started && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (!number.empty())
            m_name = ":" + number;
    }
    ~OwnDisplay() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;

    // ":N", or empty when the server did not start.
    const std::string& Name() const { return m_name; }

private:
    pid_t m_pid = -1;
    std::string m_name;
};

// Runs a command to its end; answers its exit status, or -1.
int RunCommand(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An image as R,G,B bytes per pixel, top row first.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    const uint8_t* At(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
    // The share of the rectangle's pixels whose colour differs from the one given.
    double ShareUnlike(const uint8_t* colour, int x0, int y0, int x1, int y1) const {
        int unlike = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                unlike += !std::equal(colour, colour + 3, At(x, y));
        return double(unlike) / double((x1 - x0) * (y1 - y0));
    }
};

Image LoadPng(const std::string& path) {
    Image image;
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded)
        return image;
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(loaded);
    image.width = rgb->w;
    image.height = rgb->h;
    for (int y = 0; y < rgb->h; ++y) {
        const auto* row = static_cast<const uint8_t*>(rgb->pixels) + y * rgb->pitch;
        image.rgb.insert(image.rgb.end(), row, row + rgb->w * 3);
    }
    SDL_FreeSurface(rgb);
    return image;
}

} // namespace

TEST(MainMenu, ScreenshotShortcutSavesTheDrawnMenuAtTheWindowsSize) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    ProgramRun::EnvChanges env = WindowedRun;
    env["DISPLAY"] = display.Name();
    ProgramRun run({"-game", "ScrWidth=960", "ScrHeight=600"}, env);
    ASSERT_TRUE(run.WaitForUserFileText("output.txt", FirstMenuFrame)) << run.Stderr();

    // Control+Print Screen, typed into this program's window.
    ASSERT_EQ(RunCommand({"env", "DISPLAY=" + display.Name(), "timeout", "-k", "5", "60", "xdotool", "search",
                          "--sync", "--onlyvisible", "--pid", std::to_string(run.Pid()), "--name", "Corvane",
                          "windowfocus", "--sync", "key", "ctrl+Print"}),
              0);
    ASSERT_TRUE(run.WaitForUserFileText("output.txt", "Screenshot screenshots/"))
        << run.UserFile("output.txt");
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();

    std::vector<std::string> shots;
    for (const auto& entry : std::filesystem::directory_iterator(run.UserDir() + "/screenshots"))
        shots.push_back(entry.path());
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(std::filesystem::path(shots[0]).extension(), ".png");
    const Image shot = LoadPng(shots[0]);
    ASSERT_EQ(shot.width, 960) << IMG_GetError();
    ASSERT_EQ(shot.height, 600);

    // Against the sky in the top-left corner: the entries' panel fills
    // the middle of the window, and the title and the version have glyphs in
    // their places (the title centred at a fifth of the height, the version
    // in the bottom-right corner).
    const uint8_t* background = shot.At(1, 1);
    const int w = shot.width, h = shot.height;
    EXPECT_EQ(shot.ShareUnlike(background, w / 2 - 60, h * 6 / 10 - 8, w / 2 + 60, h * 6 / 10 + 8), 1.0);
    EXPECT_GT(shot.ShareUnlike(background, w * 3 / 10, h / 5, w * 7 / 10, h / 5 + 40), 0.05);
    EXPECT_GT(shot.ShareUnlike(background, w - 200, h - 30, w - 10, h - 10), 0.02);
    // Left of the panel the intro's sky shows: not one plain colour.
    EXPECT_GT(shot.ShareUnlike(background, 0, h * 3 / 10, w / 5, h / 2), 0.01);
}

TEST(MainMenu, ClickOnQuitEndsTheProgramInOrder) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    ProgramRun::EnvChanges env = WindowedRun;
    env["DISPLAY"] = display.Name();
    ProgramRun run({"-game", "ScrWidth=960", "ScrHeight=600"}, env);
    ASSERT_TRUE(run.WaitForUserFileText("output.txt", FirstMenuFrame)) << run.Stderr();
    // Quit, the last of the three entries of the panel centred at 60% of the
    // window's height: buttons 42 pixels high at this size (a 20-pixel font
    // with 4 pixels of frame padding each side, times 1.5), 6 pixels apart.
    ASSERT_EQ(RunCommand({"env",
                          "DISPLAY=" + display.Name(),
                          "timeout",
                          "-k",
                          "5",
                          "60",
                          "xdotool",
                          "search",
                          "--sync",
                          "--onlyvisible",
                          "--pid",
                          std::to_string(run.Pid()),
                          "--name",
                          "Corvane",
                          "windowfocus",
                          "--sync",
                          "mousemove",
                          "--window",
                          "%1",
                          "480",
                          "408",
                          "click",
                          "1"}),
              0);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    const std::string log = run.UserFile("output.txt");
    const size_t firstFrame = log.find(FirstMenuFrame);
    const size_t shutdown = log.find("Cv shutting down.");
    ASSERT_NE(firstFrame, std::string::npos) << log;
    ASSERT_NE(shutdown, std::string::npos) << log;
    EXPECT_LT(firstFrame, shutdown);
}

namespace {

// Clicks a point of the program's window.
int Click(const OwnDisplay& display, const ProgramRun& run, int x, int y) {
    return RunCommand({"env",
                       "DISPLAY=" + display.Name(),
                       "timeout",
                       "-k",
                       "5",
                       "60",
                       "xdotool",
                       "search",
                       "--sync",
                       "--onlyvisible",
                       "--pid",
                       std::to_string(run.Pid()),
                       "--name",
                       "Corvane",
                       "windowfocus",
                       "--sync",
                       "mousemove",
                       "--window",
                       "%1",
                       std::to_string(x),
                       std::to_string(y),
                       "click",
                       "1"});
}

} // namespace

// New game, the first of the three entries (48 pixels above the middle one),
// starts the game docked at Mars; a quit ends it in order.
TEST(MainMenu, NewGameStartsAtMarsAndAQuitEndsIt) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    ProgramRun::EnvChanges env = WindowedRun;
    env["DISPLAY"] = display.Name();
    ProgramRun run({"-game", "ScrWidth=960", "ScrHeight=600"}, env);
    ASSERT_TRUE(run.WaitForUserFileText("output.txt", FirstMenuFrame)) << run.Stderr();
    ASSERT_EQ(Click(display, run, 480, 312), 0);
    ASSERT_TRUE(run.WaitForUserFileText("output.txt", "Game started in Sol")) << run.UserFile("output.txt");
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    const std::string log = run.UserFile("output.txt");
    EXPECT_LT(log.find("GameLoop::Start()"), log.find("GameLoop::End()"));
    EXPECT_EQ(run.Stderr(), "");
}
