#pragma once

// The processor time the program's threads have used, read from /proc: what
// the program's script watch counts before it stops a call that never
// returns, and so the due point of a test that waits for the stop.

#include "ProgramRun.h"

#include <map>
#include <sys/types.h>

// The processor time a thread of the program has used, in seconds; 0 once
// the thread is gone.
double ThreadSeconds(const ProgramRun& run, pid_t thread);

// The main thread's.
double MainThreadSeconds(const ProgramRun& run);

// Waits for the program's end, due before its main thread has run `seconds`
// of processor time more than now (a call the script watch must stop, which
// draws no frames); answers the status, or -1 when it did not come.
int WaitForEndWithinProcessorTime(ProgramRun& run, double seconds);

// Each thread's processor time when the object was made, to tell what each
// used since.
class ThreadTimes {
public:
    explicit ThreadTimes(const ProgramRun& run);

    // The most processor time one thread other than the main thread has used
    // since, in seconds: a worker that spins.
    double MostByAWorkerSince() const;

private:
    const ProgramRun& m_run;
    std::map<pid_t, double> m_start;
};
