/*
 * Keeps a pending job and its handle pointing at each other, so that either side can end the link.
 * A job that is unlinked or destroyed empties its handle and tells the client, while a handle that
 * gives its job up drops the client first and then has the queue cancel the job.
 */
#include "core/Job.h"

#include <utility>

namespace {
// Shared by every queue; the first job ever queued gets id 1.
std::atomic<uint64_t> nextJobId{1};
} // namespace

Job::Handle::Handle(uint64_t id, Job* job, JobQueue* queue, JobClient* client)
    : m_id(id), m_job(job), m_queue(queue), m_client(client) {
    m_job->m_handle.store(this, std::memory_order_release);
}

Job::Handle::Handle(Handle&& other) noexcept {
    TakeFrom(other);
}

Job::Handle& Job::Handle::operator=(Handle&& other) noexcept {
    if (this != &other) {
        CancelJob();
        TakeFrom(other);
    }
    return *this;
}

Job::Handle::~Handle() {
    CancelJob();
}

void Job::Handle::TakeFrom(Handle& other) {
    m_id = std::exchange(other.m_id, 0);
    m_job = std::exchange(other.m_job, nullptr);
    m_queue = std::exchange(other.m_queue, nullptr);
    m_client = std::exchange(other.m_client, nullptr);
    // The job must learn the handle's new address, or it would later unlink through the old one.
    if (m_job)
        m_job->m_handle.store(this, std::memory_order_release);
}

void Job::Handle::CancelJob() {
    if (!m_job)
        return;
    // The owner is giving the job up: its client must hear nothing more.
    m_client = nullptr;
    Job* job = std::exchange(m_job, nullptr);
    if (JobQueue* queue = std::exchange(m_queue, nullptr))
        queue->Cancel(job);
    else
        job->m_handle.store(nullptr, std::memory_order_release);
}

Job::~Job() {
    UnlinkHandle();
}

void Job::UnlinkHandle() {
    Handle* handle = m_handle.exchange(nullptr, std::memory_order_acq_rel);
    if (!handle)
        return;
    // Emptied before the client is told: RemoveJob may destroy the handle, whose destructor would
    // otherwise cancel the job. The id stays, so the client can still find the handle by it.
    handle->m_job = nullptr;
    handle->m_queue = nullptr;
    if (JobClient* client = std::exchange(handle->m_client, nullptr))
        client->RemoveJob(handle);
}

void Job::MarkCancelled() {
    m_cancelled.store(true, std::memory_order_release);
    m_handle.store(nullptr, std::memory_order_release);
}

Job::Handle JobQueue::MakeHandle(Job* job, JobClient* client) {
    return Job::Handle(nextJobId.fetch_add(1, std::memory_order_relaxed), job, this, client);
}
