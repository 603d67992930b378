// On a full disk the program keeps each user file whole: the log ends after
// its last whole line and says so once, the window layout keeps its old
// contents, and no temporary file is left behind.

#include "ProgramRun.h"
#include "ProgramWindow.h"

#include "../support/DiskFull.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

TEST(FullDisk, UserFilesStayWhole) {
    // The mod ends the program at the main menu: the log, which the test
    // would otherwise wait on, stops early.
    const TestUserFolder home("quitter", "local Engine = require 'Engine'\n"
                                         "require('Event').Register('onEnterMainMenu', Engine.Quit)\n");
    ASSERT_FALSE(home.Path().empty());
    // A layout that just fits; with the entry of ImGui's own fallback window
    // (56 bytes) it no longer does.
    std::string layout;
    for (int n = 10; n < 52; ++n)
        layout += "[Window][Old " + std::to_string(n) + "]\nPos=1,2\nSize=3,4\nCollapsed=0\n\n";
    ASSERT_GT(layout.size() + 56, 2000u);
    ASSERT_LT(layout.size(), 2000u);
    std::ofstream(home.Path() / "Corvane/imgui.ini") << layout;
    std::optional<ProgramRun> run;
    {
        // Files can't grow past 2000 bytes: the log is longer, and the
        // notice still fits on standard error (a file too).
        const DiskFull disk(2000);
        run.emplace(std::vector<std::string>{}, UserFolderEnv(home));
    }
    EXPECT_EQ(run->Wait(), 0) << run->Stderr();

    const std::string log = run->UserFile("output.txt");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), '\n') << log;
    const std::string notice = "Warning: the log file " +
                               std::filesystem::canonical(run->UserDir() + "/output.txt").string() +
                               " could not be written (File too large): it ends here\n";
    const std::string errors = run->Stderr();
    const size_t first = errors.find(notice);
    EXPECT_NE(first, std::string::npos) << errors;
    EXPECT_EQ(errors.find(notice, first + 1), std::string::npos) << errors;

    EXPECT_EQ(run->UserFile("imgui.ini"), layout);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(run->UserDir()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}
