// The reader of save summaries keeps its window whatever the workers do:
// never more than its window of jobs out, never more than the window's
// batches taken in by the main thread in one frame, every save asked for
// handed over once, a batch of slow saves shared with other jobs, and
// nothing handed over once the reader is gone.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "../support/WaitableJobQueue.h"
#include "core/JobSet.h"
#include "core/TaskGraph.h"
#include "game/SaveSummaryReader.h"

namespace {

using Json = nlohmann::json;

std::string SaveName(int i) {
    return "save " + std::to_string(i);
}

// The graph and jobs of a program's main thread, frame by frame.
class SummaryFrames : public testing::Test {
protected:
    void SetUp() override { m_graph.SetWorkerThreads(3); }

    std::unique_ptr<SaveSummaryReader> MakeReader(SaveSummaryReader::Read read) {
        return std::make_unique<SaveSummaryReader>(
            m_graph,
            [this](Job* job) {
                ++m_queued;
                m_jobs.Order(job);
            },
            std::move(read),
            [this](const std::string& name, const Json& summary) {
                EXPECT_EQ(summary, Json(name + " read")) << name;
                ++m_delivered[name];
                ++m_deliveredThisFrame;
            });
    }

    // One frame's job handling, as the program's: main-thread tasks, then
    // the jobs done by now, waiting for one when all that can come is a job.
    // False when the tasks left no job out: nothing more is handed over.
    bool Frame() {
        m_deliveredThisFrame = 0;
        m_graph.RunMainThreadTasks();
        if (m_queued == m_finished)
            return false;
        m_queue.WaitForRunJob();
        m_finished += m_queue.FinishJobs();
        return true;
    }

    // Frames until every name up to count came, checking each frame's bounds;
    // false once a frame left nothing to come.
    bool FramesUntilDelivered(size_t count) {
        while (m_delivered.size() < count) {
            if (!Frame())
                return false;
            EXPECT_LE(m_queued - m_finished, SaveSummaryReader::Window);
            EXPECT_LE(m_deliveredThisFrame, SaveSummaryReader::Window * SaveSummaryReader::BatchNames);
        }
        return true;
    }

    TaskGraph m_graph;
    WaitableJobQueue m_queue{m_graph.GetJobQueue()};
    JobSet m_jobs{&m_queue};
    size_t m_queued = 0;
    size_t m_finished = 0;
    std::map<std::string, int> m_delivered;
    size_t m_deliveredThisFrame = 0;
};

Json QuickRead(const std::string& name) {
    return name + " read";
}

} // namespace

TEST_F(SummaryFrames, KeepsItsWindowAndHandsEverySaveOverOnce) {
    auto reader = MakeReader(QuickRead);
    const int count = 3000;
    for (int i = 0; i < count; ++i)
        reader->Ask(SaveName(i));
    // Asked again before its reading began: read once.
    reader->Ask(SaveName(0));
    // Nothing is read before the next frame's tasks.
    EXPECT_EQ(m_queued, 0u);
    ASSERT_TRUE(FramesUntilDelivered(count));
    for (const auto& [name, times] : m_delivered)
        EXPECT_EQ(times, 1) << name;
    // The window was used, not one job per save.
    EXPECT_GE(m_queued, size_t(count) / SaveSummaryReader::BatchNames);
    EXPECT_LT(m_queued, size_t(count));
}

TEST_F(SummaryFrames, ABatchOfSlowSavesLeavesTheRestToOtherJobs) {
    // The first save takes longer than a batch may: the job hands the rest
    // of its batch back, and they are read by jobs of later frames.
    auto reader = MakeReader([](const std::string& name) {
        if (name == SaveName(0))
            std::this_thread::sleep_for(SaveSummaryReader::BatchTime * 3);
        return QuickRead(name);
    });
    const int count = int(SaveSummaryReader::BatchNames);
    for (int i = 0; i < count; ++i)
        reader->Ask(SaveName(i));
    ASSERT_TRUE(FramesUntilDelivered(size_t(count)));
    EXPECT_GE(m_queued, 2u);
    for (const auto& [name, times] : m_delivered)
        EXPECT_EQ(times, 1) << name;
}

TEST_F(SummaryFrames, NothingIsHandedOverOnceTheReaderIsGone) {
    auto reader = MakeReader(QuickRead);
    for (int i = 0; i < 500; ++i)
        reader->Ask(SaveName(i));
    Frame();
    ASSERT_GT(m_queued, 0u);
    const size_t before = m_delivered.size();
    reader.reset();
    // The jobs out end, and no frame starts another or hands anything over.
    while (!m_jobs.IsEmpty())
        Frame();
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(m_delivered.size(), before);
    EXPECT_TRUE(m_jobs.IsEmpty());
}
