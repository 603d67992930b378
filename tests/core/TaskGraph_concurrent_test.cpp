#include "core/TaskGraph.h"

#include <gtest/gtest.h>

#include <barrier>
#include <chrono>
#include <functional>
#include <latch>
#include <set>
#include <thread>
#include <vector>

#include "core/Job.h"
#include "core/StringName.h"

#include "../support/Watchdog.h"

namespace {

// Counts what happens to tasks, so tests can see runs and deletions.
struct TaskLog {
    std::atomic<int> executed{0};
    std::atomic<int> destroyed{0};
    std::vector<uint32_t> completed; // main thread only
};

class LoggedTask : public Task {
public:
    LoggedTask(TaskLog& log, std::function<void(TaskRange)> run = {}, TaskRange range = {})
        : Task(range), m_log(log), m_run(std::move(run)) {}
    ~LoggedTask() override { m_log.destroyed.fetch_add(1); }
    void OnExecute(TaskRange range) override {
        m_log.executed.fetch_add(1);
        if (m_run)
            m_run(range);
    }
    void OnComplete() override { m_log.completed.push_back(GetRange().first); }

private:
    TaskLog& m_log;
    std::function<void(TaskRange)> m_run;
};

class FunctionJob : public Job {
public:
    explicit FunctionJob(std::function<void()> cancel) : m_cancel(std::move(cancel)) {}
    void OnRun() override {}
    void OnFinish() override {}
    void OnCancel() override { m_cancel(); }

private:
    std::function<void()> m_cancel;
};

} // namespace

// Every task of a set runs exactly once, on the workers and on the waiting
// main thread; with no workers (or more tasks than a ring holds) the main
// thread must run them itself rather than wait for ever.
TEST(TaskGraph, SetTasksRunOnceThenCompleteInOrder) {
    constexpr uint32_t kTasks = 2500;
    for (unsigned workers : {0u, 1u, 3u}) {
        SCOPED_TRACE(workers);
        TaskLog log;
        std::vector<std::atomic<int>> hits(kTasks);
        {
            TaskGraph graph;
            graph.SetWorkerThreads(workers);
            auto* set = new TaskSet;
            for (uint32_t i = 0; i < kTasks; ++i)
                ASSERT_TRUE(set->AddTask(
                    new LoggedTask(log, [&](TaskRange range) { hits[range.first].fetch_add(1); }, {i, i})));
            TaskSet* handle = graph.QueueTaskSet(set);
            graph.WaitForTaskSet(handle);
            EXPECT_EQ(handle, nullptr);
            EXPECT_EQ(log.destroyed.load(), int(kTasks));
        }
        for (uint32_t i = 0; i < kTasks; ++i)
            ASSERT_EQ(hits[i].load(), 1) << i;
        ASSERT_EQ(log.completed.size(), kTasks);
        for (uint32_t i = 0; i < kTasks; ++i)
            ASSERT_EQ(log.completed[i], i);
    }
}

// Many rounds of sets larger than the ring, with more workers than free
// processors: producer and consumers are preempted at every possible point,
// and none of them may end up waiting for a slot only it can fill.
TEST(TaskGraph, LargeSetsOnBusyProcessorsNeverStall) {
    TaskLog log;
    TaskGraph graph;
    graph.SetWorkerThreads(7);
    for (int round = 0; round < 40; ++round) {
        auto* set = new TaskSet;
        for (uint32_t i = 0; i < 3000; ++i)
            set->AddTask(new LoggedTask(log));
        TaskSet* handle = graph.QueueTaskSet(set);
        graph.WaitForTaskSet(handle);
    }
    EXPECT_EQ(log.executed.load(), 40 * 3000);
}

TEST(TaskGraph, MainThreadTasksRunEightPerFrameOnTheMainThreadOnly) {
    TaskLog log;
    const auto mainThread = std::this_thread::get_id();
    std::atomic<int> elsewhere{0};
    TaskGraph graph;
    graph.SetWorkerThreads(3);
    for (int i = 0; i < 20; ++i)
        graph.QueueTaskMainThread(new LoggedTask(log, [&](TaskRange) {
            if (std::this_thread::get_id() != mainThread)
                elsewhere.fetch_add(1);
        }));
    for (int expected : {8, 16, 20, 20}) {
        graph.RunMainThreadTasks();
        EXPECT_EQ(log.executed.load(), expected);
    }
    EXPECT_EQ(elsewhere.load(), 0);
    EXPECT_EQ(log.destroyed.load(), 20);
}

