// Without a display the program runs on SDL's offscreen driver, in a window
// nobody sees: it says so on standard error and in its log, and still shows
// its main menu and ends normally. A run that asks for that driver is told
// nothing.

#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

TEST(NoDisplay, SaysTheWindowIsUnseen) {
    const std::string message = "No display was found: the game runs in a window nobody can see";
    struct Case {
        const char* what;
        ProgramRun::EnvChanges env;
        bool told;
    };
    const Case cases[] = {
        {"no display", {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}}, true},
        {"the offscreen driver asked for",
         {{"DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", "offscreen"}},
         false},
    };
    for (const Case& c : cases) {
        ProgramRun::EnvChanges env = WindowedRun;
        env.insert(c.env.begin(), c.env.end());
        ProgramRun run(WindowedGameArgs(), env);
        ASSERT_TRUE(run.WaitForUserFileText("output.txt", FirstMenuFrame)) << c.what << run.Report();
        run.Signal(SIGTERM);
        EXPECT_EQ(run.Wait(), 0) << c.what << run.Stderr();
        EXPECT_EQ(run.Stderr().find(message) != std::string::npos, c.told) << c.what << run.Stderr();
        EXPECT_EQ(run.UserFile("output.txt").find(message) != std::string::npos, c.told) << c.what;
        if (!c.told) {
            EXPECT_EQ(run.Stderr(), "") << c.what;
        }
    }
}
