#include "CubeFaceCorners.h"
#include "TestPatchSphere.h"

#include "core/TaskGraph.h"
#include "terrain/PatchJobs.h"

#include <gtest/gtest.h>

#include "../support/Watchdog.h"
#include <cstring>
#include <functional>
#include <latch>
#include <semaphore>
#include <thread>

namespace {

void FinishUntil(JobQueue* queue, const std::function<bool()>& done) {
    for (long spins = 0; !done(); ++spins) {
        if (spins > 50'000'000) {
            ADD_FAILURE() << "jobs never came back";
            return;
        }
        queue->FinishJobs();
        std::this_thread::yield();
    }
}

// Holds the only worker until released, so later jobs wait unstarted.
class GateJob : public Job {
public:
    GateJob(std::latch& entered, std::binary_semaphore& open) : m_entered(entered), m_open(open) {}
    void OnRun() override {
        m_entered.count_down();
        m_open.acquire();
    }
    void OnFinish() override {}

private:
    std::latch& m_entered;
    std::binary_semaphore& m_open;
};

std::unique_ptr<QuadPatchRequest> FaceRequest(const SystemPath& path, RefCountedPtr<Terrain> terrain, int n) {
    return std::make_unique<QuadPatchRequest>(kFace, vector3d(0, 0, 1), 0, path, GeoPatchKey::Root(0), n,
                                              1.0 / (n - 1), std::move(terrain));
}

struct Captured {
    std::unique_ptr<SQuadSplitResult> quad;
    int singles = 0, quads = 0;
};

void CaptureResults(Captured& c) {
    PatchResultReceivers::Set(
        [&c](const SystemPath&, SSingleSplitResult* r) {
            ++c.singles;
            r->OnCancel();
            delete r;
        },
        [&c](const SystemPath&, SQuadSplitResult* r) {
            ++c.quads;
            c.quad.reset(r);
        });
}

} // namespace

// Children computed from one shared grid on a worker: where two touch, they
// carry the very same heights and normals.
TEST(PatchJobs, SiblingsShareEdgesBitIdentical) {
    auto body = MakeBody(SystemBodyType::PLANET_TERRESTRIAL, 11);
    RefCountedPtr<Terrain> terrain = Instance(*body);
    Captured captured;
    CaptureResults(captured);
    TaskGraph graph;
    graph.SetWorkerThreads(2);
    const int n = 17;
    Job::Handle handle =
        graph.GetJobQueue()->Queue(new QuadPatchJob(FaceRequest(body->GetPath(), terrain, n)));
    FinishUntil(graph.GetJobQueue(), [&] { return captured.quads == 1; });
    PatchResultReceivers::Set({}, {});
    ASSERT_TRUE(captured.quad);
    const SQuadSplitResult& r = *captured.quad;
    EXPECT_EQ(r.face, 0);
    EXPECT_EQ(r.depth, 0);
    // (child, index of its edge vertex k) pairs that must agree.
    struct Edge {
        int a, b;
        std::function<int(int)> ia, ib;
    };
    const Edge edges[] = {
        {0, 1, [n](int k) { return k * n + n - 1; }, [n](int k) { return k * n; }}, // 0 right, 1 left
        {0, 3, [n](int k) { return (n - 1) * n + k; }, [](int k) { return k; }},    // 0 bottom, 3 top
        {1, 2, [n](int k) { return (n - 1) * n + k; }, [](int k) { return k; }},    // 1 bottom, 2 top
        {3, 2, [n](int k) { return k * n + n - 1; }, [n](int k) { return k * n; }}, // 3 right, 2 left
    };
    for (const Edge& e : edges) {
        for (int k = 0; k < n; ++k) {
            const PatchResultData &a = r.data[e.a], &b = r.data[e.b];
            EXPECT_EQ(std::memcmp(&a.heights[e.ia(k)], &b.heights[e.ib(k)], sizeof(double)), 0)
                << e.a << e.b << k;
            EXPECT_EQ(std::memcmp(&a.normals[e.ia(k)], &b.normals[e.ib(k)], sizeof(vector3f)), 0)
                << e.a << e.b;
        }
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r.data[i].n, n);
        EXPECT_EQ(r.data[i].key.value, GeoPatchKey::Root(0).WithChild(1, i).value);
    }
    // The children's outer corners are the parent's.
    EXPECT_EQ(r.data[0].corners[0], kFace[0]);
    EXPECT_EQ(r.data[2].corners[2], kFace[2]);
}

// A job given up before a worker took it never runs, never reaches the
// receivers, and lets go of its terrain; arrays left behind would show as
// leaks under the address sanitizer.
TEST(PatchJobs, CancelBeforeRunFreesAllAndReportsNothing) {
    auto body = MakeBody(SystemBodyType::PLANET_TERRESTRIAL, 11);
    RefCountedPtr<Terrain> terrain = Instance(*body);
    Captured captured;
    CaptureResults(captured);
    {
        TaskGraph graph;
        graph.SetWorkerThreads(1);
        JobQueue* queue = graph.GetJobQueue();
        std::latch entered(1);
        std::binary_semaphore open(0);
        Job::Handle gate = queue->Queue(new GateJob(entered, open));
        entered.wait();
        Job::Handle quad = queue->Queue(new QuadPatchJob(FaceRequest(body->GetPath(), terrain, 9)));
        Job::Handle single = queue->Queue(new SinglePatchJob(std::make_unique<SinglePatchRequest>(
            kFace, vector3d(0, 0, 1), 0, body->GetPath(), GeoPatchKey::Root(0), 9, 0.125, terrain)));
        EXPECT_EQ(terrain->GetRefCount(), 3);
        quad = Job::Handle();
        single = Job::Handle();
        open.release();
        FinishUntil(queue, [&] { return !gate.HasJob(); });
        for (int i = 0; i < 100 && terrain->GetRefCount() > 1; ++i) {
            queue->FinishJobs();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    PatchResultReceivers::Set({}, {});
    EXPECT_EQ(captured.quads + captured.singles, 0);
    EXPECT_EQ(terrain->GetRefCount(), 1);
}

// Results for a body with no sphere are cancelled by the receiver; a result
// for a patch that is gone is cancelled by the tree.
TEST(PatchJobs, ResultsForUnknownBodiesAndPathsAreCancelled) {
    SetDetail(0);
    auto body = MakeBody(SystemBodyType::PLANET_TERRESTRIAL, 11);
    TaskGraph graph;
    graph.SetWorkerThreads(2);
    TestPatchSphere sphere(*body, graph.GetJobQueue(), 4);
    sphere.CreateRoots();
    // A body elsewhere: its result finds no sphere.
    Job::Handle stray = graph.GetJobQueue()->Queue(
        new QuadPatchJob(FaceRequest(SystemPath(9, 9, 9, 1, 1), sphere.GetTerrain(), 9)));
    // A split of a child that does not exist.
    auto request = FaceRequest(body->GetPath(), sphere.GetTerrain(), 9);
    request->depth = 2;
    request->key = GeoPatchKey::Root(0).WithChild(1, 2).WithChild(2, 3);
    Job::Handle lost = graph.GetJobQueue()->Queue(new QuadPatchJob(std::move(request)));
    FinishUntil(graph.GetJobQueue(), [&] {
        return !stray.HasJob() && !lost.HasJob() && sphere.results.SingleCount() == 6 &&
               sphere.results.QuadCount() == 1;
    });
    sphere.Deliver();
    for (auto& root : sphere.roots) {
        EXPECT_TRUE(root->HasHeights());
        EXPECT_FALSE(root->HasChildren());
    }
}
