// A mod's ship definition with a negative amount stops the program, before
// the main menu shows, with a message that names the file and the key.

#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

TEST(BrokenShip, ANegativeAmountStopsTheProgramNamingTheFileAndKey) {
    const TestUserFolder home("negativeship");
    ASSERT_FALSE(home.Path().empty());
    const std::filesystem::path mod = home.Path() / "Corvane/mods/negativeship";
    std::filesystem::create_directories(mod / "ships");
    std::ofstream(mod / "ships/hauler.json") << R"({"model": "courier", "price": 1000, "cargo": -40})";
    ProgramRun run({}, UserFolderEnv(home));
    EXPECT_EQ(run.WaitBefore(FirstMenuFrame), 1) << run.Stderr();
    for (const std::string& text :
         {std::string("Ship def 'ships/hauler.json': \"cargo\" must not be negative"),
          "the ship definition '" + mod.string() + "/ships/hauler.json' is refused",
          std::string("Error while loading Ship data (check stdout/output.txt).")})
        EXPECT_NE(run.Stderr().find(text), std::string::npos) << run.Stderr();
}
