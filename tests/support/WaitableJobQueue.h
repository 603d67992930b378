#pragma once

#include "core/Job.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

// Passes jobs on to another queue (the task graph's) and lets a test or a
// benchmark that plays the main thread sleep until one of them has run,
// instead of polling the queue and taking processor time from the workers
// it waits for. The program needs none of this: it takes finished jobs over
// once a frame. Main thread, except that workers count the runs. The jobs
// keep its counts alive: it may go before the queue behind deletes them.
class WaitableJobQueue final : public JobQueue {
public:
    explicit WaitableJobQueue(JobQueue* queue) : m_queue(queue) {}

    Job::Handle Queue(Job* job, JobClient* client = nullptr) override {
        {
            std::lock_guard lock(m_counts->lock);
            m_counts->queued++;
        }
        return m_queue->Queue(new Counted(job, m_counts), client);
    }
    // Never called: the handles belong to the queue behind.
    void Cancel(Job* job) override { m_queue->Cancel(job); }
    unsigned FinishJobs() override { return m_queue->FinishJobs(); }

    // Sleeps until a job has run that FinishJobs has not taken over yet;
    // returns at once while there is one.
    void WaitForRunJob() {
        std::unique_lock lock(m_counts->lock);
        m_counts->changed.wait(lock, [this] { return m_counts->runs > m_counts->takenOver; });
    }

    // Whether a job queued through it is still out: neither taken over
    // (finished or cancelled) nor deleted. None out, nothing more comes of
    // them.
    bool JobsOut() {
        std::lock_guard lock(m_counts->lock);
        return m_counts->queued > m_counts->ended;
    }

    // Main-thread job handling until `done` holds, sleeping between runs.
    template <typename Pred>
    void FinishJobsUntil(Pred done) {
        while (!done()) {
            WaitForRunJob();
            if (FinishJobs() == 0)
                PassedOnSoon();
        }
    }

    // Takes over every job that has run (finished or given up) by now.
    void FinishRunJobs() {
        while (true) {
            {
                std::lock_guard lock(m_counts->lock);
                if (m_counts->runs == m_counts->takenOver)
                    return;
            }
            FinishJobs();
            PassedOnSoon();
        }
    }

private:
    struct Counts {
        std::mutex lock;
        std::condition_variable changed;
        uint64_t runs = 0;
        uint64_t takenOver = 0;
        uint64_t queued = 0;
        uint64_t ended = 0;
    };

    // The job as queued: runs and hands over the job it carries, and
    // counts its run, the taking over of its result and its end (taken over,
    // or deleted untaken, whichever comes first: a job may be kept, and
    // deleted, long after).
    class Counted final : public Job {
    public:
        Counted(Job* job, std::shared_ptr<Counts> counts) : m_job(job), m_counts(std::move(counts)) {}
        ~Counted() override {
            delete m_job;
            Ended();
        }

        void OnRun() override {
            m_job->OnRun();
            m_ran = true;
            std::lock_guard lock(m_counts->lock);
            m_counts->runs++;
            m_counts->changed.notify_one();
        }
        void OnFinish() override {
            m_job->OnFinish();
            TakenOver();
        }
        void OnCancel() override {
            m_job->OnCancel();
            TakenOver();
        }

    private:
        void TakenOver() {
            Ended();
            if (!m_ran)
                return;
            std::lock_guard lock(m_counts->lock);
            m_counts->takenOver++;
        }
        void Ended() {
            if (m_ended)
                return;
            m_ended = true;
            std::lock_guard lock(m_counts->lock);
            m_counts->ended++;
        }

        Job* m_job;
        std::shared_ptr<Counts> m_counts;
        // Written by the worker before the job reaches the finished ring,
        // read on the main thread after it left it.
        bool m_ran = false;
        // Main thread.
        bool m_ended = false;
    };

    // A job counts its run just before its worker passes it on; that worker
    // may be waiting for this thread's processor.
    static void PassedOnSoon() { std::this_thread::yield(); }

    JobQueue* m_queue;
    std::shared_ptr<Counts> m_counts = std::make_shared<Counts>();
};
