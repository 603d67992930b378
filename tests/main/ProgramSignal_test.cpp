// A terminate signal, Ctrl+C or a closed terminal's hang-up ends the program
// whatever its main thread is doing: in order when the program can still see
// it, otherwise at once with the status that names the signal.

#include "ProgramRun.h"
#include "ProgramWindow.h"
#include "ThreadTimes.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>

namespace {

// A mod module whose handler of the event holds the program there, the first
// time it comes, until the script watch stops it.
std::string HoldingModule(const std::string& event) {
    return "local event = '" + event + "'\n" + R"(
local held = false
require('Event').Register(event, function()
  if held then return end
  held = true
  print('Holding: ' .. event)
  while true do end
end)
)";
}

// A test run under nohup would hand its ignored hang-up down to the program,
// which keeps it ignored: the programs started here get the default.
void HangUpAsByDefault() {
    std::signal(SIGHUP, SIG_DFL);
}

} // namespace

TEST(ProgramSignal, EndsAtOnceWhileBlockedInAWrite) {
    // The mod writes more than a pipe holds to a standard output nobody
    // reads: the main thread blocks in the write, where nothing can look at
    // a flag, and the window never draws again.
    const TestUserFolder home("staller", "require('Event').Register('onEnterMainMenu', function()\n"
                                         "  print('Stall: writing')\n"
                                         "  io.write(string.rep('stalled ', 100000))\n"
                                         "  io.flush()\n"
                                         "  print('Stall: written')\n"
                                         "end)\n");
    ASSERT_FALSE(home.Path().empty());
    HangUpAsByDefault();
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ProgramRun run({}, UserFolderEnv(home), {}, ProgramRun::Output::StalledPipe);
        ASSERT_TRUE(run.WaitForUserFileText("output.txt", "Stall: writing")) << run.UserFile("output.txt");
        run.Signal(signal);
        EXPECT_EQ(WaitForEndAfterSignal(run), 128 + signal) << signal;
        EXPECT_EQ(run.UserFile("output.txt").find("Stall: written"), std::string::npos);
    }
}

TEST(ProgramSignal, StopsARunawayScriptAndEndsInOrder) {
    // A mod handler that never returns: the script watch stops it once the
    // signal came, and the program shuts down as after Quit.
    const TestUserFolder home("runaway", "require('Event').Register('onEnterMainMenu', function()\n"
                                         "  print('Runaway: spinning')\n"
                                         "  while true do end\n"
                                         "end)\n");
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run({}, UserFolderEnv(home));
    ASSERT_TRUE(run.WaitForUserFileText("output.txt", "Runaway: spinning")) << run.UserFile("output.txt");
    run.Signal(SIGTERM);
    EXPECT_EQ(WaitForEndAfterSignal(run), 0) << run.Stderr();
    const std::string log = run.UserFile("output.txt");
    EXPECT_NE(log.find("script stopped: the program is ending"), std::string::npos) << log;
    EXPECT_NE(log.find("Cv shutting down."), std::string::npos) << log;
}

// A signal while a game started from the command line is still starting ends
// the program in order, however far the start got: while the game is made
// (its loop has not run yet) and while its loop starts.
TEST(ProgramSignal, EndsInOrderWhileAGameStarts) {
    const struct {
        const char* event;
        int signal;
    } cases[] = {
        {"onGameResumed", SIGTERM},
        {"onGameResumed", SIGINT},
        {"onGameStart", SIGTERM},
        // A closed terminal.
        {"onGameResumed", SIGHUP},
    };
    HangUpAsByDefault();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.event) + " " + strsignal(c.signal));
        const TestUserFolder home("holder", HoldingModule(c.event));
        ASSERT_FALSE(home.Path().empty());
        ProgramRun run(WindowedGameArgs("-startat"), UserFolderEnv(home));
        ASSERT_TRUE(run.WaitForUserFileText("output.txt", std::string("Holding: ") + c.event))
            << run.UserFile("output.txt");
        run.Signal(c.signal);
        EXPECT_EQ(WaitForEndAfterSignal(run), 0) << run.Stderr();
        EXPECT_EQ(run.Stderr().find("Sanitizer"), std::string::npos) << run.Stderr();
        EXPECT_NE(run.UserFile("output.txt").find("Cv shutting down."), std::string::npos);
    }
}
