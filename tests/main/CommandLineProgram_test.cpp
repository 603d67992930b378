// Runs the built program with each kind of command line and checks the exit
// status and where each message appears. None of them shows the main menu.

#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

// The help mode's text, its columns lined up, and what options are.
const char* const UsageText =
    "usage: corvane [mode] [options...]\n"
    "available modes:\n"
    "    -game        [-g]      game (default)\n"
    "    -galaxydump  [-gd]     galaxy dumper\n"
    "    -startat     [-sa]     skip main menu and start at Mars\n"
    "    -startat=sp  [-sa=sp]  skip main menu and start at systempath x,y,z,si,bi\n"
    "    -version     [-v]      show version\n"
    "    -help        [-h,-?]   this help\n"
    "options are settings written Key=value, each overriding config.ini for this run, as in:\n"
    "    corvane -game ScrWidth=1280 ScrHeight=720\n";

struct Case {
    std::vector<std::string> args;
    int status;
    std::string out; // text standard output must contain ("" : must be empty)
    std::string err; // text standard error must contain ("" : must be empty)
};

} // namespace

TEST(CommandLineProgram, ModesThatStartNothing) {
    const Case cases[] = {
        {{"-help"}, 0, UsageText, ""},
        {{"-h"}, 0, UsageText, ""},
        {{"-?"}, 0, UsageText, ""},
        {{"/h"}, 0, UsageText, ""},
        {{"-version"}, 0, "corvane ", ""},
        {{"-v"}, 0, "SDL Version (dynamic) ", ""},
        // Unrecognised modes are failures: the message on the error stream,
        // then the usage.
        {{"Key"}, 1, UsageText, "corvane: unknown mode Key\n"},
        {{"-frobnicate"}, 1, UsageText, "corvane: unknown mode -frobnicate\n"},
        {{"-usage"}, 1, UsageText, "corvane: unknown mode -usage\n"},
        // Bad arguments end before anything starts, with status 1.
        {{"-g", "a="}, 1, "", "malformed option: a=\n"},
        {{"-g", "=b"}, 1, "", "malformed option: =b\n"},
        {{"a=", "k=v"}, 1, "", "malformed option: a=\n"},
        {{"-gd"}, 1, "", "corvane: galaxy dump requires a filename\n"},
        {{"-gd", "f", "10001"}, 1, "", "corvane: invalid radius: 10001\n"},
        {{"-gd", "f", "3", "2,1"}, 1, "", "corvane: invalid center: 2,1\n"},
        // An unparsable start path is fatal; without a display the fatal box
        // text goes to the error stream.
        {{"-sa=x"}, 1, "", "Failed to parse system path x"},
    };
    for (const Case& c : cases) {
        const std::string label = ::testing::PrintToString(c.args);
        ProgramRun run(c.args);
        EXPECT_EQ(run.WaitBefore(FirstMenuFrame), c.status) << label << "\n" << run.Stderr();
        const std::string out = run.Stdout(), err = run.Stderr();
        if (c.out.empty())
            EXPECT_EQ(out, "") << label;
        else
            EXPECT_NE(out.find(c.out), std::string::npos) << label << " stdout: " << out;
        if (c.err.empty())
            EXPECT_EQ(err, "") << label;
        else
            EXPECT_NE(err.find(c.err), std::string::npos) << label << " stderr: " << err;
    }
}

TEST(CommandLineProgram, VersionShowsTheLibraryReportAndStartsNothing) {
    ProgramRun run({"-version"});
    ASSERT_EQ(run.WaitBefore(FirstMenuFrame), 0);
    const std::string out = run.Stdout();
    // The first line is the version read from the repository at build time:
    // the commit's date and short hash.
    EXPECT_TRUE(std::regex_search(out, std::regex("^corvane [0-9]{8} \\([0-9a-f]{7,}\\)\n"))) << out;
    for (const char* line : {"SDL_image Version (dynamic): ", "Assimp Version: ", "GLEW dynamic version: "})
        EXPECT_NE(out.find(line), std::string::npos) << line;
    // Nothing was started: no log file.
    EXPECT_EQ(run.UserFile("output.txt"), "");
}

TEST(CommandLineProgram, DumpToAnUnopenableFileShutsDownInOrder) {
    ProgramRun run({"-gd", "/nonexistent-folder/dump.txt", "0"});
    EXPECT_EQ(run.WaitBefore(FirstMenuFrame), 1);
    EXPECT_NE(run.Stderr().find(
                  "corvane: could not open \"/nonexistent-folder/dump.txt\" for writing: No such file "
                  "or directory\n"),
              std::string::npos)
        << run.Stderr();
    EXPECT_EQ(run.Stdout(), "");
    const std::string log = run.UserFile("output.txt");
    EXPECT_NE(log.find("Engine startup took"), std::string::npos);
    EXPECT_NE(log.find("Cv shutting down."), std::string::npos) << log;
}

TEST(CommandLineProgram, FatalErrorIsPrintedOnceUnderItsLabel) {
    // With a display the program tries its message box; where that box
    // cannot be shown (no fonts on the test display) the text must still
    // reach standard error only once.
    ProgramRun run({"-startat=1,x,3"}, {{"CORVANE_HEADLESS", std::nullopt}});
    EXPECT_EQ(run.WaitBefore(FirstMenuFrame), 1);
    const std::string err = run.Stderr();
    EXPECT_EQ(err, "Fatal: Failed to parse system path 1,x,3\n");
}

TEST(CommandLineProgram, UserFolderThatCannotBeMadeIsExplained) {
    // "/dev/null" is no folder: the user folder below it cannot be made.
    const ProgramRun::EnvChanges env = {{"XDG_DATA_HOME", "/dev/null"}};
    const std::string why = "Fatal: Couldn't create user game folder '/dev/null/Corvane': Not a directory\n";
    const Case cases[] = {
        // Help and version need no user folder.
        {{"-help"}, 0, UsageText, ""},
        {{"-version"}, 0, "corvane ", ""},
        {{"-gd", "-", "0"}, 1, "", why},
        {{}, 1, "", why},
    };
    for (const Case& c : cases) {
        const std::string label = ::testing::PrintToString(c.args);
        ProgramRun run(c.args, env);
        EXPECT_EQ(run.WaitBefore(FirstMenuFrame), c.status) << label << "\n" << run.Stderr();
        EXPECT_NE(run.Stdout().find(c.out), std::string::npos) << label << " stdout: " << run.Stdout();
        EXPECT_EQ(run.Stderr(), c.err) << label;
    }
}

TEST(CommandLineProgram, MissingDataFolderIsSaidPlainly) {
    // Started in the run's own temporary folder, which has no "data".
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"-gd", "-", "0"}}) {
        ProgramRun run(args, {}, "{dir}");
        EXPECT_EQ(run.WaitBefore(FirstMenuFrame), 1) << run.Stderr();
        EXPECT_EQ(run.Stderr(), "Fatal: The data folder is missing: looked for it at '" + run.Dir() +
                                    "/data' (the folder the program was started from)\n");
        EXPECT_EQ(run.Stdout(), "");
    }
}
