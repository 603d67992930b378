#pragma once

#include <atomic>
#include <cstdint>

class JobClient;
class JobQueue;

// Background work whose result is taken over on the main thread. OnRun does
// the work (on a worker for the asynchronous queue), then OnFinish hands the
// result over on the main thread; a job cancelled first gets OnCancel
// instead, and never OnFinish. Created with new; the queue owns and deletes it.
class Job {
public:
    // The owner's ticket for a queued job. Destroying it, or move-assigning
    // another handle over it, while the job is still pending cancels the job.
    class Handle {
    public:
        Handle() = default;
        Handle(Handle&& other) noexcept;
        Handle& operator=(Handle&& other) noexcept;
        ~Handle();
        Handle(const Handle&) = delete;
        Handle& operator=(const Handle&) = delete;

        // Whether the job is still pending (not finished, cancelled or gone).
        bool HasJob() const { return m_job != nullptr; }
        uint64_t GetID() const { return m_id; }

    private:
        friend class Job;
        friend class JobQueue;
        Handle(uint64_t id, Job* job, JobQueue* queue, JobClient* client);
        void CancelJob();
        void TakeFrom(Handle& other);

        uint64_t m_id = 0;
        Job* m_job = nullptr;
        JobQueue* m_queue = nullptr;
        JobClient* m_client = nullptr;
    };

    Job() = default;
    // Unlinks the job from its handle, if it still has one.
    virtual ~Job();
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    virtual void OnRun() = 0;
    virtual void OnFinish() = 0;
    virtual void OnCancel() {}

    // Detaches the job from its handle (which keeps its id) and tells the
    // handle's client, which then forgets the handle.
    void UnlinkHandle();
    bool IsCancelled() const { return m_cancelled.load(std::memory_order_acquire); }

private:
    friend class TaskGraph;
    friend class TaskGraphJobQueueImpl;
    friend class SyncJobQueue;
    // Marks the job cancelled and lets go of its handle without telling the
    // client (the handle is the one giving the job up).
    void MarkCancelled();
    // Marks the job cancelled by its queue, which will not run it: the
    // handle stays linked until the job's cancel callback, so its client
    // hears that the job is gone.
    void MarkNotRun() { m_cancelled.store(true, std::memory_order_release); }

    std::atomic<bool> m_cancelled{false};
    std::atomic<Handle*> m_handle{nullptr};
};

// Where jobs are queued; both queues are used on the main thread only.
class JobQueue {
public:
    virtual ~JobQueue() = default;
    // Takes ownership of the job. The client, if any, hears through
    // RemoveJob when the job leaves its handle.
    virtual Job::Handle Queue(Job* job, JobClient* client = nullptr) = 0;
    // Called by a handle that gives its job up.
    virtual void Cancel(Job* job) = 0;
    // Runs OnFinish or OnCancel of the jobs whose work is done and deletes
    // them; answers how many finished (cancelled ones are not counted).
    virtual unsigned FinishJobs() = 0;

protected:
    // A handle with the next process-wide id, linked to the job.
    Job::Handle MakeHandle(Job* job, JobClient* client);
};

// An owner of jobs that wants to know when they leave their handles.
class JobClient {
public:
    virtual void Order(Job* job) = 0;
    virtual void RemoveJob(Job::Handle* handle) = 0;
    virtual ~JobClient() = default;
};
