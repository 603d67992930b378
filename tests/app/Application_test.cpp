#include "app/Application.h"
#include "core/Job.h"
#include "core/TaskGraph.h"
#include "core/TerminateSignal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Trace = std::vector<std::string>;

// Records every frame hook in order.
class TracingApp : public Application {
public:
    Trace trace;
    using Application::SetPrioritized;

protected:
    void BeginFrame() override { trace.push_back("begin"); }
    void PreUpdate() override { trace.push_back("pre"); }
    void HandleJobs() override {
        trace.push_back("jobs");
        Application::HandleJobs();
    }
    void PostUpdate() override { trace.push_back("post"); }
    void EndFrame() override { trace.push_back("end"); }
};

// A lifecycle that records its calls under its name and runs a hook on each
// update (the hook gets the update's number, from 1).
class Phase : public Application::Lifecycle {
public:
    Phase(TracingApp& app, std::string name, std::function<void(Phase&, int)> onUpdate = {})
        : m_app(app), m_name(std::move(name)), m_onUpdate(std::move(onUpdate)) {}
    int updates = 0;
    bool sawApplication = false;

protected:
    void Start() override {
        sawApplication = application == &m_app;
        m_app.trace.push_back(m_name + ".start");
    }
    void Update(float) override {
        m_app.trace.push_back(m_name + ".update");
        ++updates;
        if (m_onUpdate)
            m_onUpdate(*this, updates);
    }
    void End() override { m_app.trace.push_back(m_name + ".stop"); }

private:
    TracingApp& m_app;
    std::string m_name;
    std::function<void(Phase&, int)> m_onUpdate;
};

RefCountedPtr<Phase> MakePhase(TracingApp& app, const std::string& name,
                               std::function<void(Phase&, int)> f = {}) {
    return RefCountedPtr<Phase>(new Phase(app, name, std::move(f)));
}

// Ends after the given number of updates.
std::function<void(Phase&, int)> EndAfter(int n) {
    return [n](Phase& p, int update) {
        if (update == n)
            p.endRequested = true;
    };
}

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(app.Startup()); }
    void TearDown() override { app.Shutdown(); }
    TracingApp app;
};

std::string RuntimeErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(no exception)";
}

} // namespace

TEST_F(ApplicationTest, GuardsOfTheCallOrder) {
    EXPECT_EQ(RuntimeErrorOf([&] { app.Run(); }),
              "Application::Run must have a queued lifecycle object (did you forget to queue one?)");
    EXPECT_TRUE(app.trace.empty());
    EXPECT_EQ(RuntimeErrorOf([&] { app.QueueLifecycle(nullptr); }),
              "Invalid Lifecycle object pushed to Application queue!");
}

TEST_F(ApplicationTest, FrameOrderAndHandOver) {
    auto menu = MakePhase(app, "menu", EndAfter(2));
    auto game = MakePhase(app, "game", [&](Phase& p, int update) {
        if (update == 1)
            p.endRequested = true;
    });
    auto death = MakePhase(app, "death", EndAfter(1));
    // The game hands over to the death screen before the queue's next entry.
    game->next = death;
    app.QueueLifecycle(menu);
    app.QueueLifecycle(game);
    app.QueueLifecycle(MakePhase(app, "last", EndAfter(1)));
    app.Run();

    const Trace frame = {"begin", "pre", "?", "jobs", "post", "end"};
    auto f = [&](const std::string& update) {
        Trace t = frame;
        t[2] = update;
        return t;
    };
    Trace expected;
    auto add = [&](const Trace& t) { expected.insert(expected.end(), t.begin(), t.end()); };
    add({"menu.start"});
    add(f("menu.update"));
    add(f("menu.update"));
    add({"menu.stop", "game.start"});
    add(f("game.update"));
    add({"game.stop", "death.start"});
    add(f("death.update"));
    add({"death.stop", "last.start"});
    add(f("last.update"));
    add({"last.stop"});
    // The queue is empty now: the loop returns without another frame.
    EXPECT_EQ(app.trace, expected);
    EXPECT_TRUE(menu->sawApplication);
    EXPECT_EQ(menu->application, nullptr);
    EXPECT_FALSE(menu->endRequested);
    // The hand-over took the next lifecycle: a game started again later must
    // not go to the old death screen.
    EXPECT_EQ(game->next.Get(), nullptr);
}

TEST_F(ApplicationTest, ReusedLifecycleDoesNotHandOverToAStaleNext) {
    int gamesPlayed = 0;
    auto death = MakePhase(app, "death", EndAfter(1));
    RefCountedPtr<Phase> game;
    game = MakePhase(app, "game", [&](Phase& p, int) {
        ++gamesPlayed;
        if (gamesPlayed == 1)
            p.next = death; // the first game ends in a death
        p.endRequested = true;
    });
    auto menu = MakePhase(app, "menu", [&](Phase& p, int update) {
        if (update == 1) {
            p.next = game;
            p.endRequested = true;
        }
    });
    app.QueueLifecycle(menu);
    // After the death screen the same game object runs again from the queue.
    app.QueueLifecycle(game);
    app.QueueLifecycle(MakePhase(app, "quit", [&](Phase&, int) { app.running = false; }));
    app.Run();
    int deaths = 0;
    for (const auto& line : app.trace)
        deaths += line == "death.start";
    EXPECT_EQ(gamesPlayed, 2);
    EXPECT_EQ(deaths, 1);
}

