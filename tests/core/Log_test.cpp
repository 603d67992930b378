/*
 * Checks the log from the call to its three outlets: the file, the listeners and standard error.
 * Log::GetLog() is one object shared by the tests, so a test that changes the fatal handler or the
 * size limit puts it back, and the fixture resets the file level. Tests of the file point the log
 * at a name of their own, log some lines and read the file back. Where a fatal error must really
 * end the process, a googletest death test lets a child process do it.
 */
#include "core/Log.h"

#include "core/FileSystem.h"
#include "core/LogFileLimit.h"

#include "../support/DiskFull.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace {

// Thrown by the handlers that tests install, so that a fatal error comes back to the test as an
// exception instead of ending the process.
struct FatalCalled : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class LogTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel runs of the same test apart, the test name keeps tests
        // within one run apart.
        m_name = "log-test-" + std::to_string(::getpid()) + "-" +
                 testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
        Log::GetLog().fileLevel = Log::Severity::Debug;
    }
    void TearDown() override {
        // Reset here too, since a test may have raised the level and the log lives on after it.
        Log::GetLog().fileLevel = Log::Severity::Debug;
        FileSystem::userFiles.RemoveFile(m_name);
    }
    // Opens the file anew on each call, so it shows just what has reached the file so far. A
    // missing file gives empty text.
    std::string LogText() {
        std::ifstream in(FileSystem::JoinPath(FileSystem::GetUserDir(), m_name));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The log file, in the user folder, named for the test so that tests
    // running at the same time keep apart.
    std::string m_name;
};

} // namespace

TEST_F(LogTest, WritesPaddedTrimmedLinesUpToTheFileLevel) {
    ASSERT_TRUE(Log::GetLog().SetLogFile(m_name));
    Log::Info("hello {}", 42);
    Log::Warning("trailing \t\r\n");
    Log::InfoPrintf("printf %s %d\n", "style", 7);
    Log::Verbose("not in the file");
    // A vertical tab at the end is kept, unlike the space, tab, carriage return and newline
    // trimmed from the warning above.
    Log::GetLog().Write(Log::Severity::Debug, std::string("keeps vertical tab\v"));
    // The level is looked at for each line: the Verbose line before this is dropped, the one after
    // it is written.
    Log::GetLog().fileLevel = Log::Severity::Verbose;
    Log::Verbose("now in the file");

    const std::string text = LogText();
    // Matches the time stamp with six decimals and captures the rest of the line. A line with a
    // malformed stamp would not match, and so would be absent from bodies.
    const std::regex line(R"(\[\d\d:\d\d:\d\d\.\d{6}\] ([^\n]*)\n)");
    std::vector<std::string> bodies;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
        bodies.push_back((*it)[1]);
    // The level name is padded to ten columns: "Info:" gets five spaces and "Warning:" two, so the
    // messages line up.
    const std::vector<std::string> expected = {
        "Info:     hello 42",        "Warning:  trailing",
        "Info:     printf style 7",  "Debug:    keeps vertical tab\v",
        "Verbose:  now in the file",
    };
    EXPECT_EQ(bodies, expected);
}

// The log file lies in the user folder, which mods read: it names that
// folder's files as "user://...", never by their host path; a path that only
// begins like the folder's stays as it is. Listeners see the line unchanged.
TEST_F(LogTest, TheFileNamesUserFolderFilesByTheirScheme) {
    ASSERT_TRUE(Log::GetLog().SetLogFile(m_name));
    const std::string root = FileSystem::userFiles.GetRoot();
    std::vector<std::string> seen;
    ScopedConnection connection{sigc::connection(Log::GetLog().listeners.connect(
        [&](Time::DateTime, Log::Severity, std::string_view message) { seen.emplace_back(message); }))};
    const std::pair<std::string, std::string> cases[] = {
        {"source: " + root + "/mods/x", "source: user://mods/x"},
        {"'" + root + "/savefiles/a' and '" + root + "/b'", "'user://savefiles/a' and 'user://b'"},
        {"the folder " + root, "the folder user://"},
        {root + "-other/file", root + "-other/file"},
    };
    for (const auto& [message, written] : cases)
        Log::Info("{}", message);
    const std::string text = LogText();
    for (const auto& [message, written] : cases)
        EXPECT_NE(text.find("Info:     " + written + "\n"), std::string::npos) << written;
    // Stops the test here if a message was lost, before seen[0] is read.
    ASSERT_EQ(seen.size(), std::size(cases));
    EXPECT_EQ(seen[0], cases[0].first);
}

