// A mod's UI handler that never returns: the program's script watch stops it
// with the script named, after its limit of processor time or, once the
// program is asked to end, after its grace. A runaway draws no frames, so
// the test counts what the program's main thread has run instead: a watch
// that never looks fails once that is well past the limit.

#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// The main menu's handler spins from its third frame on.
const char* const RunawayModule = R"(
local Engine = require 'Engine'
local Event = require 'Event'
local handlers = Engine.cvgui.handlers

Event.Register('onEnterMainMenu', function()
	local menu, frames = handlers.mainMenu, 0
	handlers.mainMenu = function(dt)
		menu(dt)
		frames = frames + 1
		if frames == 3 then
			print('Runaway: spinning')
			while true do end
		end
	end
end)
)";

// The line of the endless loop in the module, as the watch names it.
const char* const RunawayPlace = "runaway.lua:13: script stopped: ";

// The processor time the program's main thread has used, in seconds.
double MainThreadSeconds(const ProgramRun& run) {
    const std::string pid = std::to_string(run.Pid());
    std::ifstream in("/proc/" + pid + "/task/" + pid + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Past the command's name in parentheses: the state, then user time and
    // system time as fields 12 and 13 after it.
    const size_t close = stat.rfind(')');
    unsigned long user = 0, system = 0;
    if (close == std::string::npos ||
        std::sscanf(stat.c_str() + close + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user,
                    &system) != 2)
        return 0;
    return double(user + system) / double(::sysconf(_SC_CLK_TCK));
}

// Waits until the program ends, or until its main thread has run `seconds`
// of processor time more than now; answers whether it ended.
bool EndsWithinProcessorTime(const ProgramRun& run, double seconds) {
    const double start = MainThreadSeconds(run);
    return WaitUntil([&] { return run.Ended() || MainThreadSeconds(run) > start + seconds; }) && run.Ended();
}

class RunawayScript : public testing::Test {
protected:
    RunawayScript() : m_home("runaway", RunawayModule), m_run({}, UserFolderEnv(m_home)) {}

    TestUserFolder m_home;
    ProgramRun m_run;
};

// The limit is 10 s of the main thread's processor time.
TEST_F(RunawayScript, StoppedPastItsLimitWithTheScriptNamed) {
    ASSERT_TRUE(WaitForLogText(m_run, "Runaway: spinning", 0)) << m_run.UserFile("output.txt");
    ASSERT_TRUE(EndsWithinProcessorTime(m_run, 15)) << "the watch did not stop the handler";
    EXPECT_EQ(m_run.Wait(), 1);
    EXPECT_NE(m_run.Stderr().find(std::string(RunawayPlace) + "one call ran longer than 10000 ms"),
              std::string::npos)
        << m_run.Stderr();
}

// The grace is a second of the handler's processor time; the program then
// ends in order.
TEST_F(RunawayScript, ATerminateSignalStopsItWithTheScriptNamed) {
    ASSERT_TRUE(WaitForLogText(m_run, "Runaway: spinning", 0)) << m_run.UserFile("output.txt");
    m_run.Signal(SIGTERM);
    ASSERT_TRUE(EndsWithinProcessorTime(m_run, 5)) << "the terminate signal did not stop the handler";
    EXPECT_EQ(m_run.Wait(), 0) << m_run.Stderr();
    EXPECT_NE(m_run.UserFile("output.txt").find(std::string(RunawayPlace) + "the program is ending"),
              std::string::npos)
        << m_run.UserFile("output.txt");
}

} // namespace
