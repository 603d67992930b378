#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

struct SDL_semaphore;
class Job;
class JobQueue;
class TaskGraphJobQueueImpl;

// One spin of a busy-wait loop: tells the processor we are spinning.
inline void CpuPause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#else
    std::this_thread::yield();
#endif
}

// Two indices chosen by a task's creator and handed to its OnExecute; the
// graph never interprets them.
struct TaskRange {
    uint32_t first = 0;
    uint32_t last = 0;
};

// A short piece of parallel work, created with new. A task queued on its own
// is deleted by the graph right after it ran; a task of a TaskSet belongs to
// the set and is deleted when the set has been waited for.
class Task {
public:
    Task() = default;
    explicit Task(TaskRange range) : m_range(range) {}
    virtual ~Task() = default;
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    virtual void OnExecute(TaskRange range) = 0;
    // Called on the waiting thread once every task of the set has run.
    virtual void OnComplete() {}

    // Moves the task from the counter it counts in (if any) to a new one.
    void SetCompletionCounter(std::atomic<int32_t>* counter);
    TaskRange GetRange() const { return m_range; }

private:
    friend class TaskGraph;
    friend class TaskSet;
    std::atomic<int32_t>* m_completionCounter = nullptr;
    TaskRange m_range;
};

// Mixed into tasks whose owner wants to recognise them; the graph never
// calls through it.
class CompleteNotifier {};

// A group of tasks queued together and waited for on the main thread
// (TaskGraph::WaitForTaskSet), which then deletes the set and its tasks.
class TaskSet {
public:
    TaskSet() = default;
    ~TaskSet();
    TaskSet(const TaskSet&) = delete;
    TaskSet& operator=(const TaskSet&) = delete;

    // False once the set is queued: the task is then left untouched.
    bool AddTask(Task* task);

private:
    friend class TaskGraph;
    std::atomic<int32_t> m_pending{0};
    std::vector<Task*> m_tasks;
    bool m_queued = false;
};

// The program's thread pool: the worker threads, a queue of general tasks, a
// queue of tasks for the main thread, the background jobs and the jobs whose
// results wait for the main thread. The creating thread is thread 0, the main
// thread: it runs main-thread tasks each frame and helps with general tasks
// while it waits for a set. Deleting the graph stops and joins every worker.
class TaskGraph {
public:
    // Bounded lock-free queue of pointers for many producers and consumers.
    // A producer claims an index only while the ring has room; while it is
    // full the producer keeps calling its help function. So no thread ever
    // holds a claimed slot while it waits for something else, and a producer
    // may safely help by consuming from the same ring.
    class Ring {
    public:
        static constexpr uint32_t kSize = 1024;

        // Pushes count items in order. Indices are claimed for as many of
        // them as the ring has room for at once, so a long run of items
        // costs producers and consumers one write-index change per claim.
        template <typename T, typename Help>
        void Push(T* const* items, uint32_t count, Help&& help);
        template <typename Help>
        void Push(void* item, Help&& help) {
            Push(&item, 1, help);
        }
        void Push(void* item) {
            Push(item, [] { CpuPause(); });
        }
        // Null when the ring is empty.
        void* Pop();
        bool IsEmpty() const;

    private:
        enum : uint8_t { kFree, kWriting, kReady, kReading };
        static constexpr uint32_t kMask = kSize - 1;
        static constexpr uint32_t kClaimRun = 64;

        // Moves a slot's state from one value to the next once the thread
        // that holds it lets go. Waits by reading: a compare-exchange per
        // spin would take the line away from the thread it waits for.
        static void ClaimState(std::atomic<uint8_t>& state, uint8_t from, uint8_t to) {
            for (;;) {
                uint8_t expected = from;
                if (state.load(std::memory_order_relaxed) == from &&
                    state.compare_exchange_weak(expected, to, std::memory_order_acquire,
                                                std::memory_order_relaxed))
                    return;
                CpuPause();
            }
        }

        alignas(64) std::atomic<uint32_t> m_write{0};
        // A read index seen by a producer: the read index only grows, so the
        // ring has at least the room this shows, and producers need not read
        // the consumers' busy cache line for every push.
        std::atomic<uint32_t> m_readSeen{0};
        alignas(64) std::atomic<uint32_t> m_read{0};
        alignas(64) std::atomic<uint8_t> m_state[kSize] = {};
        void* m_slots[kSize] = {};
    };

    // Counting semaphore that stays in user space while it has permits; a
    // negative count is the number of threads blocked on the SDL semaphore.
    class Semaphore {
    public:
        Semaphore();
        ~Semaphore();
        Semaphore(const Semaphore&) = delete;
        Semaphore& operator=(const Semaphore&) = delete;

        // Makes permits available for n waiters. More permits than n are
        // never stored: they could only wake threads for nothing, and an
        // unbounded count would overflow during long busy stretches.
        void Signal(int32_t n);
        // Takes a permit, retrying extraTries times before blocking.
        void Wait(int extraTries = 0);

    private:
        bool TryTake();

        SDL_semaphore* m_semaphore;
        std::atomic<int32_t> m_count{0};
    };

    struct ThreadData {
        std::thread thread; // not started for the main thread
        uint32_t index = 0;
        TaskGraph* graph = nullptr;
        bool isWorker = false;
    };

    // Must be called on the main thread.
    TaskGraph();
    ~TaskGraph();
    TaskGraph(const TaskGraph&) = delete;
    TaskGraph& operator=(const TaskGraph&) = delete;