TEST_F(LogTest, ListenersSeeEveryLevelAndOddLevelsDoNotThrow) {
    std::vector<std::pair<Log::Severity, std::string>> seen;
    ScopedConnection connection{sigc::connection(
        Log::GetLog().listeners.connect([&](Time::DateTime, Log::Severity level, std::string_view message) {
            seen.emplace_back(level, std::string(message));
        }))};
    Log::Verbose("quiet");
    EXPECT_NO_THROW(Log::GetLog().Write(Log::Severity(7), "beyond verbose"));
    // Trimming comes before delivery and does not suppress the line: a message of blanks still
    // reaches the listeners, as empty text.
    EXPECT_NO_THROW(Log::GetLog().Write(Log::Severity(1), "   \n"));
    // Cuts the listener off early, so the next line must not be counted among the three.
    connection.Disconnect();
    Log::Info("after disconnect");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], std::make_pair(Log::Severity::Verbose, std::string("quiet")));
    EXPECT_EQ(seen[1].second, "beyond verbose");
    EXPECT_EQ(seen[2].second, "");
    // A level beyond Verbose takes the name of Verbose.
    EXPECT_EQ(Log::SeverityName(Log::Severity(7)), "Verbose:");
    EXPECT_EQ(Log::SeverityName(Log::Severity::Fatal), "Fatal:");
}

TEST_F(LogTest, FatalWritesTheLineThenEndsThroughTheHandler) {
    ASSERT_TRUE(Log::GetLog().SetLogFile(m_name));
    // The handler throws, so control never returns into Fatal. That the lines are in the file
    // afterwards shows that they are written before the handler is called.
    Log::SetFatalHandler([](const std::string& message) { throw FatalCalled(message); });
    EXPECT_THROW(Log::Fatal("cannot go on: {}", "reason"), FatalCalled);
    EXPECT_THROW(Log::FatalPrintf("Failed to parse system path %s\n", "1,2"), FatalCalled);
    // The handler is shared by the whole process; left in place, it would also catch fatal errors
    // of later tests.
    Log::SetFatalHandler(nullptr);
    const std::string text = LogText();
    EXPECT_NE(text.find("Fatal:    cannot go on: reason\n"), std::string::npos);
    EXPECT_NE(text.find("Fatal:    Failed to parse system path 1,2\n"), std::string::npos);
}

TEST_F(LogTest, AFatalErrorEndsTheProcessWithStatusOne) {
    EXPECT_EXIT(Log::Fatal("the end"), testing::ExitedWithCode(1), "the end");
}

// Other threads still run when a fatal error ends the process: the static
// objects they use are not destroyed under them, and the log keeps the line.
TEST_F(LogTest, AFatalErrorLeavesStaticObjectsAloneAndKeepsTheLog) {
    ASSERT_TRUE(Log::GetLog().SetLogFile(m_name));
    // The statement runs in a child process. Noisy is a static object there, so its destructor
    // would print "destroyed" if the child ended through the normal exit path.
    EXPECT_EXIT(
        {
            static struct Noisy {
                ~Noisy() { std::fputs("destroyed", stderr); }
            } noisy;
            (void)noisy;
            Log::Info("buffered before the end");
            Log::Fatal("the end");
        },
        testing::ExitedWithCode(1),
        testing::AllOf(testing::HasSubstr("the end"), testing::Not(testing::HasSubstr("destroyed"))));
    // These lines come from the child, which must have flushed them itself, as no static
    // destructor ran to do it.
    const std::string text = LogText();
    EXPECT_NE(text.find("buffered before the end"), std::string::npos);
    EXPECT_NE(text.find("Fatal:    the end"), std::string::npos);
}

// Exit handlers may raise a fatal error of their own, with the log perhaps
// gone: they do not run.
TEST_F(LogTest, AFatalErrorWhileEndingAfterOneEndsAtOnce) {
    // A fresh process, where the exit handler is older than the log's tables.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // If exit handlers ran, the one registered here would put "second" on standard error.
    // Googletest restores its flags after each test, so the death test style set above lasts for
    // this test alone.
    EXPECT_EXIT(
        {
            std::atexit([] { Log::Fatal("second"); });
            Log::Fatal("first");
        },
        testing::ExitedWithCode(1),
        testing::AllOf(testing::HasSubstr("first"), testing::Not(testing::HasSubstr("second")),
                       testing::Not(testing::HasSubstr("Sanitizer"))));
}

