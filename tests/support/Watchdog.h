#pragma once

// Ends a test program whose current test has run for longer than a time
// limit, naming the test, so that a deadlock fails at once with a message
// instead of hanging until the runner's timeout. Including this header
// installs one watchdog for every test of the program. It is an alarm signal
// rather than a thread: a death test's fork then copies no watcher, and the
// child of a fork never inherits the alarm.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <unistd.h>

class TestWatchdog : public testing::EmptyTestEventListener {
public:
    // Far above what any test takes under ThreadSanitizer on a busy machine,
    // and well below the runner's timeout of 300 s.
    static constexpr unsigned kLimitSeconds = 120;

    TestWatchdog() {
        struct sigaction action = {};
        action.sa_handler = &TestWatchdog::OnAlarm;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGALRM, &action, nullptr);
    }

    void OnTestStart(const testing::TestInfo& test) override {
        // Written out now: the signal handler may only write what is ready.
        const int length =
            std::snprintf(s_message, sizeof(s_message),
                          "[  FAILED  ] %s.%s is still running after %u s: it waits for "
                          "something that never comes (a deadlock?). Ending the test program.\n",
                          test.test_suite_name(), test.name(), kLimitSeconds);
        s_length = length < 0 ? 0 : std::min<size_t>(size_t(length), sizeof(s_message) - 1);
        alarm(kLimitSeconds);
    }
    void OnTestEnd(const testing::TestInfo&) override { alarm(0); }

private:
    static void OnAlarm(int) {
        [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, s_message, s_length);
        _exit(1);
    }

    static inline char s_message[512];
    static inline volatile size_t s_length = 0;
};

inline const bool testWatchdogInstalled = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new TestWatchdog);
    return true;
}();
