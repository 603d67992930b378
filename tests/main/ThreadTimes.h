#pragma once

// The processor time the program's threads have used (ThreadActivity's
// figures): what the program's script watch counts before it stops a call
// that never returns, and so the due point of a test that waits for the stop.

#include "ProgramRun.h"
#include "ProgramWindow.h"

#include "core/ThreadActivity.h"

// The processor time the program's main thread has used, in seconds; 0 once
// it is gone.
double MainThreadSeconds(const ProgramRun& run);

// Waits for the program's end, due before its main thread has run `seconds`
// of processor time more than now (a call the script watch must stop, which
// draws no frames); answers the status, or -1 when it did not come.
int WaitForEndWithinProcessorTime(ProgramRun& run, double seconds);

// Waits for the program's end after a terminate signal sent just before:
// due once, from now, one of its threads has used three times the
// processor time of the program's grace, or it has been idle (none of its
// threads running or waiting for a processor) for three times the time the
// grace allows it to be blocked. Answers the status, or -1 when it did not
// come.
int WaitForEndAfterSignal(ProgramRun& run);

// Due once one of the program's threads other than the main thread has used
// that much processor time from now. A worker given work (reading the
// summaries of saves) can run all along and so gets at least the share of
// any other thread, the renderer's many among them: work that has not come
// by then never comes, however slowly a loaded machine runs it.
Due WorkersDue(const ProgramRun& run, double seconds);

// Each thread's processor time when the object was made, to tell what each
// used since.
class ThreadTimes {
public:
    explicit ThreadTimes(const ProgramRun& run);

    // The most processor time one thread other than the main thread has used
    // since, in seconds: a worker that spins.
    double MostByAWorkerSince() const;

private:
    // The main thread left out; read again at each question.
    mutable ThreadActivity m_workers;
};
