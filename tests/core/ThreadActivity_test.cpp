// What a process's threads did with the time on the clock: a process whose
// only thread sleeps is idle, one whose thread spins never is, however long
// it waits for a processor on a loaded machine, and its processor time is
// counted.

#include "core/ThreadActivity.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <ctime>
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

// A thread's processor time, against the clock the kernel keeps of this
// thread's: the figures lag it by at most a tick or two of the scheduler.
TEST(ThreadActivity, ReadsAThreadsProcessorTime) {
    const auto threadClock = [] {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    };
    volatile unsigned long n = 0;
    while (threadClock() < milliseconds(100))
        n = n + 1;
    const auto before = threadClock();
    const std::chrono::nanoseconds read = ThreadProcessorTime(0, ::gettid());
    const auto after = threadClock();
    EXPECT_GT(read, before - milliseconds(25));
    EXPECT_LE(read, after);

    const pid_t ended = Child([] {});
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);
    EXPECT_EQ(ThreadProcessorTime(ended, ended).count(), 0);
}
