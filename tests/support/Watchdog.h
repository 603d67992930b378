#pragma once

// Ends a test program whose current test waits for something that never
// comes, naming the test, so that a deadlock fails with a message instead of
// hanging until the runner's timeout: once the program has gone a spell of
// the clock using less than a second of processor time (blocked), or the
// test has used far more processor time than any takes (spinning). Neither
// comes sooner on a loaded machine, which runs a test slowly but keeps it
// busy. Including this header installs one watchdog for every test of the
// program; StepDeadline bounds the processor time of a single step, which
// catches an endless loop sooner. An alarm signal rather than a thread, for
// the reasons StepDeadline gives; its handler reads only the process's
// processor time, which a signal handler may.

#include "StepDeadline.h"

#include <atomic>
#include <cstdint>
#include <ctime>

class TestWatchdog : public testing::EmptyTestEventListener {
public:
    // The spell of the clock the watchdog looks back over: far above what a
    // test waits without working.
    static constexpr unsigned kLimitSeconds = 240;
    // The processor time a test may use in all: far above what any takes
    // under a sanitizer.
    static constexpr int64_t kBusyLimitSeconds = 2 * kLimitSeconds;

    TestWatchdog() { TestAlarm::InstallHandler(SIGALRM, &OnAlarm); }

    void OnTestStart(const testing::TestInfo&) override {
        char text[256];
        std::snprintf(text, sizeof(text),
                      " used less than a second of processor time in %u s: it waits for something that "
                      "never comes (a deadlock?). Ending the test program.",
                      kLimitSeconds);
        TestAlarm::SetNote(s_blockedNote, text);
        std::snprintf(text, sizeof(text),
                      " used %lld s of processor time: it spins (an endless loop?). Ending the test "
                      "program.",
                      static_cast<long long>(kBusyLimitSeconds));
        TestAlarm::SetNote(s_busyNote, text);
        s_testStart = s_lastLook = ProcessTime();
        alarm(kLimitSeconds);
    }
    void OnTestEnd(const testing::TestInfo&) override { alarm(0); }

private:
    // The process's processor time in nanoseconds.
    static int64_t ProcessTime() {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    }

    static void OnAlarm(int) {
        const int64_t now = ProcessTime();
        if (now - s_lastLook < 1'000'000'000)
            TestAlarm::WriteAndEnd(s_blockedNote);
        if (now - s_testStart >= kBusyLimitSeconds * 1'000'000'000)
            TestAlarm::WriteAndEnd(s_busyNote);
        s_lastLook = now;
        alarm(kLimitSeconds);
    }

    static inline TestAlarm::Note s_blockedNote, s_busyNote;
    static inline std::atomic<int64_t> s_testStart{0};
    static inline std::atomic<int64_t> s_lastLook{0};
};

inline const bool testWatchdogInstalled = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new TestWatchdog);
    return true;
}();
