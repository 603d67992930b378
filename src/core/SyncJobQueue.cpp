#include "core/SyncJobQueue.h"

#include <algorithm>

namespace {
bool EraseJob(std::deque<Job*>& jobs, Job* job) {
    auto found = std::find(jobs.begin(), jobs.end(), job);
    if (found == jobs.end())
        return false;
    jobs.erase(found);
    return true;
}
} // namespace

SyncJobQueue::~SyncJobQueue() {
    for (Job* job : m_waiting)
        delete job;
    for (Job* job : m_run)
        delete job;
}

Job::Handle SyncJobQueue::Queue(Job* job, JobClient* client) {
    Job::Handle handle = MakeHandle(job, client);
    try {
        m_waiting.push_back(job);
    } catch (...) {
        // Not queued: let go of the job without cancelling through us.
        job->UnlinkHandle();
        delete job;
        throw;
    }
    return handle;
}

void SyncJobQueue::Cancel(Job* job) {
    if (EraseJob(m_waiting, job) || EraseJob(m_run, job)) {
        delete job;
        return;
    }
    // Its OnRun is executing: RunJobs moves it to the run jobs afterwards,
    // where FinishJobs deletes it without OnFinish.
    job->m_cancelled.store(true, std::memory_order_release);
    job->UnlinkHandle();
    job->OnCancel();
}

unsigned SyncJobQueue::FinishJobs() {
    unsigned finished = 0;
    while (!m_run.empty()) {
        Job* job = m_run.front();
        m_run.pop_front();
        if (!job->IsCancelled()) {
            job->UnlinkHandle();
            job->OnFinish();
            ++finished;
        }
        delete job;
    }
    return finished;
}

unsigned SyncJobQueue::RunJobs(unsigned n) {
    unsigned ran = 0;
    while (ran < n && !m_waiting.empty()) {
        Job* job = m_waiting.front();
        m_waiting.pop_front();
        job->OnRun();
        ++ran;
        // A job cancelled during its run is only deleted by FinishJobs.
        const auto* stepped = dynamic_cast<const SteppedJob*>(job);
        if (stepped && !stepped->IsDone() && !job->IsCancelled())
            m_waiting.push_front(job);
        else
            m_run.push_back(job);
    }
    return ran;
}
