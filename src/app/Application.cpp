#include "app/Application.h"

#include "core/FileSystem.h"
#include "core/OS.h"
#include "core/StringName.h"
#include "core/SyncJobQueue.h"
#include "core/TaskGraph.h"
#include "core/TerminateSignal.h"

#include <SDL.h>

#include <chrono>
#include <limits>
#include <stdexcept>

Application::Application() = default;

Application::~Application() {
    // The workers go first: they may still be running jobs whose results the
    // rest of the application owns.
    m_taskGraph.reset();
    m_syncJobQueue.reset();
    m_queue.clear();
    m_prioritized.Reset();
    m_current.Reset();
}

void Application::QueueLifecycle(RefCountedPtr<Lifecycle> lifecycle) {
    if (!lifecycle)
        throw std::runtime_error("Invalid Lifecycle object pushed to Application queue!");
    m_queue.push_back(std::move(lifecycle));
}

bool Application::Startup() {
    OS::DisableWindowGhosting();
    m_taskGraph = std::make_unique<TaskGraph>();
    // Once the program is asked to end, its workers start no queued job: the
    // ordered end does not wait behind work whose result nobody will see.
    m_taskGraph->SetStopFlag(&TerminateSignal::Requested());
    m_syncJobQueue = std::make_unique<SyncJobQueue>();
    // The data sources are mounted once per process, however many
    // applications it starts.
    static const bool fileSystemReady = (FileSystem::Init(), true);
    (void)fileSystemReady;
    FileSystem::MakeUserDir();
    SDL_InitSubSystem(SDL_INIT_EVENTS);
    return OnStartup();
}

void Application::Shutdown() {
    OnShutdown();
    StopWorkers();
    SDL_Quit();
}

void Application::StopWorkers() {
    m_taskGraph.reset();
    m_syncJobQueue.reset();
}

JobQueue* Application::GetAsyncJobQueue() {
    return m_taskGraph ? m_taskGraph->GetJobQueue() : nullptr;
}

JobQueue* Application::GetSyncJobQueue() {
    return m_syncJobQueue.get();
}

bool Application::StartLifecycle() {
    if (!m_prioritized && m_queue.empty())
        return false;
    if (m_current)
        throw std::runtime_error("Attempt to start a new lifecycle object while one is still active!");
    if (m_prioritized) {
        m_current = std::move(m_prioritized);
        m_prioritized.Reset();
    } else {
        m_current = std::move(m_queue.front());
        m_queue.pop_front();
    }
    m_current->application = this;
    m_current->Start();
    return true;
}

void Application::EndLifecycle() {
    if (m_prioritized)
        throw std::runtime_error("Unable to prioritize lifecycle object due to already-prioritized "
                                 "lifecycle. Did you mess up your "
                                 "control flow?");
    m_current->End();
    m_current->application = nullptr;
    m_current->endRequested = false;
    // Taken over, not copied: a lifecycle object that runs again later must
    // not hand over to the one it had last time.
    m_prioritized = std::move(m_current->next);
    m_current->next.Reset();
    m_current.Reset();
}

void Application::Run() {
    if (m_queue.empty())
        throw std::runtime_error(
            "Application::Run must have a queued lifecycle object (did you forget to queue one?)");
    while (RunFrames(std::numeric_limits<int>::max())) {
    }
}

bool Application::RunFrames(int count) {
    using Clock = std::chrono::steady_clock;
    if (!m_looping) {
        // The clock starts with the loop.
        m_firstFrame = Clock::now();
        m_looping = true;
        running = true;
        totalTime = 0.0;
    }
    for (int frame = 0; frame < count; frame++) {
        const auto now = Clock::now();
        const double elapsed = std::chrono::duration<double>(now - m_firstFrame).count();
        deltaTime = float(elapsed - totalTime);
        totalTime = elapsed;

        if (!m_current && (!StartLifecycle() || !m_current)) {
            m_looping = false;
            return false;
        }

        BeginFrame();
        PreUpdate();
        m_current->Update(deltaTime);
        HandleJobs();
        PostUpdate();
        EndFrame();

        // A terminate signal ends the loop as the window's quit event does.
        if (TerminateSignal::Requested().load())
            running = false;
        if (m_current->endRequested || !running) {
            EndLifecycle();
            if (!running) {
                m_looping = false;
                return false;
            }
        }
    }
    return true;
}

void Application::HandleJobs() {
    m_taskGraph->RunMainThreadTasks();
    m_syncJobQueue->RunJobs(1);
    m_syncJobQueue->FinishJobs();
    m_taskGraph->GetJobQueue()->FinishJobs();
    StringName::GetInternTable().Sweep(false);
}
