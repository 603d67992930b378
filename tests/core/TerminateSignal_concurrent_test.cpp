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
#include <ctime>
#include <filesystem>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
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

// Spins until the calling thread has used that much processor time.
void SpinFor(std::chrono::nanoseconds time) {
    const auto used = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    };
    const auto end = used() + time;
    volatile unsigned long n = 0;
    while (used() < end)
        n = n + 1;
}

// Keeps the process, and the threads it starts from now on, on the
// processor it runs on.
void StayOnOneProcessor() {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);
}

// A process that spins on the same processor until the caller ends, which
// kills it.
void SpinBesideUntilTheEnd() {
    if (::fork() != 0)
        return;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    SpinForever();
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
    // What the main thread does once the signal came, never looking at it.
    enum class Stays { Busy, Blocked, WaitingForABusyWorker };
    struct Case {
        const char* what;
        int signal;
        TerminateSignal::Grace grace;
        Stays stays;
        const char* note;
    };
    const Case cases[] = {
        {"busy: its processor time runs out",
         SIGTERM,
         {milliseconds(100), minutes(10)},
         Stays::Busy,
         "Terminated"},
        {"blocked: the time it waits runs out",
         SIGINT,
         {minutes(10), milliseconds(100)},
         Stays::Blocked,
         "Interrupt"},
        {"hung up and blocked", SIGHUP, {minutes(10), milliseconds(100)}, Stays::Blocked, "Hangup"},
        {"waiting for a worker whose processor time runs out",
         SIGTERM,
         {milliseconds(100), minutes(10)},
         Stays::WaitingForABusyWorker,
         "Terminated"},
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
                                           if (c.stays == Stays::Busy)
                                               SpinForever();
                                           if (c.stays == Stays::WaitingForABusyWorker)
                                               std::thread(SpinForever).join();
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

TEST(TerminateSignal, AMainThreadWaitingForAWorkerThatWaitsForAProcessorIsNotBlocked) {
    ForkedDeathTests();
    // On one processor shared with a process that spins, the worker runs
    // about half the time and waits for the processor the other half, while
    // the main thread waits for it to end: the program is working towards
    // its end, however long that takes on the clock, as on a loaded machine.
    EXPECT_EXIT(
        {
            const StepDeadline deadline("the worker's end");
            StayOnOneProcessor();
            SpinBesideUntilTheEnd();
            TerminateSignal::Catch({minutes(10), milliseconds(100)});
            std::thread worker(SpinFor, milliseconds(300));
            ::raise(SIGTERM);
            worker.join();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(TerminateSignal, AFinishedMainThreadIsLeftToExit) {
    ForkedDeathTests();
    // Once the clean shutdown is done, what is left of the exit (static
    // destructors, the leak check) may take longer than the grace: the
    // watchdog, woken by the signal, stands down rather than ending it.
    EXPECT_EXIT(
        {
            // Six times the grace: a watchdog that did not stand down would
            // have ended the child with the signal's status by then. The
            // thread count can't tell the watchdog's end, as sanitizers start
            // threads of their own in the child.
            TerminateSignal::Catch({milliseconds(50), milliseconds(50)});
            TerminateSignal::Finished();
            ::raise(SIGTERM);
            std::this_thread::sleep_for(milliseconds(300));
            std::_Exit(7);
        },
        ::testing::ExitedWithCode(7), "");
}
