// A station definition the program can't use stops it, before the main menu
// shows, with a message that names the file and what is wrong with it.

#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

TEST(BrokenStation, StopsTheProgramNamingTheFileAndTheReason) {
    const TestUserFolder home("badstation");
    ASSERT_FALSE(home.Path().empty());
    const std::filesystem::path stations = home.Path() / "Corvane/mods/badstation/stations";
    std::filesystem::create_directories(stations);
    std::ofstream(stations / "broken.json") << R"({"model": "no_such_model", "type": "orbital"})";
    ProgramRun run({}, UserFolderEnv(home));
    EXPECT_EQ(run.WaitBefore(FirstMenuFrame), 1) << run.Stderr();
    const std::string message =
        "Error while loading Space Station data (check stdout/output.txt): couldn't initialize station type "
        "'stations/broken.json' because the corresponding model ('no_such_model') could not be found.";
    EXPECT_NE(run.Stderr().find(message), std::string::npos) << run.Stderr();
    EXPECT_NE(run.UserFile("output.txt").find(message), std::string::npos) << run.UserFile("output.txt");
}

// A station model without pads has no bay to put a ship in, a new game's
// player's included.
TEST(BrokenStation, AModelWithoutPadsStopsTheProgramNamingTheFile) {
    const TestUserFolder home("nopads");
    ASSERT_FALSE(home.Path().empty());
    const std::filesystem::path stations = home.Path() / "Corvane/mods/nopads/stations";
    std::filesystem::create_directories(stations);
    std::ofstream(stations / "nopads.json") << R"({"model": "courier", "type": "orbital"})";
    ProgramRun run({}, UserFolderEnv(home));
    EXPECT_EQ(run.WaitBefore(FirstMenuFrame), 1) << run.Stderr();
    const std::string message =
        "Error while loading Space Station data (check stdout/output.txt): couldn't parse station def "
        "'stations/nopads.json': its model 'courier' has no docking bay (no loc_ tags)";
    EXPECT_NE(run.Stderr().find(message), std::string::npos) << run.Stderr();
}
