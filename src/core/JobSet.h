#pragma once

#include <set>

#include "core/Job.h"

// The ready-made job owner: keeps the handle of every job it ordered until
// the job finishes, and cancels the pending ones when it is destroyed.
// Main thread only.
class JobSet : public JobClient {
public:
    explicit JobSet(JobQueue* queue) : m_queue(queue) {}
    ~JobSet() override;
    JobSet(const JobSet&) = delete;
    JobSet& operator=(const JobSet&) = delete;

    void Order(Job* job) override;
    void RemoveJob(Job::Handle* handle) override;
    // True when none of its jobs is pending.
    bool IsEmpty() const { return m_jobs.empty(); }

private:
    struct ById {
        using is_transparent = void;
        bool operator()(const Job::Handle& a, const Job::Handle& b) const { return a.GetID() < b.GetID(); }
        bool operator()(const Job::Handle& a, uint64_t b) const { return a.GetID() < b; }
        bool operator()(uint64_t a, const Job::Handle& b) const { return a < b.GetID(); }
    };

    JobQueue* m_queue;
    std::set<Job::Handle, ById> m_jobs;
};
