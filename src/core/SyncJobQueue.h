#pragma once

#include <deque>

#include "core/Job.h"

// A main-thread job whose work is spread over frames: each turn the queue
// gives it runs OnRun once, and it keeps the front of the queue until OnRun
// leaves IsDone true; only then is it finished. Cancelled between turns, it
// is deleted with its remaining work undone.
class SteppedJob : public Job {
public:
    virtual bool IsDone() const = 0;
};

// Jobs that run entirely on the main thread (work that needs the graphics
// context): RunJobs runs a few waiting jobs per frame, FinishJobs hands their
// results over.
class SyncJobQueue : public JobQueue {
public:
    SyncJobQueue() = default;
    // Deletes every job still held; each tells its client.
    ~SyncJobQueue() override;

    Job::Handle Queue(Job* job, JobClient* client = nullptr) override;
    // A waiting or already run job is deleted at once without OnCancel; a
    // job whose OnRun is executing gets OnCancel now and is deleted later.
    void Cancel(Job* job) override;
    unsigned FinishJobs() override;
    // Runs OnRun of up to n waiting jobs in queue order (a stepped job's
    // turn counts as one); answers how many ran.
    unsigned RunJobs(unsigned n);

private:
    std::deque<Job*> m_waiting;
    std::deque<Job*> m_run;
};
