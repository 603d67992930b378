#pragma once

#include <chrono>
#include <cstdint>
#include <sys/types.h>

// What the threads of a process did with the time on the clock, from the
// scheduler's figures for each (/proc/<pid>/task/<tid>/schedstat: the time
// it ran and the time it was ready, waiting for a processor; and its state):
// how long none of them ran or waited for a processor (idle: every one
// blocked in a call or asleep), and the most processor time one of them
// used. A thread that
// waits for a processor is not idle, so neither figure grows with the
// machine's load. Counted from the object's making, at each Update. Fixed
// storage, no heap but what reading a folder takes: the terminate watchdog
// uses one while the program exits. One thread uses an object at a time.
// The processor time a thread of the process (0: this one) has used, from
// the same figures; 0 where the system keeps none or the thread is gone.
// Any thread.
std::chrono::nanoseconds ThreadProcessorTime(pid_t process, pid_t thread);

class ThreadActivity {
public:
    // For the process (0: this one), leaving out one of its threads: the
    // reading thread, in its own process (it runs as it reads), or another
    // process's main thread, to count its other threads; 0 for none.
    explicit ThreadActivity(pid_t process = 0, pid_t leftOut = 0);

    // Reads the figures again and adds what changed since the last reading.
    void Update();

    // Time on the clock since the making in which none of the threads ran or
    // waited for a processor. Where the system keeps no figures (or the
    // process is gone), all of it.
    std::chrono::nanoseconds Idle() const { return m_idle; }
    // The most processor time one thread used since the making (each
    // thread's time before then left out); 0 where the system keeps no
    // figures.
    std::chrono::nanoseconds MostByOneThread() const { return m_mostByOne; }

private:
    // A thread's figures: when first seen and at the last reading.
    struct Thread {
        pid_t id = 0;
        int64_t ranAtStart = 0;
        int64_t active = 0;
        bool present = false;
    };
    static constexpr int kThreads = 256;

    // Reads every thread's figures; adds the growth of their time running
    // or ready to `active` and notes the most run since the start. Answers
    // whether one of them runs or waits for a processor now: the time since
    // the last reading is not idle then.
    bool Read(bool first, int64_t& active);

    pid_t m_process;
    pid_t m_leftOut;
    Thread m_threads[kThreads];
    int m_count = 0;
    int64_t m_lastReading = 0;
    std::chrono::nanoseconds m_idle{0};
    std::chrono::nanoseconds m_mostByOne{0};
};
