// The task graph at the edges of what the system gives it: no workers at all,
// and threads the system refuses to start. Each case runs in a child process,
// so that a hang fails the test with a message instead of stalling the run,
// and a thread limit set for the case stays in the child.

#include "core/Job.h"
#include "core/Log.h"
#include "core/TaskGraph.h"
#include "core/ThreadActivity.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Runs the body in a forked child, which ends with the body's status (0 for
// success). Answers a description of what went wrong, or "" when the child
// ended with 0. A child that hangs is ended once it has been idle (none of
// its threads running or waiting for a processor: blocked for good) or one
// of its threads has spun for far longer than the cases take, however
// loaded the machine.
std::string RunInChild(const std::function<int()>& body) {
    constexpr std::chrono::seconds kIdle{30}, kSpun{60};
    const pid_t pid = ::fork();
    if (pid < 0)
        return "fork failed";
    if (pid == 0)
        ::_exit(body()); // no leak check or static destructors in the child
    ThreadActivity activity(pid);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        activity.Update();
        if (activity.Idle() >= kIdle || activity.MostByOneThread() >= kSpun) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return activity.Idle() >= kIdle ? "blocked for good" : "spinning for good";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (WIFSIGNALED(status))
        return "ended by signal " + std::to_string(WTERMSIG(status));
    if (WEXITSTATUS(status) != 0)
        return "failed with status " + std::to_string(WEXITSTATUS(status));
    return "";
}

class CountedJob : public Job {
public:
    explicit CountedJob(int& runs) : m_runs(runs) {}
    void OnRun() override { ++m_runs; }
    void OnFinish() override {}

private:
    int& m_runs;
};

class CountedTask : public Task {
public:
    explicit CountedTask(std::atomic<int>& runs) : m_runs(runs) {}
    void OnExecute(TaskRange) override { m_runs.fetch_add(1); }

private:
    std::atomic<int>& m_runs;
};

} // namespace

TEST(TaskGraphLimits, QueuingPastAFullJobRingWithoutWorkersFinishes) {
    // Nothing empties the ring: the queuing thread has to run jobs itself.
    const std::string problem = RunInChild([] {
        constexpr int kJobs = int(TaskGraph::Ring::kSize) * 2 + 100;
        int runs = 0;
        {
            TaskGraph graph;
            std::vector<Job::Handle> handles; // a dropped handle cancels its job
            for (int i = 0; i < kJobs; ++i)
                handles.push_back(graph.GetJobQueue()->Queue(new CountedJob(runs)));
            if (runs < kJobs - int(TaskGraph::Ring::kSize))
                return 2;
            // Those run here come back to the main thread like any others.
            if (graph.GetJobQueue()->FinishJobs() != unsigned(runs))
                return 3;
        }
        return 0;
    });
    EXPECT_EQ(problem, "");
}

TEST(TaskGraphLimits, RefusedThreadsLeaveFewerWorkersAndTheGraphWorks) {
    const std::string problem = RunInChild([] {
        // The thread limit binds only users without privileges; a child of
        // a root run drops them first.
        if (::geteuid() == 0 && ::setuid(65534) != 0)
            return 4;
        const rlimit none = {1, 1};
        if (::setrlimit(RLIMIT_NPROC, &none) != 0)
            return 5;
        int warnings = 0;
        ScopedConnection listener(
            Log::GetLog().listeners.connect([&](Time::DateTime, Log::Severity level, std::string_view text) {
                if (level == Log::Severity::Warning &&
                    text.find("Could not start worker thread 1 of 4") != std::string_view::npos)
                    ++warnings;
            }));
        TaskGraph graph;
        if (graph.SetWorkerThreads(4) != 0 || graph.GetNumWorkerThreads() != 0 || warnings != 1)
            return 6;
        // The main thread runs the tasks of a set it waits for.
        std::atomic<int> runs{0};
        TaskSet* set = new TaskSet;
        for (int i = 0; i < 10; ++i)
            set->AddTask(new CountedTask(runs));
        graph.QueueTaskSet(set);
        graph.WaitForTaskSet(set);
        return runs.load() == 10 ? 0 : 7;
    });
    EXPECT_EQ(problem, "");
}