    // More workers than this only cost memory and switching.
    static constexpr unsigned kMaxWorkerThreads = 64;

    // Starts workers until there are n; workers are never removed. When the
    // system refuses a thread (logged as a warning) the graph keeps the
    // workers it has. Answers the number of workers.
    unsigned SetWorkerThreads(unsigned n);
    unsigned GetNumWorkerThreads() const { return unsigned(m_threads.size()) - 1; }
    // Workers for the "WorkerThreads" setting: 0 (or less) means one per
    // processor beside the main thread, and at least one; never more than
    // kMaxWorkerThreads.
    static unsigned WorkerCountFor(int setting, int processorCount);

    // The asynchronous job queue: jobs run on the workers.
    JobQueue* GetJobQueue();
    // Once the flag is set (the program was asked to end) workers start no
    // queued job: each is given up as if cancelled, so the ending does not
    // wait behind background work whose result nobody will see. Main thread,
    // before the workers start; the flag must outlive the graph.
    void SetStopFlag(const std::atomic<bool>* stop) { m_stop = stop; }

    // Any thread; the graph takes ownership.
    void QueueTask(Task* task);
    void QueueTaskMainThread(Task* task);
    TaskSet* QueueTaskSet(TaskSet* set);

    // Main thread: runs tasks until every task of the set has run, then calls
    // their OnComplete in order and deletes them and the set; the handle
    // becomes null. While the graph shuts down the remaining tasks are not
    // run: the set and its tasks are deleted without OnComplete.
    void WaitForTaskSet(TaskSet*& handle);
    // Main thread, once per frame: runs up to 8 main-thread tasks.
    void RunMainThreadTasks();

    // "Thread N" on worker N, empty on other threads.
    static const std::string& GetThreadName();

private:
    friend class TaskGraphJobQueueImpl;
    static constexpr int kSpinsBeforeWait = 10000;
    static constexpr int kMainThreadTasksPerFrame = 8;
    static constexpr size_t kTasksBeforeWaking = 64;

    void ThreadMain(ThreadData* thread);
    enum class Ran { Nothing, Task, Job };
    Ran TryRunTask(ThreadData* thread, bool allowJobs);
    void Execute(Task* task);
    bool HasWork(const ThreadData* thread) const;
    bool OnMainThread() const;
    void PushTasks(Ring& ring, Task* const* tasks, uint32_t count);

    // Used by the asynchronous job queue, main thread.
    void QueueJob(Job* job);
    // Runs a queued job's work unless it was cancelled or the graph stops.
    void RunJob(Job* job);
    // Without workers nothing empties a full job ring: the queuing thread
    // runs the oldest job itself.
    void RunQueuedJobHere(bool onMainThread);
    Job* PopFinishedJob();

    // Shutdown: takes every task and job out of the rings without running
    // them; returns whether anything was found.
    bool DrainTasks();
    bool DrainJobs();

    std::vector<std::unique_ptr<ThreadData>> m_threads;
    std::unique_ptr<Ring> m_tasks;
    std::unique_ptr<Ring> m_mainThreadTasks;
    std::unique_ptr<TaskGraphJobQueueImpl> m_jobQueue;
    std::unique_ptr<Ring> m_jobs;
    std::unique_ptr<Ring> m_finishedJobs;
    // Finished jobs the main thread took out of a full finished-job ring
    // while it waited to queue a job (main thread only).
    std::deque<Job*> m_finishedOverflow;
    std::atomic<bool> m_running{true};
    const std::atomic<bool>* m_stop = nullptr;
    std::atomic<int32_t> m_threadCount{0};
    // Apart from the flags every spinning worker reads.
    alignas(64) Semaphore m_workAvailable;
    alignas(64) Semaphore m_taskCompleted;
};

template <typename T, typename Help>
void TaskGraph::Ring::Push(T* const* items, uint32_t count, Help&& help) {
    while (count > 0) {
        uint32_t index = m_write.load(std::memory_order_acquire);
        // Slots claimed one at a time right behind the consumers would have
        // the producer fight them for every line of states: with many items
        // to push, wait for room for a line's worth.
        const int32_t worthClaiming = int32_t(std::min(count, kClaimRun));
        uint32_t claimed;
        for (;;) {
            int32_t room = int32_t(kSize) - int32_t(index - m_readSeen.load(std::memory_order_relaxed));
            if (room < worthClaiming || uint32_t(room) < count) {
                const uint32_t read = m_read.load(std::memory_order_acquire);
                m_readSeen.store(read, std::memory_order_relaxed);
                room = int32_t(kSize) - int32_t(index - read);
                if (room < worthClaiming) {
                    help();
                    index = m_write.load(std::memory_order_acquire);
                    continue;
                }
            }
            claimed = std::min(uint32_t(room), count);
            if (m_write.compare_exchange_weak(index, index + claimed, std::memory_order_acq_rel,
                                              std::memory_order_acquire)) {
                break;
            }
        }
        // Each slot's previous item is claimed already; its consumer may
        // still be taking it out.
        for (uint32_t i = 0; i < claimed; ++i, ++index) {
            std::atomic<uint8_t>& state = m_state[index & kMask];
            ClaimState(state, kFree, kWriting);
            m_slots[index & kMask] = items[i];
            state.store(kReady, std::memory_order_release);
        }
        items += claimed;
        count -= claimed;
    }
}
