#include "core/Job.h"

#include <gtest/gtest.h>

#include <functional>
#include <latch>
#include <memory>
#include <semaphore>
#include <thread>
#include <vector>

#include "../support/Watchdog.h"
#include "core/JobSet.h"
#include "core/SyncJobQueue.h"
#include "core/TaskGraph.h"

namespace {

// What happened to one job. Finish, cancel and destruction happen on the
// main thread; runs may happen on a worker.
struct JobLog {
    std::atomic<int> runs{0};
    std::atomic<bool> ranOnMainThread{false};
    int finishes = 0;
    int cancels = 0;
    int destroyed = 0;
};

class LoggedJob : public Job {
public:
    explicit LoggedJob(JobLog& log, std::function<void()> run = {}) : m_log(log), m_run(std::move(run)) {}
    ~LoggedJob() override { ++m_log.destroyed; }
    void OnRun() override {
        m_log.runs.fetch_add(1);
        if (std::this_thread::get_id() == mainThread)
            m_log.ranOnMainThread = true;
        if (m_run)
            m_run();
    }
    void OnFinish() override {
        ++m_log.finishes;
        if (onFinish)
            onFinish();
    }
    void OnCancel() override { ++m_log.cancels; }

    std::function<void()> onFinish;
    static inline std::thread::id mainThread = std::this_thread::get_id();

private:
    JobLog& m_log;
    std::function<void()> m_run;
};

// A logged job that needs the given number of turns on the main-thread queue.
class SteppedLoggedJob : public SteppedJob {
public:
    SteppedLoggedJob(JobLog& log, int turns, std::function<void()> run = {})
        : m_log(log), m_turns(turns), m_run(std::move(run)) {}
    ~SteppedLoggedJob() override { ++m_log.destroyed; }
    void OnRun() override {
        m_log.runs.fetch_add(1);
        if (m_run)
            m_run();
    }
    void OnFinish() override { ++m_log.finishes; }
    void OnCancel() override { ++m_log.cancels; }
    bool IsDone() const override { return m_log.runs.load() >= m_turns; }

private:
    JobLog& m_log;
    int m_turns;
    std::function<void()> m_run;
};

// Blocks a worker inside OnRun until the test opens it.
struct Gate {
    std::latch entered{1};
    std::binary_semaphore open{0};
    std::function<void()> Hold() {
        return [this] {
            entered.count_down();
            open.acquire();
        };
    }
};

// Runs the frame's finishing step until the condition holds; answers the
// number of jobs finished on the way.
unsigned FinishUntil(JobQueue* queue, const std::function<bool()>& done) {
    unsigned finished = 0;
    for (long spins = 0; !done(); ++spins) {
        if (spins > 100'000'000) {
            ADD_FAILURE() << "jobs never came back";
            break;
        }
        finished += queue->FinishJobs();
        std::this_thread::yield();
    }
    return finished;
}

// A client that keeps plain handles and records what the queue tells it.
struct RecordingClient : JobClient {
    void Order(Job* job) override { handles.push_back(queue->Queue(job, this)); }
    void RemoveJob(Job::Handle* handle) override { removed.push_back(handle->GetID()); }
    JobQueue* queue = nullptr;
    std::vector<Job::Handle> handles;
    std::vector<uint64_t> removed;
};

} // namespace

// The result arrives on the main thread, after the client has forgotten
// the job.
TEST(AsyncJobQueue, RunsOnAWorkerAndFinishesOnTheMainThread) {
    JobLog log;
    TaskGraph graph;
    graph.SetWorkerThreads(2);
    JobSet jobs(graph.GetJobQueue());
    auto* job = new LoggedJob(log);
    bool setEmptyAtFinish = false;
    job->onFinish = [&] { setEmptyAtFinish = jobs.IsEmpty(); };
    jobs.Order(job);
    EXPECT_FALSE(jobs.IsEmpty());
    EXPECT_EQ(FinishUntil(graph.GetJobQueue(), [&] { return log.destroyed == 1; }), 1u);
    EXPECT_EQ(log.runs.load(), 1);
    EXPECT_FALSE(log.ranOnMainThread.load());
    EXPECT_EQ(log.finishes, 1);
    EXPECT_EQ(log.cancels, 0);
    EXPECT_TRUE(setEmptyAtFinish);
}