// The main thread is the only consumer of its own ring: queuing more tasks
// than the ring holds must not leave it spinning for ever.
TEST(TaskGraph, MainThreadOverfillingItsOwnRingDoesNotDeadlock) {
    constexpr int kTasks = 3000;
    TaskLog log;
    TaskGraph graph;
    for (int i = 0; i < kTasks; ++i)
        graph.QueueTaskMainThread(new LoggedTask(log));
    while (log.executed.load() < kTasks)
        graph.RunMainThreadTasks();
    EXPECT_EQ(log.executed.load(), kTasks);
    EXPECT_EQ(log.destroyed.load(), kTasks);
}

// Workers fan out more tasks than the ring holds while the main thread only
// waits: producers have to run queued tasks themselves to make room.
TEST(TaskGraph, WorkersQueueThroughAFullRing) {
    constexpr int kChildren = 48, kGrandchildren = 64;
    TaskLog log;
    std::latch leaves(kChildren * kGrandchildren);
    {
        TaskGraph graph;
        graph.SetWorkerThreads(3);
        graph.QueueTask(new LoggedTask(log, [&](TaskRange) {
            for (int c = 0; c < kChildren; ++c)
                graph.QueueTask(new LoggedTask(log, [&](TaskRange) {
                    for (int g = 0; g < kGrandchildren; ++g)
                        graph.QueueTask(new LoggedTask(log, [&](TaskRange) { leaves.count_down(); }));
                }));
        }));
        leaves.wait();
    }
    EXPECT_EQ(log.destroyed.load(), 1 + kChildren + kChildren * kGrandchildren);
}

// The 1025th push finds the ring full and spins (calling its help function)
// until a consumer frees the first slot; nothing is lost.
TEST(TaskGraphRing, ProducerOfAFullRingWaitsForAFreeSlot) {
    auto ring = std::make_unique<TaskGraph::Ring>();
    std::vector<int> items(TaskGraph::Ring::kSize + 1);
    for (uint32_t i = 0; i < TaskGraph::Ring::kSize; ++i)
        ring->Push(&items[i]);

    std::latch spinning(1);
    std::atomic<bool> pushed{false};
    std::thread producer([&] {
        bool told = false;
        ring->Push(&items.back(), [&] {
            if (!std::exchange(told, true))
                spinning.count_down();
            CpuPause();
        });
        pushed.store(true);
    });
    spinning.wait();
    EXPECT_FALSE(pushed.load()); // only the pop below can free its slot
    EXPECT_EQ(ring->Pop(), &items[0]);
    producer.join();

    std::set<void*> rest;
    while (void* item = ring->Pop())
        rest.insert(item);
    EXPECT_TRUE(ring->IsEmpty());
    std::set<void*> expected;
    for (size_t i = 1; i < items.size(); ++i)
        expected.insert(&items[i]);
    EXPECT_EQ(rest, expected);
}

