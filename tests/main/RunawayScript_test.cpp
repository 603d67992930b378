// A mod's UI handler that never returns: the program's script watch stops it
// with the script named, after its limit of processor time or, once the
// program is asked to end, after its grace. A runaway draws no frames, so
// the test counts what the program's main thread has run instead: a watch
// that never looks fails once that is well past the limit.

#include "ProgramRun.h"
#include "ProgramWindow.h"
#include "ThreadTimes.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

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

class RunawayScript : public testing::Test {
protected:
    RunawayScript() : m_home("runaway", RunawayModule), m_run({}, UserFolderEnv(m_home)) {}

    TestUserFolder m_home;
    ProgramRun m_run;
};

// The limit is 10 s of the main thread's processor time.
TEST_F(RunawayScript, StoppedPastItsLimitWithTheScriptNamed) {
    ASSERT_TRUE(WaitForLogText(m_run, "Runaway: spinning", 0)) << m_run.UserFile("output.txt");
    const int status = WaitForEndWithinProcessorTime(m_run, 15);
    ASSERT_NE(status, -1) << "the watch did not stop the handler";
    EXPECT_EQ(status, 1);
    EXPECT_NE(m_run.Stderr().find(std::string(RunawayPlace) + "one call ran longer than 10000 ms"),
              std::string::npos)
        << m_run.Stderr();
}

// The grace is a second of the handler's processor time; the program then
// ends in order.
TEST_F(RunawayScript, ATerminateSignalStopsItWithTheScriptNamed) {
    ASSERT_TRUE(WaitForLogText(m_run, "Runaway: spinning", 0)) << m_run.UserFile("output.txt");
    m_run.Signal(SIGTERM);
    const int status = WaitForEndWithinProcessorTime(m_run, 5);
    ASSERT_NE(status, -1) << "the terminate signal did not stop the handler";
    EXPECT_EQ(status, 0) << m_run.Stderr();
    EXPECT_NE(m_run.UserFile("output.txt").find(std::string(RunawayPlace) + "the program is ending"),
              std::string::npos)
        << m_run.UserFile("output.txt");
}

} // namespace
