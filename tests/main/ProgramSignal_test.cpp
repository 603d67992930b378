// A terminate signal ends the program whatever its main thread is doing: in
// order when the program can still see it, otherwise at once with the
// status that names the signal.

#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace {

// How long the program may take to end once signalled: its grace of a few
// seconds, on a loaded machine.
constexpr int EndSeconds = 60;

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
    for (const int signal : {SIGTERM, SIGINT}) {
        ProgramRun run({}, UserFolderEnv(home), {}, ProgramRun::Output::StalledPipe);
        ASSERT_TRUE(run.WaitForUserFileText("output.txt", "Stall: writing")) << run.UserFile("output.txt");
        run.Signal(signal);
        EXPECT_EQ(run.Wait(EndSeconds), 128 + signal) << signal;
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
    EXPECT_EQ(run.Wait(EndSeconds), 0) << run.Stderr();
    const std::string log = run.UserFile("output.txt");
    EXPECT_NE(log.find("script stopped: the program is ending"), std::string::npos) << log;
    EXPECT_NE(log.find("Cv shutting down."), std::string::npos) << log;
}