// Producers pushing runs of items at once, short and longer than the ring,
// while consumers take them out: every item comes out exactly once.
TEST(TaskGraphRing, RunsFromSeveralProducersComeOutOnce) {
    constexpr uint32_t kItems = 4000;
    const uint32_t runLengths[] = {1, 7, TaskGraph::Ring::kSize / 16 + 3, kItems};
    constexpr uint32_t kTotal = kItems * std::size(runLengths);
    auto ring = std::make_unique<TaskGraph::Ring>();
    std::vector<std::atomic<int>> taken(kTotal);
    std::vector<std::thread> threads;
    for (size_t p = 0; p < std::size(runLengths); ++p) {
        threads.emplace_back([&, p] {
            std::vector<std::atomic<int>*> run;
            for (uint32_t first = 0; first < kItems; first += runLengths[p]) {
                run.clear();
                for (uint32_t i = first; i < std::min(first + runLengths[p], kItems); ++i)
                    run.push_back(&taken[p * kItems + i]);
                ring->Push(run.data(), uint32_t(run.size()), [] { CpuPause(); });
            }
        });
    }
    std::atomic<uint32_t> count{0};
    for (int c = 0; c < 2; ++c) {
        threads.emplace_back([&] {
            while (count.load() < kTotal) {
                if (auto* item = static_cast<std::atomic<int>*>(ring->Pop())) {
                    item->fetch_add(1);
                    count.fetch_add(1);
                } else {
                    CpuPause();
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_TRUE(ring->IsEmpty());
    for (uint32_t i = 0; i < kTotal; ++i)
        ASSERT_EQ(taken[i].load(), 1) << i;
}

TEST(TaskGraph, TaskAddedAfterQueuingIsRefusedAndUntouched) {
    TaskLog log;
    TaskGraph graph;
    auto* set = new TaskSet;
    ASSERT_TRUE(set->AddTask(new LoggedTask(log)));
    TaskSet* handle = graph.QueueTaskSet(set);
    auto* late = new LoggedTask(log);
    EXPECT_FALSE(set->AddTask(late));
    graph.WaitForTaskSet(handle); // would wait for ever if the late task counted
    EXPECT_EQ(log.executed.load(), 1);
    EXPECT_EQ(log.destroyed.load(), 1);
    delete late;
}

TEST(TaskGraph, ShutdownDeletesQueuedTasksWithoutRunningThem) {
    TaskLog log;
    {
        TaskGraph graph; // no workers: nothing runs the general tasks
        for (int i = 0; i < 5; ++i)
            graph.QueueTask(new LoggedTask(log));
        for (int i = 0; i < 3; ++i)
            graph.QueueTaskMainThread(new LoggedTask(log));
    }
    EXPECT_EQ(log.executed.load(), 0);
    EXPECT_EQ(log.destroyed.load(), 8);
}

// A cancel callback run by the shutdown waits for a set whose tasks were
// still queued: the set and its tasks are freed once, none of them runs.
TEST(TaskGraph, WaitingForASetDuringShutdownLeavesNothingBehind) {
    TaskLog log;
    TaskSet* handle = nullptr;
    bool waited = false;
    Job::Handle job;
    {
        TaskGraph graph;
        auto* set = new TaskSet;
        for (uint32_t i = 0; i < 3; ++i)
            set->AddTask(new LoggedTask(log, {}, {i, i}));
        handle = graph.QueueTaskSet(set);
        job = graph.GetJobQueue()->Queue(new FunctionJob([&] {
            graph.WaitForTaskSet(handle);
            waited = true;
        }));
    }
    EXPECT_TRUE(waited);
    EXPECT_FALSE(job.HasJob());
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(log.executed.load(), 0);
    EXPECT_TRUE(log.completed.empty());
    EXPECT_EQ(log.destroyed.load(), 3);
}

TEST(TaskGraph, WorkerCountForTheSetting) {
    struct Case {
        int setting, processors;
        unsigned workers;
    };
    for (const Case& c : std::vector<Case>{{0, 1, 1},
                                           {0, 8, 7},
                                           {0, 0, 1},
                                           {3, 8, 3},
                                           {12, 2, 12},
                                           {-1, 4, 3},
                                           {64, 2, 64},
                                           {65, 2, 64},
                                           {100000, 8, 64},
                                           {0, 1000, 64}})
        EXPECT_EQ(TaskGraph::WorkerCountFor(c.setting, c.processors), c.workers)
            << c.setting << " on " << c.processors;
}

// Workers are only ever added, and each carries its own name.
TEST(TaskGraph, WorkersGrowAndAreNamed) {
    // Each task holds its worker until all three have arrived, so every
    // worker runs exactly one of them.
    TaskLog log;
    std::barrier together(3);
    std::latch done(3);
    std::vector<std::string> names(3);
    TaskGraph graph;
    graph.SetWorkerThreads(2);
    EXPECT_EQ(graph.GetNumWorkerThreads(), 2u);
    graph.SetWorkerThreads(1);
    EXPECT_EQ(graph.GetNumWorkerThreads(), 2u);
    graph.SetWorkerThreads(3);
    ASSERT_EQ(graph.GetNumWorkerThreads(), 3u);

    for (uint32_t i = 0; i < 3; ++i)
        graph.QueueTask(new LoggedTask(log,
                                       [&](TaskRange range) {
                                           names[range.first] = TaskGraph::GetThreadName();
                                           together.arrive_and_wait();
                                           done.count_down();
                                       },
                                       {i, i}));
    done.wait();
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
              (std::set<std::string>{"Thread 1", "Thread 2", "Thread 3"}));
    EXPECT_EQ(TaskGraph::GetThreadName(), "");
}

// A worker sweeps its own interned-string table after each task it runs.
TEST(TaskGraph, WorkerSweepsItsInternedNamesAfterATask) {
    TaskLog log;
    std::latch done(1);
    uint32_t countInTask = 0, countAfterTask = 0;
    TaskGraph graph;
    graph.SetWorkerThreads(1);
    graph.QueueTask(new LoggedTask(log, [&](TaskRange) {
        StringName("a name longer than fifteen bytes").Release();
        countInTask = StringName::GetInternTable().Count();
        // Sweeps without force skip when the last one was under 15 us ago.
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::microseconds(50))
            CpuPause();
    }));
    graph.QueueTask(new LoggedTask(log, [&](TaskRange) {
        countAfterTask = StringName::GetInternTable().Count();
        done.count_down();
    }));
    done.wait();
    EXPECT_EQ(countInTask, 1u);
    EXPECT_EQ(countAfterTask, 0u);
}