TEST_F(ApplicationTest, QuitEndsTheActiveLifecycleAndStartsNoOther) {
    auto menu = MakePhase(app, "menu", [&](Phase&, int update) {
        if (update == 3)
            app.running = false;
    });
    auto never = MakePhase(app, "never");
    app.QueueLifecycle(menu);
    app.QueueLifecycle(never);
    app.Run();
    EXPECT_EQ(menu->updates, 3);
    ASSERT_GE(app.trace.size(), 2u);
    // The quit frame still runs to its end, then the lifecycle's End.
    EXPECT_EQ(app.trace[app.trace.size() - 2], "end");
    EXPECT_EQ(app.trace.back(), "menu.stop");
    EXPECT_EQ(never->updates, 0);
    EXPECT_FALSE(app.running);
}

// Frames run in batches go on where the last batch stopped, hand over as the
// whole loop does, and report the end.
TEST_F(ApplicationTest, FramesInBatchesContinueTheLoop) {
    auto menu = MakePhase(app, "menu", EndAfter(3));
    auto game = MakePhase(app, "game", EndAfter(2));
    app.QueueLifecycle(menu);
    app.QueueLifecycle(game);
    EXPECT_TRUE(app.RunFrames(2));
    EXPECT_EQ(menu->updates, 2);
    EXPECT_EQ(game->updates, 0);
    EXPECT_TRUE(app.RunFrames(2));
    EXPECT_EQ(menu->updates, 3);
    EXPECT_EQ(game->updates, 1);
    // The game's last frame, then nothing is left to start.
    EXPECT_FALSE(app.RunFrames(5));
    EXPECT_EQ(game->updates, 2);
    EXPECT_EQ(app.trace.back(), "game.stop");
    EXPECT_GE(app.totalTime, 0.0);
}

TEST_F(ApplicationTest, EndingWhilePrioritisedSlotIsFullThrows) {
    // "a" ends handing over to "b"; during the same frame another piece of
    // code has put "c" before the queue: the hand-over cannot take place.
    auto other = MakePhase(app, "c");
    auto first = MakePhase(app, "a", [&](Phase& p, int) {
        p.next = MakePhase(app, "b");
        p.endRequested = true;
        app.SetPrioritized(other);
    });
    app.QueueLifecycle(first);
    EXPECT_EQ(
        RuntimeErrorOf([&] { app.Run(); }),
        "Unable to prioritize lifecycle object due to already-prioritized lifecycle. Did you mess up your "
        "control flow?");
}

namespace {

struct JobCounts {
    int runs = 0, finishes = 0, cancels = 0;
};

// Counts where its parts ran.
class CountingJob : public Job {
public:
    explicit CountingJob(JobCounts& counts) : m_counts(counts) {}
    void OnRun() override { ++m_counts.runs; }
    void OnFinish() override { ++m_counts.finishes; }
    void OnCancel() override { ++m_counts.cancels; }

private:
    JobCounts& m_counts;
};

} // namespace

TEST_F(ApplicationTest, FramesRunOneMainThreadJobAndFinishBackgroundJobs) {
    JobCounts sync;
    std::vector<Job::Handle> handles;
    for (int i = 0; i < 3; ++i)
        handles.push_back(app.GetSyncJobQueue()->Queue(new CountingJob(sync)));

    JobCounts async;
    app.GetTaskGraph()->SetWorkerThreads(1);
    handles.push_back(app.GetAsyncJobQueue()->Queue(new CountingJob(async)));

    std::vector<int> syncFinishedPerFrame;
    app.QueueLifecycle(MakePhase(app, "load", [&](Phase& p, int update) {
        syncFinishedPerFrame.push_back(sync.finishes);
        // Runs until the background job is handed over (no time limit: the
        // handle's finish callback runs on this thread in HandleJobs).
        if (update > 3 && async.finishes == 1)
            p.endRequested = true;
    }));
    app.Run();
    // One main-thread job per frame: 0 before the first frame's jobs, then 1, 2, 3.
    ASSERT_GE(syncFinishedPerFrame.size(), 4u);
    EXPECT_EQ((std::vector<int>(syncFinishedPerFrame.begin(), syncFinishedPerFrame.begin() + 4)),
              (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(sync.runs, 3);
    EXPECT_EQ(async.runs, 1);
    EXPECT_EQ(async.finishes, 1);
}

// Once a terminate signal came, the application's workers start no queued
// job: each is given up and its owner told, and the ordered end does not
// wait behind it. In a process of its own, which the signal is for; its
// status is ten for each run of a job queued after the signal and one for
// each cancel.
TEST_F(ApplicationTest, WorkersStartNoJobOnceATerminateSignalCame) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TerminateSignal::Catch({std::chrono::minutes(10), std::chrono::minutes(10)});
            app.GetTaskGraph()->SetWorkerThreads(1);
            ::raise(SIGTERM);
            JobCounts counts;
            const Job::Handle handle = app.GetAsyncJobQueue()->Queue(new CountingJob(counts));
            while (handle.HasJob()) {
                app.GetAsyncJobQueue()->FinishJobs();
                std::this_thread::yield();
            }
            std::_Exit(10 * counts.runs + counts.cancels);
        },
        testing::ExitedWithCode(1), "");
}
