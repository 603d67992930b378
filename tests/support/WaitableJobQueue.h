#pragma once

#include "core/Job.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

// Passes jobs on to another queue (the task graph's) and lets a test or a
// benchmark that plays the main thread sleep until one of them has run,
// instead of polling the queue and taking processor time from the workers
// it waits for. The program needs none of this: it takes finished jobs over
// once a frame. Main thread, except that workers count the runs. Must
// outlive every job queued through it.
class WaitableJobQueue final : public JobQueue {
public:
    explicit WaitableJobQueue(JobQueue* queue) : m_queue(queue) {}

    Job::Handle Queue(Job* job, JobClient* client = nullptr) override {
        return m_queue->Queue(new Counted(job, *this), client);
    }
    // Never called: the handles belong to the queue behind.
    void Cancel(Job* job) override { m_queue->Cancel(job); }
    unsigned FinishJobs() override { return m_queue->FinishJobs(); }

    // Sleeps until a job has run that FinishJobs has not taken over yet;
    // returns at once while there is one.
    void WaitForRunJob() {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [this] { return m_runs > m_takenOver; });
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
                std::lock_guard lock(m_lock);
                if (m_runs == m_takenOver)
                    return;
            }
            FinishJobs();
            PassedOnSoon();
        }
    }

private:
    // The job as queued: runs and hands over the job it carries, and
    // counts its run and the taking over of its result.
    class Counted final : public Job {
    public:
        Counted(Job* job, WaitableJobQueue& queue) : m_job(job), m_queue(queue) {}
        ~Counted() override { delete m_job; }

        void OnRun() override {
            m_job->OnRun();
            m_ran = true;
            std::lock_guard lock(m_queue.m_lock);
            m_queue.m_runs++;
            m_queue.m_changed.notify_one();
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
            if (!m_ran)
                return;
            std::lock_guard lock(m_queue.m_lock);
            m_queue.m_takenOver++;
        }

        Job* m_job;
        WaitableJobQueue& m_queue;
        // Written by the worker before the job reaches the finished ring,
        // read on the main thread after it left it.
        bool m_ran = false;
    };

    // A job counts its run just before its worker passes it on; that worker
    // may be waiting for this thread's processor.
    static void PassedOnSoon() { std::this_thread::yield(); }

    JobQueue* m_queue;
    std::mutex m_lock;
    std::condition_variable m_changed;
    uint64_t m_runs = 0;
    uint64_t m_takenOver = 0;
};