// Cancelling, before or during the run, replaces the finish callback with
// the cancel callback and is never counted as finished.
TEST(AsyncJobQueue, CancelledJobGetsOnlyItsCancelCallback) {
    for (bool whileRunning : {false, true}) {
        SCOPED_TRACE(whileRunning ? "while running" : "before a worker took it");
        JobLog gateLog, log;
        Gate gate, victimGate;
        TaskGraph graph;
        graph.SetWorkerThreads(1);
        JobQueue* queue = graph.GetJobQueue();
        Job::Handle gateJob = queue->Queue(new LoggedJob(gateLog, gate.Hold()));
        gate.entered.wait(); // the only worker is busy
        Job::Handle victim = queue->Queue(new LoggedJob(log, whileRunning ? victimGate.Hold() : nullptr));
        if (whileRunning) {
            gate.open.release();
            victimGate.entered.wait();
        }
        victim = Job::Handle(); // gives the job up
        (whileRunning ? victimGate : gate).open.release();
        const unsigned finished =
            FinishUntil(queue, [&] { return log.destroyed == 1 && gateLog.destroyed == 1; });
        EXPECT_EQ(finished, 1u); // the gate job only
        EXPECT_EQ(log.runs.load(), whileRunning ? 1 : 0);
        EXPECT_EQ(log.finishes, 0);
        EXPECT_EQ(log.cancels, 1);
        EXPECT_FALSE(gateJob.HasJob());
    }
}

// The set's owner is gone: its jobs are cancelled and nothing calls back
// into the dead set (AddressSanitizer would see it).
TEST(AsyncJobQueue, DestroyingAJobSetCancelsItsPendingJobs) {
    JobLog gateLog;
    JobLog logs[3];
    Gate gate;
    TaskGraph graph;
    graph.SetWorkerThreads(1);
    JobQueue* queue = graph.GetJobQueue();
    Job::Handle gateJob = queue->Queue(new LoggedJob(gateLog, gate.Hold()));
    gate.entered.wait();
    auto jobs = std::make_unique<JobSet>(queue);
    for (JobLog& log : logs)
        jobs->Order(new LoggedJob(log));
    jobs.reset();
    gate.open.release();
    FinishUntil(queue, [&] { return logs[2].destroyed == 1; });
    for (JobLog& log : logs) {
        EXPECT_EQ(log.runs.load(), 0);
        EXPECT_EQ(log.finishes, 0);
        EXPECT_EQ(log.cancels, 1);
        EXPECT_EQ(log.destroyed, 1);
    }
}

TEST(AsyncJobQueue, ShutdownCancelsLeftoverJobsAndTellsTheirClients) {
    JobLog logs[2];
    RecordingClient client;
    {
        TaskGraph graph; // no workers: the jobs stay queued
        client.queue = graph.GetJobQueue();
        for (JobLog& log : logs)
            client.Order(new LoggedJob(log));
    }
    for (JobLog& log : logs) {
        EXPECT_EQ(log.runs.load(), 0);
        EXPECT_EQ(log.cancels, 1);
        EXPECT_EQ(log.destroyed, 1);
    }
    ASSERT_EQ(client.handles.size(), 2u);
    EXPECT_EQ(client.removed, (std::vector<uint64_t>{client.handles[0].GetID(), client.handles[1].GetID()}));
    EXPECT_FALSE(client.handles[0].HasJob());
}

// Once the program is asked to end, the job under way finishes but the
// queued ones are given up unrun: the ending does not wait behind them, and
// their clients still hear that they are gone.
TEST(AsyncJobQueue, StopFlagGivesUpQueuedJobsAndLetsTheRunningOneFinish) {
    JobLog runningLog, queuedLogs[3];
    Gate gate;
    RecordingClient client;
    std::atomic<bool> stop{false};
    TaskGraph graph;
    graph.SetStopFlag(&stop);
    graph.SetWorkerThreads(1);
    client.queue = graph.GetJobQueue();
    client.Order(new LoggedJob(runningLog, gate.Hold()));
    gate.entered.wait(); // the only worker is busy
    for (JobLog& log : queuedLogs)
        client.Order(new LoggedJob(log));
    stop = true;
    gate.open.release();
    const unsigned finished = FinishUntil(client.queue, [&] { return client.removed.size() == 4; });
    EXPECT_EQ(finished, 1u);
    EXPECT_EQ(runningLog.finishes, 1);
    for (JobLog& log : queuedLogs) {
        EXPECT_EQ(log.runs.load(), 0);
        EXPECT_EQ(log.finishes, 0);
        EXPECT_EQ(log.cancels, 1);
        EXPECT_EQ(log.destroyed, 1);
    }
    for (const Job::Handle& handle : client.handles)
        EXPECT_FALSE(handle.HasJob());
}