TEST_F(LogTest, UnopenableLogFileKeepsThePreviousOne) {
    ASSERT_TRUE(Log::GetLog().SetLogFile(m_name));
    EXPECT_FALSE(Log::GetLog().SetLogFile("no/such/folder/output.txt"));
    EXPECT_FALSE(Log::GetLog().SetLogFile("../outside-the-user-folder.txt"));
    Log::Info("still here");
    const std::string text = LogText();
    // The failure is itself logged, and it lands in the file that was open before.
    EXPECT_NE(text.find("Couldn't open log file no/such/folder/output.txt for writing"), std::string::npos);
    EXPECT_NE(text.find("still here"), std::string::npos);
}

TEST_F(LogTest, AFullDiskEndsTheFileAfterItsLastWholeLineAndSaysSoOnce) {
    ASSERT_TRUE(Log::GetLog().SetLogFile(m_name));
    // Longer than the notice, which the captured standard error (a file too)
    // must hold under the same limit.
    for (int n = 0; n < 20; ++n)
        Log::Info("line {} that fits", n);
    const std::string before = LogText();
    // Declared outside the block, so that the comparisons run after the limit has been lifted.
    std::string errors;
    {
        // The disk fills twenty bytes into the next line.
        const DiskFull disk(before.size() + 20);
        testing::internal::CaptureStderr();
        Log::Info("a line much longer than the twenty bytes that are left on the disk");
        // This line fails as well, but must not bring a second notice.
        Log::Info("and one more");
        errors = testing::internal::GetCapturedStderr();
    }

    // No piece of the cut line remains, although twenty bytes of it would have fitted.
    EXPECT_EQ(LogText(), before);
    // The notice names the resolved path, so symbolic links in the user folder's path are resolved
    // here too.
    const std::string path =
        std::filesystem::canonical(FileSystem::JoinPath(FileSystem::GetUserDir(), m_name)).string();
    const std::string notice =
        "Warning: the log file " + path + " could not be written (File too large): it ends here\n";
    EXPECT_EQ(errors, notice);
}

TEST_F(LogTest, PastItsLimitTheFileCountsLinesAndSaysSoOnce) {
    ASSERT_TRUE(Log::GetLog().SetLogFile(m_name));
    // SetFileLimit returns the limit it replaces, which is put back below.
    const size_t limit = Log::SetFileLimit(1000);
    // 63 bytes a line with its stamp: 15 fit, the other 25 are counted.
    testing::internal::CaptureStderr();
    // The two-digit number keeps the lines equally long: 15 of them take 945 bytes, and a
    // sixteenth would make 1008.
    for (int n = 0; n < 40; ++n)
        Log::Info("line {:02} of a mod that prints a lot", n);
    const std::string errors = testing::internal::GetCapturedStderr();
    Log::SetFatalHandler([](const std::string& message) { throw FatalCalled(message); });
    // A fatal line is written even past the limit, and the count of dropped lines goes in just
    // before it.
    EXPECT_THROW(Log::Fatal("the end"), FatalCalled);
    Log::SetFatalHandler(nullptr);
    Log::SetFileLimit(limit);

    const std::string notice = "the log file has reached its limit of 1000 bytes: further lines are counted, "
                               "not written";
    // Standard error was captured before the fatal call, so it holds the notice once and nothing
    // else.
    EXPECT_EQ(errors, "Warning: " + notice + "\n");
    const std::string text = LogText();
    const std::regex line(R"(\[\d\d:\d\d:\d\d\.\d{6}\] ([^\n]*)\n)");
    std::vector<std::string> bodies;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
        bodies.push_back((*it)[1]);
    std::vector<std::string> expected;
    for (int n = 0; n < 15; ++n)
        expected.push_back(fmt::format("Info:     line {:02} of a mod that prints a lot", n));
    // These three closing lines take the file beyond its 1000 bytes: after 945 bytes, the notice
    // alone no longer fits.
    expected.push_back("Warning:  " + notice);
    expected.push_back("Info:     25 lines past the log file's limit were not written");
    expected.push_back("Fatal:    the end");
    EXPECT_EQ(bodies, expected);
}
