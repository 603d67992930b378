#pragma once

// The base of the program's application object: it owns the task graph and
// the main-thread job queue, runs the main loop and keeps a queue of
// lifecycles, the phases of the program (start-up screen, main menu, game,
// death screen), exactly one of which is active at a time.

#include "core/RefCounted.h"

#include <chrono>
#include <deque>
#include <memory>

class JobQueue;
class SyncJobQueue;
class TaskGraph;

class Application {
public:
    class Lifecycle : public RefCounted {
    public:
        Lifecycle() = default;
        explicit Lifecycle(bool profile) : profile(profile) {}
        ~Lifecycle() override = default;

        bool profile = false;
        // Ends the lifecycle after the current frame.
        bool endRequested = false;
        // Started right after this one ends, before the queue; cleared when it
        // takes over, so a lifecycle used again never hands over to a stale one.
        RefCountedPtr<Lifecycle> next;
        // Set while the lifecycle is active.
        Application* application = nullptr;

    protected:
        friend class Application;
        virtual void Start() {}
        virtual void Update(float deltaTime) = 0;
        virtual void End() {}
    };

    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Throws std::runtime_error for a null lifecycle.
    void QueueLifecycle(RefCountedPtr<Lifecycle> lifecycle);
    // Starts the task graph (whose workers start no queued job once a
    // terminate signal came), the main-thread job queue, the file system and
    // SDL's events, then OnStartup, whose answer it returns.
    bool Startup();
    // The main loop; returns when the program is to end.
    void Run();
    // At most count frames of the main loop (a benchmark drives the program
    // frame by frame); false once the program is to end. The loop's clock
    // starts with its first frame, after Startup or after the loop ended.
    bool RunFrames(int count);
    // OnShutdown, then the worker threads are stopped and joined, then SDL.
    void Shutdown();

    JobQueue* GetAsyncJobQueue();
    JobQueue* GetSyncJobQueue();
    TaskGraph* GetTaskGraph() { return m_taskGraph.get(); }

    bool running = false;
    bool profileSlowFrames = false;
    bool profilerOutput = false;
    bool traceOutput = false;
    // Seconds between the starts of the last two frames.
    float deltaTime = 0.0f;
    // Seconds since Run started.
    double totalTime = 0.0;

    const RefCountedPtr<Lifecycle>& GetCurrentLifecycle() const { return m_current; }

protected:
    virtual bool OnStartup() { return true; }
    virtual void OnShutdown() {}
    virtual void HandleJobs();
    virtual void BeginFrame() {}
    virtual void PreUpdate() {}
    virtual void PostUpdate() {}
    virtual void EndFrame() {}

    // Stops and joins the worker threads; jobs still queued are cancelled.
    // The job queues are gone afterwards.
    void StopWorkers();

    // Places a lifecycle before the queue (the next one to start).
    void SetPrioritized(RefCountedPtr<Lifecycle> lifecycle) { m_prioritized = std::move(lifecycle); }

private:
    bool StartLifecycle();
    void EndLifecycle();

    RefCountedPtr<Lifecycle> m_current;
    RefCountedPtr<Lifecycle> m_prioritized;
    std::deque<RefCountedPtr<Lifecycle>> m_queue;
    std::unique_ptr<TaskGraph> m_taskGraph;
    std::unique_ptr<SyncJobQueue> m_syncJobQueue;
    // Whether the main loop runs: between its first frame and its end.
    bool m_looping = false;
    std::chrono::steady_clock::time_point m_firstFrame;
};
