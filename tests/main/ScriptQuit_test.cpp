// A script's Engine.Quit ends the program after the frame, in the normal
// shutdown order.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

TEST(ScriptQuit, QuitFromTheMainMenuEndsTheProgram) {
    char homeTemplate[] = "/tmp/corvane-quit-XXXXXX";
    ASSERT_NE(::mkdtemp(homeTemplate), nullptr);
    const std::filesystem::path home = homeTemplate;
    // A mod whose module quits as soon as the main menu is entered.
    const std::filesystem::path modules = home / "Corvane/mods/quitter/modules";
    std::filesystem::create_directories(modules);
    std::ofstream(modules / "quit.lua") << "local Engine = require 'Engine'\n"
                                           "require('Event').Register('onEnterMainMenu', Engine.Quit)\n";
    {
        ProgramRun run({}, {{"XDG_DATA_HOME", home.string()}, {"ASAN_OPTIONS", "detect_leaks=0"}});
        EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    }
    const std::string log = ProgramRun::ReadFile((home / "Corvane/output.txt").string());
    const size_t loaded = log.find("Corvane loading took");
    const size_t shutdown = log.find("Cv shutting down.");
    EXPECT_NE(loaded, std::string::npos) << log;
    EXPECT_NE(shutdown, std::string::npos) << log;
    EXPECT_LT(loaded, shutdown);
    std::filesystem::remove_all(home);
}
