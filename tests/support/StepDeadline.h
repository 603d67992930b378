#pragma once

// Ends a test program, with a message naming the step, when one step of a
// test has used more than a few seconds of processor time: a fault that turns
// the step into an endless loop (a mixer spinning on a stream that never
// ends) then fails at once instead of hanging until the runner's timeout.
// Processor time of the whole process, its threads' together, rather than
// time on the clock: a loaded machine, which hands it out slowly, never ends
// a step that works, and a step that waits for its workers is not charged
// for the wait. It is a profiling timer's signal rather than a thread: a
// death test's fork copies no watcher, and the child of a fork never
// inherits the timer. The timer belongs to the process, so only the main
// thread sets one. Watchdog.h bounds whole tests on the clock (a step
// blocked for good uses no processor time).

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/time.h>
#include <unistd.h>

namespace TestAlarm {

// What a signal's handler writes as it ends the program, prepared
// beforehand: a signal handler may only write what is ready.
struct Note {
    char text[512];
    volatile size_t length = 0;
};
// The profiling timer's, for a step (Watchdog.h has its own).
inline Note stepNote;

inline void WriteAndEnd(const Note& note) {
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, note.text, note.length);
    _exit(1);
}
inline void OnStepLimit(int) {
    WriteAndEnd(stepNote);
}

inline void InstallHandler(int signal, void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

// Sets the note: "[  FAILED  ] Suite.Test<text>".
inline void SetNote(Note& note, const char* text) {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const int length = std::snprintf(note.text, sizeof(note.text), "[  FAILED  ] %s.%s%s\n",
                                     test ? test->test_suite_name() : "", test ? test->name() : "", text);
    note.length = length < 0 ? 0 : std::min<size_t>(size_t(length), sizeof(note.text) - 1);
}

} // namespace TestAlarm

// Bounds the processor time of the step in its scope, then restores any
// bound set before it.
class StepDeadline {
public:
    // Far above what one step takes under a sanitizer.
    static constexpr unsigned kLimitSeconds = 10;

    explicit StepDeadline(const char* what, unsigned seconds = kLimitSeconds) {
        itimerval none = {};
        setitimer(ITIMER_PROF, &none, &m_outer);
        m_outerNote = TestAlarm::stepNote;
        TestAlarm::InstallHandler(SIGPROF, &TestAlarm::OnStepLimit);
        char text[256];
        std::snprintf(text, sizeof(text),
                      ": %s did not finish within %u s of processor time. Ending the test program.", what,
                      seconds);
        TestAlarm::SetNote(TestAlarm::stepNote, text);
        itimerval bound = {};
        bound.it_value.tv_sec = time_t(seconds);
        setitimer(ITIMER_PROF, &bound, nullptr);
    }
    ~StepDeadline() {
        itimerval none = {};
        setitimer(ITIMER_PROF, &none, nullptr);
        TestAlarm::stepNote = m_outerNote;
        if (m_outer.it_value.tv_sec != 0 || m_outer.it_value.tv_usec != 0)
            setitimer(ITIMER_PROF, &m_outer, nullptr);
    }
    StepDeadline(const StepDeadline&) = delete;
    StepDeadline& operator=(const StepDeadline&) = delete;

private:
    itimerval m_outer{};
    TestAlarm::Note m_outerNote;
};
