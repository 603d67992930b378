#include "core/TaskGraph.h"

#include <algorithm>
#include <cassert>
#include <system_error>
#include <utility>

#include <SDL_mutex.h>
#include <fmt/format.h>

#include "core/Job.h"
#include "core/Log.h"
#include "core/StringName.h"
#include "core/TaskGraphJobQueueImpl.h"

namespace {
thread_local TaskGraph::ThreadData* currentThread = nullptr;
thread_local std::string currentThreadName;
} // namespace

// ---- Task and TaskSet ----

void Task::SetCompletionCounter(std::atomic<int32_t>* counter) {
    if (m_completionCounter)
        m_completionCounter->fetch_sub(1, std::memory_order_acq_rel);
    m_completionCounter = counter;
    if (m_completionCounter)
        m_completionCounter->fetch_add(1, std::memory_order_acq_rel);
}

TaskSet::~TaskSet() {
    for (Task* task : m_tasks)
        delete task;
}

bool TaskSet::AddTask(Task* task) {
    if (m_queued)
        return false;
    m_tasks.push_back(task);
    if (task->m_completionCounter) {
        task->SetCompletionCounter(&m_pending);
    } else {
        // Until the set is queued only its creator counts in it: no need
        // for a locked increment per task.
        task->m_completionCounter = &m_pending;
        m_pending.store(m_pending.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    return true;
}

// ---- Ring ----

void* TaskGraph::Ring::Pop() {
    uint32_t read = m_read.load(std::memory_order_acquire);
    do {
        if (int32_t(m_write.load(std::memory_order_acquire) - read) < 1)
            return nullptr;
    } while (
        !m_read.compare_exchange_weak(read, read + 1, std::memory_order_acq_rel, std::memory_order_acquire));
    // The producer that drew this index may still be writing it.
    std::atomic<uint8_t>& state = m_state[read & kMask];
    ClaimState(state, kReady, kReading);
    void* item = m_slots[read & kMask];
    state.store(kFree, std::memory_order_release);
    return item;
}

bool TaskGraph::Ring::IsEmpty() const {
    return int32_t(m_write.load(std::memory_order_acquire) - m_read.load(std::memory_order_acquire)) < 1;
}

// ---- Semaphore ----

TaskGraph::Semaphore::Semaphore() : m_semaphore(SDL_CreateSemaphore(0)) {
    if (!m_semaphore)
        throw std::runtime_error(fmt::format("cannot create a semaphore: {}", SDL_GetError()));
}

TaskGraph::Semaphore::~Semaphore() {
    SDL_DestroySemaphore(m_semaphore);
}

void TaskGraph::Semaphore::Signal(int32_t n) {
    int32_t old = m_count.load(std::memory_order_acquire);
    do {
        if (old >= n)
            return;
    } while (!m_count.compare_exchange_weak(old, std::min(old + n, n), std::memory_order_acq_rel,
                                            std::memory_order_acquire));
    for (int32_t i = 0; i < std::min(-old, n); ++i)
        SDL_SemPost(m_semaphore);
}

bool TaskGraph::Semaphore::TryTake() {
    int32_t count = m_count.load(std::memory_order_acquire);
    return count > 0 && m_count.compare_exchange_strong(count, count - 1, std::memory_order_acq_rel);
}

void TaskGraph::Semaphore::Wait(int extraTries) {
    if (TryTake())
        return;
    for (int i = 0; i < extraTries; ++i) {
        CpuPause();
        if (TryTake())
            return;
    }
    if (m_count.fetch_sub(1, std::memory_order_acq_rel) < 1)
        SDL_SemWait(m_semaphore);
}

// ---- TaskGraph ----

TaskGraph::TaskGraph()
    : m_tasks(std::make_unique<Ring>()), m_mainThreadTasks(std::make_unique<Ring>()),
      m_jobQueue(std::make_unique<TaskGraphJobQueueImpl>(this)), m_jobs(std::make_unique<Ring>()),
      m_finishedJobs(std::make_unique<Ring>()) {
    auto mainThread = std::make_unique<ThreadData>();
    mainThread->graph = this;
    currentThread = mainThread.get();
    m_threads.push_back(std::move(mainThread));
    m_threadCount.store(1, std::memory_order_release);
}

TaskGraph::~TaskGraph() {
    m_running.store(false, std::memory_order_seq_cst);
    m_threadCount.fetch_sub(1, std::memory_order_acq_rel);
    // Every worker takes at most one permit before it sees that the graph
    // stops, so one permit per worker wakes them all.
    m_workAvailable.Signal(int32_t(m_threads.size()));
    // A worker finishing its last task or job may be waiting for room in a
    // ring that only this thread empties.
    while (m_threadCount.load(std::memory_order_acquire) != 0) {
        bool progressed = DrainTasks();
        while (Job* job = static_cast<Job*>(m_finishedJobs->Pop())) {
            m_finishedOverflow.push_back(job);
            progressed = true;
        }
        if (!progressed)
            std::this_thread::yield();
    }
    for (auto& thread : m_threads)
        if (thread->thread.joinable())
            thread->thread.join();

    // What is still queued is dropped; cancel callbacks may queue more.
    while (DrainTasks() || DrainJobs()) {
    }

    if (currentThread && currentThread->graph == this)
        currentThread = nullptr;
}

unsigned TaskGraph::SetWorkerThreads(unsigned n) {
    while (m_threads.size() < size_t(n) + 1) {
        auto thread = std::make_unique<ThreadData>();
        thread->index = uint32_t(m_threads.size());
        thread->graph = this;
        thread->isWorker = true;
        m_threadCount.fetch_add(1, std::memory_order_acq_rel);
        try {
            thread->thread = std::thread(&TaskGraph::ThreadMain, this, thread.get());
        } catch (const std::system_error& e) {
            m_threadCount.fetch_sub(1, std::memory_order_acq_rel);
            Log::Warning("Could not start worker thread {} of {}: {}", thread->index, n, e.what());
            break;
        }
        m_threads.push_back(std::move(thread));
    }
    return GetNumWorkerThreads();
}

unsigned TaskGraph::WorkerCountFor(int setting, int processorCount) {
    const int count = setting > 0 ? setting : std::max(processorCount - 1, 1);
    return std::min(unsigned(count), kMaxWorkerThreads);
}

JobQueue* TaskGraph::GetJobQueue() {
    return m_jobQueue.get();
}

const std::string& TaskGraph::GetThreadName() {
    return currentThreadName;
}

bool TaskGraph::OnMainThread() const {
    return currentThread && currentThread->graph == this && !currentThread->isWorker;
}

void TaskGraph::PushTasks(Ring& ring, Task* const* tasks, uint32_t count) {
    // A thread that also consumes this ring runs queued tasks while the ring
    // is full: the main thread may be the only consumer of its own ring.
    // A full general ring is work enough for every worker: wake them before
    // helping, or a producer queuing a large set would run it all alone.
    ThreadData* thread = currentThread;
    const bool general = &ring == m_tasks.get();
    const bool mayRun = thread && thread->graph == this && (general || !thread->isWorker);
    bool woken = !general;
    ring.Push(tasks, count, [&] {
        if (!std::exchange(woken, true))
            m_workAvailable.Signal(m_threadCount.load(std::memory_order_acquire));
        Task* queued = mayRun ? static_cast<Task*>(ring.Pop()) : nullptr;
        if (queued)
            Execute(queued);
        else
            CpuPause();
    });
}

void TaskGraph::QueueTask(Task* task) {
    PushTasks(*m_tasks, &task, 1);
    m_workAvailable.Signal(m_threadCount.load(std::memory_order_acquire));
    m_taskCompleted.Signal(1);
}

void TaskGraph::QueueTaskMainThread(Task* task) {
    PushTasks(*m_mainThreadTasks, &task, 1);
    m_taskCompleted.Signal(1);
}

TaskSet* TaskGraph::QueueTaskSet(TaskSet* set) {
    set->m_queued = true;
    // Sleeping workers are woken once the first tasks are queued, and start
    // on them while the rest of a large set is still being queued. A small
    // set is queued whole first: waking costs more than queuing it.
    const std::vector<Task*>& tasks = set->m_tasks;
    const uint32_t first = uint32_t(std::min<size_t>(tasks.size(), kTasksBeforeWaking));
    PushTasks(*m_tasks, tasks.data(), first);
    m_workAvailable.Signal(m_threadCount.load(std::memory_order_acquire));
    PushTasks(*m_tasks, tasks.data() + first, uint32_t(tasks.size() - first));
    m_workAvailable.Signal(m_threadCount.load(std::memory_order_acquire));
    m_taskCompleted.Signal(1);
    return set;
}

void TaskGraph::Execute(Task* task) {
    task->OnExecute(task->m_range);
    // Once counted down, the task belongs to whoever waits for its set.
    if (std::atomic<int32_t>* counter = task->m_completionCounter)
        counter->fetch_sub(1, std::memory_order_acq_rel);
    else
        delete task;
    m_taskCompleted.Signal(1);
}

TaskGraph::Ran TaskGraph::TryRunTask(ThreadData* thread, bool allowJobs) {
    if (thread->index == 0) {
        if (Task* task = static_cast<Task*>(m_mainThreadTasks->Pop())) {
            Execute(task);
            return Ran::Task;
        }
    }
    if (Task* task = static_cast<Task*>(m_tasks->Pop())) {
        Execute(task);
        return Ran::Task;
    }
    if (!allowJobs || !thread->isWorker)
        return Ran::Nothing;
    if (Job* job = static_cast<Job*>(m_jobs->Pop())) {
        RunJob(job);
        m_finishedJobs->Push(job);
        return Ran::Job;
    }
    return Ran::Nothing;
}

bool TaskGraph::HasWork(const ThreadData* thread) const {
    return (thread->index == 0 && !m_mainThreadTasks->IsEmpty()) || !m_tasks->IsEmpty() ||
           (thread->isWorker && !m_jobs->IsEmpty());
}

void TaskGraph::ThreadMain(ThreadData* thread) {
    currentThread = thread;
    currentThreadName = fmt::format("Thread {}", thread->index);
    int spins = 0;
    for (;;) {
        if (!m_running.load(std::memory_order_acquire)) {
            m_threadCount.fetch_sub(1, std::memory_order_acq_rel);
            return;
        }
        if (const Ran ran = TryRunTask(thread, true); ran != Ran::Nothing) {
            StringName::GetInternTable().Sweep(false);
            // Tasks come in sets that a thread waits for: spinning catches
            // the next one at once. Jobs are background work that nobody
            // waits for within a frame: a worker out of them sleeps at once
            // rather than take processor time from the threads still busy.
            spins = ran == Ran::Job ? kSpinsBeforeWait + 1 : 0;
            continue;
        }
        if (spins <= kSpinsBeforeWait) {
            ++spins;
            CpuPause();
            continue;
        }
        if (!HasWork(thread))
            m_workAvailable.Wait();
    }
}

void TaskGraph::RunMainThreadTasks() {
    for (int i = 0; i < kMainThreadTasksPerFrame; ++i) {
        Task* task = static_cast<Task*>(m_mainThreadTasks->Pop());
        if (!task)
            return;
        Execute(task);
    }
}

void TaskGraph::WaitForTaskSet(TaskSet*& handle) {
    if (!handle)
        return;
    TaskSet* set = handle;
    if (m_running.load(std::memory_order_acquire)) {
        ThreadData* mainThread = m_threads.front().get();
        int failures = 0;
        while (set->m_pending.load(std::memory_order_acquire) != 0) {
            if (TryRunTask(mainThread, false) != Ran::Nothing) {
                failures = 0;
            } else if (++failures > kSpinsBeforeWait) {
                m_taskCompleted.Wait(1000);
            } else {
                CpuPause();
            }
        }
        for (Task* task : set->m_tasks)
            task->OnComplete();
    } else {
        // Shutting down: the workers are gone. Take the set's queued tasks
        // out of the rings so that nothing points at them once they are
        // deleted with the set.
        DrainTasks();
    }
    delete set;
    handle = nullptr;
}

bool TaskGraph::DrainTasks() {
    std::vector<Task*> drained;
    for (Ring* ring : {m_tasks.get(), m_mainThreadTasks.get()})
        while (Task* task = static_cast<Task*>(ring->Pop()))
            drained.push_back(task);
    // Tasks of a set belong to the set, which deletes them when it is waited
    // for; count them down first, before any destructor runs user code.
    std::vector<Task*> freeTasks;
    for (Task* task : drained) {
        if (task->m_completionCounter)
            task->m_completionCounter->fetch_sub(1, std::memory_order_acq_rel);
        else
            freeTasks.push_back(task);
    }
    for (Task* task : freeTasks)
        delete task;
    return !drained.empty();
}

void TaskGraph::QueueJob(Job* job) {
    // While the job ring is full the workers may themselves be stuck on a
    // full finished-job ring: take finished jobs off it meanwhile.
    const bool onMainThread = OnMainThread();
    m_jobs->Push(job, [&] {
        // The count holds the main thread too until shutdown begins.
        const int32_t threads = m_threadCount.load(std::memory_order_acquire);
        if (threads <= (m_running.load(std::memory_order_acquire) ? 1 : 0)) {
            RunQueuedJobHere(onMainThread);
            return;
        }
        Job* finished = onMainThread ? static_cast<Job*>(m_finishedJobs->Pop()) : nullptr;
        if (finished)
            m_finishedOverflow.push_back(finished);
        else
            CpuPause();
    });
    m_workAvailable.Signal(m_threadCount.load(std::memory_order_acquire));
    m_taskCompleted.Signal(1);
}

void TaskGraph::RunJob(Job* job) {
    if (m_stop && m_stop->load(std::memory_order_acquire))
        job->MarkNotRun();
    if (!job->IsCancelled())
        job->OnRun();
}

void TaskGraph::RunQueuedJobHere(bool onMainThread) {
    Job* job = static_cast<Job*>(m_jobs->Pop());
    if (!job)
        return;
    RunJob(job);
    // The main thread keeps its results aside; another thread waits for room
    // that the main thread makes each frame.
    if (onMainThread)
        m_finishedOverflow.push_back(job);
    else
        m_finishedJobs->Push(job);
}

Job* TaskGraph::PopFinishedJob() {
    if (!m_finishedOverflow.empty()) {
        Job* job = m_finishedOverflow.front();
        m_finishedOverflow.pop_front();
        return job;
    }
    return static_cast<Job*>(m_finishedJobs->Pop());
}

bool TaskGraph::DrainJobs() {
    std::vector<Job*> drained(m_finishedOverflow.begin(), m_finishedOverflow.end());
    m_finishedOverflow.clear();
    for (Ring* ring : {m_jobs.get(), m_finishedJobs.get()})
        while (Job* job = static_cast<Job*>(ring->Pop()))
            drained.push_back(job);
    for (Job* job : drained) {
        job->UnlinkHandle();
        job->OnCancel();
        delete job;
    }
    return !drained.empty();
}