// With the finished-job ring full and the main thread still queuing, the
// worker and the main thread would each wait for the other.
TEST(AsyncJobQueue, QueuingMoreJobsThanTheRingsHoldDoesNotDeadlock) {
    constexpr int kJobs = 2300;
    std::vector<JobLog> logs(kJobs);
    TaskGraph graph;
    graph.SetWorkerThreads(1);
    std::vector<Job::Handle> handles;
    for (JobLog& log : logs)
        handles.push_back(graph.GetJobQueue()->Queue(new LoggedJob(log)));
    EXPECT_EQ(FinishUntil(graph.GetJobQueue(), [&] { return logs.back().destroyed == 1; }), unsigned(kJobs));
    for (const Job::Handle& handle : handles)
        EXPECT_FALSE(handle.HasJob());
}

// Many jobs on several workers, a third of them cancelled while they may be
// anywhere: each gets exactly one of its two callbacks.
TEST(AsyncJobQueue, EveryJobGetsExactlyOneCallback) {
    constexpr int kJobs = 600;
    std::vector<JobLog> logs(kJobs);
    TaskGraph graph;
    graph.SetWorkerThreads(3);
    JobQueue* queue = graph.GetJobQueue();
    std::vector<Job::Handle> handles;
    for (int i = 0; i < kJobs; ++i) {
        handles.push_back(queue->Queue(new LoggedJob(logs[i], [] {
            volatile int sink = 0;
            for (int k = 0; k < 2000; ++k)
                sink = sink + k;
        })));
        if (i % 3 == 2)
            handles[i - 1] = Job::Handle();
        if (i % 50 == 0)
            queue->FinishJobs();
    }
    FinishUntil(queue, [&] {
        for (const JobLog& log : logs)
            if (log.destroyed == 0)
                return false;
        return true;
    });
    for (int i = 0; i < kJobs; ++i) {
        const JobLog& log = logs[i];
        EXPECT_EQ(log.finishes + log.cancels, 1) << i;
        if (i % 3 != 1) { // kept its handle
            EXPECT_EQ(log.finishes, 1) << i;
        }
        EXPECT_LE(log.runs.load(), 1);
        EXPECT_FALSE(log.ranOnMainThread.load());
    }
}

TEST(JobHandle, IdsGrowByOneAcrossBothQueues) {
    JobLog logs[3];
    TaskGraph graph;
    SyncJobQueue sync;
    Job::Handle a = graph.GetJobQueue()->Queue(new LoggedJob(logs[0]));
    Job::Handle b = sync.Queue(new LoggedJob(logs[1]));
    Job::Handle c = graph.GetJobQueue()->Queue(new LoggedJob(logs[2]));
    EXPECT_GE(a.GetID(), 1u);
    EXPECT_EQ(b.GetID(), a.GetID() + 1);
    EXPECT_EQ(c.GetID(), a.GetID() + 2);
    EXPECT_EQ(Job::Handle().GetID(), 0u);
}

// Move-assigning over a handle cancels the job it held; the new job lives on.
TEST(JobHandle, MoveAssignmentCancelsTheOldJob) {
    for (bool async : {false, true}) {
        SCOPED_TRACE(async ? "asynchronous" : "synchronous");
        JobLog oldLog, newLog;
        TaskGraph graph;
        graph.SetWorkerThreads(1);
        SyncJobQueue sync;
        JobQueue* queue = async ? graph.GetJobQueue() : static_cast<JobQueue*>(&sync);
        Job::Handle handle = queue->Queue(new LoggedJob(oldLog));
        handle = queue->Queue(new LoggedJob(newLog));
        EXPECT_TRUE(handle.HasJob());
        sync.RunJobs(1);
        FinishUntil(queue, [&] { return oldLog.destroyed == 1 && newLog.destroyed == 1; });
        EXPECT_EQ(oldLog.finishes, 0);
        // The synchronous queue drops a waiting job at once, without callbacks.
        EXPECT_EQ(oldLog.cancels, async ? 1 : 0);
        EXPECT_EQ(newLog.finishes, 1);
        EXPECT_FALSE(handle.HasJob());
    }
}

TEST(SyncJobQueue, RunsTheGivenNumberOfJobsInOrder) {
    JobLog logs[3];
    SyncJobQueue queue;
    JobSet jobs(&queue);
    std::vector<int> order;
    for (int i = 0; i < 3; ++i)
        jobs.Order(new LoggedJob(logs[i], [&order, i] { order.push_back(i); }));
    EXPECT_EQ(queue.RunJobs(0), 0u);
    EXPECT_EQ(queue.RunJobs(1), 1u);
    EXPECT_TRUE(logs[0].ranOnMainThread.load());
    EXPECT_EQ(queue.FinishJobs(), 1u);
    EXPECT_EQ(queue.RunJobs(5), 2u);
    EXPECT_EQ(queue.FinishJobs(), 2u);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(jobs.IsEmpty());
}

