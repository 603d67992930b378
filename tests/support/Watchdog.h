#pragma once

// Ends a test program whose current test has run for longer than a time
// limit on the clock, naming the test, so that a deadlock fails with a
// message instead of hanging until the runner's timeout. Including this
// header installs one watchdog for every test of the program; StepDeadline
// bounds the processor time of a single step, which catches an endless loop
// sooner.

#include "StepDeadline.h"

class TestWatchdog : public testing::EmptyTestEventListener {
public:
    // Far above what any test takes under a sanitizer on a busy machine,
    // and well below the runner's timeout of 300 s.
    static constexpr unsigned kLimitSeconds = 240;

    TestWatchdog() { TestAlarm::InstallHandler(SIGALRM, &TestAlarm::OnAlarm); }

    void OnTestStart(const testing::TestInfo&) override {
        char text[256];
        std::snprintf(text, sizeof(text),
                      " is still running after %u s: it waits for something that never comes (a "
                      "deadlock?). Ending the test program.",
                      kLimitSeconds);
        TestAlarm::SetNote(TestAlarm::alarmNote, text);
        alarm(kLimitSeconds);
    }
    void OnTestEnd(const testing::TestInfo&) override { alarm(0); }
};

inline const bool testWatchdogInstalled = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new TestWatchdog);
    return true;
}();
