// A terminate signal ends the process whatever its main thread does: in
// order when the program sees it, else by the watchdog, which leaves no
// temporary file of an unfinished write behind.

#include "core/FileSystem.h"
#include "core/TerminateSignal.h"

#include "../support/StepDeadline.h"
#include "../support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace {

using std::chrono::milliseconds;
using std::chrono::minutes;

[[noreturn]] void SpinForever() {
    volatile unsigned long n = 0;
    for (;;)
        n = n + 1;
}

[[noreturn]] void BlockForever() {
    for (;;)
        ::pause();
}

// The child of a fork, so that it writes where the test looks afterwards.
void ForkedDeathTests() {
    GTEST_FLAG_SET(death_test_style, "fast");
}

} // namespace

TEST(TerminateSignal, TheProgramSeesTheSignalAndEndsInOrder) {
    ForkedDeathTests();
    // A main thread that ends in time: the signal is only recorded, a
    // closed terminal's hang-up as the others.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        EXPECT_EXIT(
            {
                TerminateSignal::Catch({minutes(10), minutes(10)});
                const bool before = TerminateSignal::Requested().load();
                ::raise(signal);
                std::_Exit(before ? 1 : TerminateSignal::Received());
            },
            ::testing::ExitedWithCode(signal), "");
    }
}

TEST(TerminateSignal, AHangUpIgnoredAtTheStartStaysIgnored) {
    ForkedDeathTests();
    // As under nohup: the program was asked to outlive its terminal.
    EXPECT_EXIT(
        {
            std::signal(SIGHUP, SIG_IGN);
            TerminateSignal::Catch({minutes(10), minutes(10)});
            ::raise(SIGHUP);
            std::_Exit(TerminateSignal::Requested().load() ? 1 : 3);
        },
        ::testing::ExitedWithCode(3), "");
}

TEST(TerminateSignal, WatchdogEndsAMainThreadThatNeverLooks) {
    ForkedDeathTests();
    struct Case {
        const char* what;
        int signal;
        TerminateSignal::Grace grace;
        bool busy;
        const char* note;
    };
    const Case cases[] = {
        {"busy: its processor time runs out", SIGTERM, {milliseconds(100), minutes(10)}, true, "Terminated"},
        {"blocked: the time it waits runs out", SIGINT, {minutes(10), milliseconds(100)}, false, "Interrupt"},
        {"hung up and blocked", SIGHUP, {minutes(10), milliseconds(100)}, false, "Hangup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        folder.Write("settings.ini", "old settings");
        FileSystem::FileSourceFS source(folder.Path().string(), true);
        // The signal comes while the settings are being replaced.
        EXPECT_EXIT(
            {
                // A watchdog that never comes fails the test instead of hanging it.
                const StepDeadline deadline("the watchdog's end");
                TerminateSignal::Catch(c.grace);
                source.WriteFileAtomic("settings.ini",
                                       [&c](const FileSystem::FileSourceFS::ChunkWriter& write) {
                                           write("half of the new ");
                                           ::raise(c.signal);
                                           if (c.busy)
                                               SpinForever();
                                           BlockForever();
                                           return true;
                                       });
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(128 + c.signal),
            std::string("corvane: ") + c.note + ", and the program did not end in time: ended now");
        EXPECT_EQ(folder.Read("settings.ini"), "old settings");
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
            files += entry.is_regular_file() ? 1 : 0;
        EXPECT_EQ(files, 1) << "a temporary file was left behind";
    }
}

TEST(TerminateSignal, AFinishedMainThreadIsLeftToExit) {
    ForkedDeathTests();
    // Once the clean shutdown is done, what is left of the exit (static
    // destructors, the leak check) may take longer than the grace.
    EXPECT_EXIT(
        {
            TerminateSignal::Catch({milliseconds(50), milliseconds(50)});
            TerminateSignal::Finished();
            ::raise(SIGTERM);
            ::usleep(300'000);
            std::_Exit(7);
        },
        ::testing::ExitedWithCode(7), "");
}
