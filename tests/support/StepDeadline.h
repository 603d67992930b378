#pragma once

// Ends a test program, with a message naming the step, when one step of a
// test runs for longer than a few seconds: a fault that turns the step into
// an endless loop (a mixer spinning on a stream that never ends) then fails
// at once instead of hanging until the runner's timeout. It is an alarm
// signal rather than a thread: a death test's fork copies no watcher, and the
// child of a fork never inherits the alarm. Alarms belong to the process, so
// only the main thread sets one. Watchdog.h bounds whole tests the same way.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace TestAlarm {

// What the alarm writes, prepared beforehand: a signal handler may only
// write what is ready.
inline char message[512];
inline volatile size_t messageLength = 0;

inline void OnAlarm(int) {
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, message, messageLength);
    _exit(1);
}

inline void InstallHandler() {
    struct sigaction action = {};
    action.sa_handler = &OnAlarm;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGALRM, &action, nullptr);
}

// Sets the message for the next alarm: "[  FAILED  ] Suite.Test<text>".
inline void SetMessage(const char* text) {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const int length = std::snprintf(message, sizeof(message), "[  FAILED  ] %s.%s%s\n",
                                     test ? test->test_suite_name() : "", test ? test->name() : "", text);
    messageLength = length < 0 ? 0 : std::min<size_t>(size_t(length), sizeof(message) - 1);
}

} // namespace TestAlarm

// Bounds the step in its scope, then restores any limit set before it.
class StepDeadline {
public:
    // Far above what one step takes under a sanitizer on a busy machine.
    static constexpr unsigned kLimitSeconds = 10;

    // A step bounded by processor time of its own may be given longer: a
    // loaded machine hands that out slowly.
    explicit StepDeadline(const char* what, unsigned seconds = kLimitSeconds) : m_outerLeft(alarm(0)) {
        std::memcpy(m_outerMessage, TestAlarm::message, sizeof(m_outerMessage));
        m_outerLength = TestAlarm::messageLength;
        TestAlarm::InstallHandler();
        char text[256];
        std::snprintf(text, sizeof(text), ": %s did not finish within %u s. Ending the test program.", what,
                      seconds);
        TestAlarm::SetMessage(text);
        alarm(seconds);
    }
    ~StepDeadline() {
        alarm(0);
        std::memcpy(TestAlarm::message, m_outerMessage, sizeof(m_outerMessage));
        TestAlarm::messageLength = m_outerLength;
        if (m_outerLeft)
            alarm(m_outerLeft);
    }
    StepDeadline(const StepDeadline&) = delete;
    StepDeadline& operator=(const StepDeadline&) = delete;

private:
    unsigned m_outerLeft;
    char m_outerMessage[sizeof(TestAlarm::message)];
    size_t m_outerLength;
};
