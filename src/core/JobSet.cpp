#include "core/JobSet.h"

JobSet::~JobSet() {
    // Destroying the handles cancels every pending job.
    m_jobs.clear();
}

void JobSet::Order(Job* job) {
    m_jobs.insert(m_queue->Queue(job, this));
}

void JobSet::RemoveJob(Job::Handle* handle) {
    // The handle is already empty, so erasing it cancels nothing.
    auto found = m_jobs.find(handle->GetID());
    if (found != m_jobs.end())
        m_jobs.erase(found);
}
