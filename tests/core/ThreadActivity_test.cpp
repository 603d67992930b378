// What a process's threads did with the time on the clock: a process whose
// only thread sleeps is idle, one whose thread spins never is, however long
// it waits for a processor on a loaded machine, and its processor time is
// counted.

#include "core/ThreadActivity.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using std::chrono::milliseconds;

// A child process that runs `stay` until it is killed.
pid_t Child(void (*stay)()) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        stay();
        ::_exit(0);
    }
    return pid;
}

void Sleep() {
    for (;;)
        ::pause();
}

void Spin() {
    volatile unsigned long n = 0;
    for (;;)
        n = n + 1;
}

void End(pid_t pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

} // namespace

TEST(ThreadActivity, IdleOnlyWhileNoThreadRunsOrWaitsForAProcessor) {
    const pid_t sleeper = Child(Sleep);
    const pid_t spinner = Child(Spin);
    ASSERT_GT(sleeper, 0);
    ASSERT_GT(spinner, 0);
    ThreadActivity sleeping(sleeper), spinning(spinner);
    while (sleeping.Idle() < milliseconds(200) || spinning.MostByOneThread() < milliseconds(200)) {
        std::this_thread::sleep_for(milliseconds(10));
        sleeping.Update();
        spinning.Update();
    }
    EXPECT_EQ(spinning.Idle().count(), 0);
    EXPECT_LT(sleeping.MostByOneThread(), milliseconds(50));
    End(sleeper);
    End(spinner);
}
