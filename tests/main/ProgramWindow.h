#pragma once

// What the tests that drive the program's real window share: an X server of
// the test's own, a user folder with a mod, commands run to their end, and
// clicks and keys into the window.

#include "ProgramRun.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

// The window's GL libraries keep allocations the leak checker cannot trace
// (see ProgramModes_test); the program's own objects are checked in-process.
// SDL turns the terminate signal into a quit event.
inline const ProgramRun::EnvChanges WindowedRun = {{"ASAN_OPTIONS", "detect_leaks=0"},
                                                   {"SDL_NO_SIGNAL_HANDLERS", std::nullopt}};

// An X server of the test's own for the program's window. Other tests open
// and close windows on the shared display all the time, and xdotool's search,
// which walks every window of its display, ends with a BadWindow error when
// one of them vanishes under it. Stopped when destroyed.
class OwnDisplay {
public:
    OwnDisplay();
    ~OwnDisplay();
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;

    // ":N", or empty when the server did not start.
    const std::string& Name() const { return m_name; }

private:
    pid_t m_pid = -1;
    std::string m_name;
};

// Runs a command to its end; answers its exit status, or -1.
int RunCommand(const std::vector<std::string>& args);

// Runs xdotool's actions on the program's window, once it is found and
// focused; answers xdotool's exit status.
int InWindow(const OwnDisplay& display, const ProgramRun& run, const std::vector<std::string>& actions);

// Clicks a point of the program's window (given in the window's pixels);
// answers xdotool's exit status.
int Click(const OwnDisplay& display, const ProgramRun& run, int x, int y);

// Holds a key of the program's window down for the given seconds: the
// scripts' UI sees a key only when a frame falls between its press and
// release. Answers xdotool's exit status.
int HoldKey(const OwnDisplay& display, const ProgramRun& run, const std::string& key,
            const std::string& seconds = "0.8");

// The size of the user's log now: where the lines of what comes next begin.
size_t LogSize(const ProgramRun& run);

// Waits until the log holds the text past its first `from` bytes: what an
// action brought, not an earlier line of the same text.
bool WaitForLogText(const ProgramRun& run, const std::string& text, size_t from, int seconds = 30);

// Clicks, or holds a key, until the log shows the text, a few times at most:
// one that arrives while the window is still busy is tried again.
bool ClickUntil(const OwnDisplay& display, const ProgramRun& run, int x, int y, const std::string& text);
bool KeyUntil(const OwnDisplay& display, const ProgramRun& run, const std::string& key,
              const std::string& text);

// A user folder of the test's own (for XDG_DATA_HOME) holding one mod, whose
// module "<mod>.lua" is the given script; removed with the object. Its path
// is empty when it could not be made.
class TestUserFolder {
public:
    TestUserFolder(const std::string& mod, const std::string& module);
    ~TestUserFolder();
    TestUserFolder(const TestUserFolder&) = delete;
    TestUserFolder& operator=(const TestUserFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// A windowed run's environment: the display's window, that user folder.
ProgramRun::EnvChanges WindowedEnv(const OwnDisplay& display, const TestUserFolder& home);

// The setting "HeadtrackingPort=N" with a loopback port free right now: a
// game listens for head-tracking poses on a port, by default one that
// another program's game on this machine may hold already.
std::string FreeHeadtrackingPortSetting();
