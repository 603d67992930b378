#pragma once

#include "core/Job.h"

class TaskGraph;

// The asynchronous job queue, owned by the task graph: OnRun runs on a worker
// thread, OnFinish or OnCancel later on the main thread in FinishJobs.
class TaskGraphJobQueueImpl : public JobQueue {
public:
    explicit TaskGraphJobQueueImpl(TaskGraph* graph) : m_graph(graph) {}

    Job::Handle Queue(Job* job, JobClient* client = nullptr) override;
    // Only marks the job: a worker skips its OnRun if it has not started,
    // and FinishJobs calls OnCancel instead of OnFinish.
    void Cancel(Job* job) override;
    unsigned FinishJobs() override;

private:
    TaskGraph* m_graph;
};
