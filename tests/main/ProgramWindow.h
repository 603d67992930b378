#pragma once

// What the tests that drive the program's real window share: an X server of
// the test's own, commands run to their end, and clicks into the window.

#include "ProgramRun.h"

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

// Clicks a point of the program's window (given in the window's pixels);
// answers xdotool's exit status.
int Click(const OwnDisplay& display, const ProgramRun& run, int x, int y);

// The setting "HeadtrackingPort=N" with a loopback port free right now: a
// game listens for head-tracking poses on a port, by default one that
// another program's game on this machine may hold already.
std::string FreeHeadtrackingPortSetting();
