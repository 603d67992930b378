// A script's Engine.Quit ends the program after the frame, in the normal
// shutdown order.

#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <string>

TEST(ScriptQuit, QuitFromTheMainMenuEndsTheProgram) {
    // A mod whose module quits as soon as the main menu is entered.
    const TestUserFolder home("quitter", "local Engine = require 'Engine'\n"
                                         "require('Event').Register('onEnterMainMenu', Engine.Quit)\n");
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run({}, UserFolderEnv(home));
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    const std::string log = run.UserFile("output.txt");
    const size_t loaded = log.find("Corvane loading took");
    const size_t shutdown = log.find("Cv shutting down.");
    EXPECT_NE(loaded, std::string::npos) << log;
    EXPECT_NE(shutdown, std::string::npos) << log;
    EXPECT_LT(loaded, shutdown);
}