// Where the job is when it is cancelled decides what it still sees.
TEST(SyncJobQueue, CancelDependsOnWhereTheJobIs) {
    enum When { Waiting, DuringRun, AfterRun };
    struct Case {
        When when;
        int runs, cancels, destroyedAtOnce;
    };
    for (const Case& c : std::vector<Case>{{Waiting, 0, 0, 1}, {DuringRun, 1, 1, 0}, {AfterRun, 1, 0, 1}}) {
        SCOPED_TRACE(c.when);
        JobLog log;
        SyncJobQueue queue;
        Job::Handle handle;
        handle = queue.Queue(new LoggedJob(log, [&] {
            if (c.when == DuringRun)
                handle = Job::Handle();
        }));
        if (c.when != Waiting)
            queue.RunJobs(1);
        handle = Job::Handle();
        EXPECT_EQ(log.runs.load(), c.runs);
        EXPECT_EQ(log.cancels, c.cancels);
        EXPECT_EQ(log.destroyed, c.destroyedAtOnce);
        EXPECT_EQ(queue.RunJobs(1), 0u);
        EXPECT_EQ(queue.FinishJobs(), 0u);
        EXPECT_EQ(log.finishes, 0);
        EXPECT_EQ(log.destroyed, 1);
    }
}

// A stepped job takes one turn per RunJobs call and holds the front of the
// queue until it says it is done: the jobs behind it wait, and it finishes
// only after its last turn.
TEST(SyncJobQueue, SteppedJobTakesATurnPerCallAndFinishesAfterItsLast) {
    JobLog steppedLog, nextLog;
    SyncJobQueue queue;
    Job::Handle stepped = queue.Queue(new SteppedLoggedJob(steppedLog, 3));
    Job::Handle next = queue.Queue(new LoggedJob(nextLog));
    for (int turn = 1; turn <= 3; ++turn) {
        SCOPED_TRACE(turn);
        EXPECT_EQ(queue.RunJobs(1), 1u);
        EXPECT_EQ(steppedLog.runs.load(), turn);
        EXPECT_EQ(nextLog.runs.load(), 0);
        EXPECT_EQ(queue.FinishJobs(), turn == 3 ? 1u : 0u);
        EXPECT_EQ(steppedLog.finishes, turn == 3 ? 1 : 0);
        EXPECT_EQ(stepped.HasJob(), turn < 3);
    }
    EXPECT_EQ(queue.RunJobs(5), 1u);
    EXPECT_EQ(nextLog.runs.load(), 1);
    EXPECT_EQ(queue.FinishJobs(), 1u);
}

// Given up between its turns, a stepped job is deleted at once with its
// remaining turns undone; given up during a turn, it takes no further turn.
TEST(SyncJobQueue, CancelledSteppedJobTakesNoFurtherTurn) {
    for (const bool duringTurn : {false, true}) {
        SCOPED_TRACE(duringTurn);
        JobLog log;
        SyncJobQueue queue;
        Job::Handle handle;
        handle = queue.Queue(new SteppedLoggedJob(log, 3, [&] {
            if (duringTurn && log.runs.load() == 2)
                handle = Job::Handle();
        }));
        queue.RunJobs(1);
        queue.RunJobs(1);
        if (!duringTurn) {
            handle = Job::Handle();
            EXPECT_EQ(log.destroyed, 1);
        }
        EXPECT_EQ(queue.RunJobs(1), 0u);
        EXPECT_EQ(queue.FinishJobs(), 0u);
        EXPECT_EQ(log.runs.load(), 2);
        EXPECT_EQ(log.finishes, 0);
        EXPECT_EQ(log.cancels, duringTurn ? 1 : 0);
        EXPECT_EQ(log.destroyed, 1);
    }
}

TEST(SyncJobQueue, DestroyingTheQueueDeletesItsJobsAndTellsTheirClients) {
    JobLog logs[2];
    auto queue = std::make_unique<SyncJobQueue>();
    JobSet jobs(queue.get());
    jobs.Order(new LoggedJob(logs[0]));
    jobs.Order(new LoggedJob(logs[1]));
    queue->RunJobs(1);
    queue.reset();
    EXPECT_TRUE(jobs.IsEmpty());
    for (JobLog& log : logs) {
        EXPECT_EQ(log.destroyed, 1);
        EXPECT_EQ(log.finishes + log.cancels, 0);
    }
}
