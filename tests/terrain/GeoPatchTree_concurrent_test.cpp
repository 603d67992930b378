#include "TestPatchSphere.h"

#include "core/TaskGraph.h"

#include <gtest/gtest.h>

#include "../support/Watchdog.h"
#include <functional>
#include <thread>

namespace {

// Runs sphere updates, finishing jobs between them, until done holds.
void UpdateUntil(TaskGraph& graph, TestPatchSphere& sphere, const vector3d& camera,
                 const std::function<bool()>& done) {
    const PatchFrustum everything;
    for (long spins = 0; !done(); ++spins) {
        if (spins > 20'000'000) {
            ADD_FAILURE() << "the tree never got there";
            return;
        }
        graph.GetJobQueue()->FinishJobs();
        sphere.Update(camera, everything);
        std::this_thread::yield();
    }
}

bool AllRootsHaveHeights(const TestPatchSphere& sphere) {
    for (const auto& root : sphere.roots)
        if (!root->HasHeights())
            return false;
    return true;
}

// Delivers results without any level-of-detail work until the roots have
// their first data.
void WaitForRoots(TaskGraph& graph, TestPatchSphere& sphere) {
    for (long spins = 0; !AllRootsHaveHeights(sphere); ++spins) {
        if (spins > 20'000'000) {
            ADD_FAILURE() << "the roots never got their data";
            return;
        }
        graph.GetJobQueue()->FinishJobs();
        sphere.Deliver();
        std::this_thread::yield();
    }
}

int Deepest(const TestPatchSphere& sphere) {
    int count = 0, deepest = 0;
    for (const auto& root : sphere.roots)
        CountPatches(*root, count, deepest);
    return deepest;
}

// Every live patch holds data of the current grid size.
void ExpectGrid(const GeoPatch& p, int n) {
    ASSERT_TRUE(p.GetData());
    EXPECT_EQ(p.GetData()->n, n);
    if (p.HasChildren())
        for (int i = 0; i < 4; ++i)
            ExpectGrid(*p.GetChild(i), n);
}

class GeoPatchTree : public ::testing::Test {
protected:
    void SetUp() override { SetDetail(0); }
    std::unique_ptr<SystemBody> body = MakeBody(SystemBodyType::PLANET_TERRESTRIAL, 11);
    TaskGraph graph;
};

} // namespace

// Flying down to the surface refines to the depth limit under the camera;
// flying away merges back to the roots, and no patch is left waiting.
TEST_F(GeoPatchTree, RefinesTowardsTheCameraAndMergesOnTheWayOut) {
    graph.SetWorkerThreads(3);
    TestPatchSphere sphere(*body, graph.GetJobQueue(), 5);
    sphere.CreateRoots();
    const vector3d near(0.01, 0.02, 1.01), far(0, 0, 200);
    UpdateUntil(graph, sphere, near, [&] { return Deepest(sphere) == 5; });
    int count = 0, deepest = 0;
    CountPatches(*sphere.roots[0], count, deepest);
    EXPECT_EQ(deepest, 5);
    // The far side holds only the first split of its root.
    CountPatches(*sphere.roots[5], count = 0, deepest = 0);
    EXPECT_EQ(deepest, 1);
    UpdateUntil(graph, sphere, far, [&] {
        for (const auto& root : sphere.roots)
            if (!root->SubtreeIdle() || Deepest(sphere) > 1)
                return false;
        return true;
    });
    for (const auto& root : sphere.roots) {
        EXPECT_TRUE(root->SubtreeIdle());
        ExpectGrid(*root, 9);
    }
}

// Results made for one grid size and delivered after the detail level
// changed are dropped, and their patches ask again at the new size.
TEST_F(GeoPatchTree, DetailChangeInFlightDropsOldGridsAndAsksAgain) {
    graph.SetWorkerThreads(2);
    TestPatchSphere sphere(*body, graph.GetJobQueue(), 3);
    sphere.CreateRoots();
    SetDetail(3); // the root jobs in flight still make 9 x 9 grids
    WaitForRoots(graph, sphere);
    for (const auto& root : sphere.roots)
        EXPECT_EQ(root->GetData()->n, 33);
    // Splits asked at 33, delivered after a change back to 9.
    const PatchFrustum everything;
    sphere.Update({0, 0, 1.05}, everything);
    SetDetail(0);
    UpdateUntil(graph, sphere, {0, 0, 1.05}, [&] { return Deepest(sphere) == 3; });
    int count = 0, deepest = 0;
    CountPatches(*sphere.roots[0], count, deepest);
    for (int i = 0; i < 4; ++i)
        ExpectGrid(*sphere.roots[0]->GetChild(i), 9);
}

// A result refused at the queue's limit frees its patch to ask again; the
// split still happens.
TEST_F(GeoPatchTree, RefusedResultLetsThePatchAskAgain) {
    graph.SetWorkerThreads(2);
    TestPatchSphere sphere(*body, graph.GetJobQueue(), 1);
    sphere.CreateRoots();
    WaitForRoots(graph, sphere);
    // Fill the queue with results for patches that do not exist.
    for (size_t i = 0; i < PatchResultQueue::kMaxResults; ++i) {
        auto* r = new SQuadSplitResult(0, 7);
        r->data[0].key = GeoPatchKey::Root(0).WithChild(1, 1);
        ASSERT_TRUE(sphere.results.Add(r));
    }
    const PatchFrustum everything;
    for (auto& root : sphere.roots)
        root->LODUpdate({0, 0, 3}, everything);
    EXPECT_TRUE(sphere.roots[0]->IsJobPending());
    // The roots' split requests go out as jobs; their results are refused.
    sphere.Update({0, 0, 3}, everything); // delivers the fillers first
    // Refill so every real result meets a full queue.
    for (size_t i = 0; i < PatchResultQueue::kMaxResults; ++i) {
        auto* r = new SQuadSplitResult(0, 7);
        r->data[0].key = GeoPatchKey::Root(0).WithChild(1, 1);
        sphere.results.Add(r);
    }
    for (long spins = 0; sphere.refused < 6 && spins < 50'000'000; ++spins) {
        graph.GetJobQueue()->FinishJobs();
        std::this_thread::yield();
    }
    EXPECT_EQ(sphere.refused, 6);
    sphere.Deliver();
    for (auto& root : sphere.roots) {
        EXPECT_FALSE(root->IsJobPending());
        EXPECT_FALSE(root->HasChildren());
    }
    // Asked again with room in the queue, the splits arrive.
    UpdateUntil(graph, sphere, {0, 0, 3},
                [&] { return Deepest(sphere) == 1 && sphere.roots[5]->HasChildren(); });
}

// A split result for a patch that never asked (a stale one after the roots
// were rebuilt) gives it no children.
TEST_F(GeoPatchTree, ResultsOnlyForAWaitingPatch) {
    graph.SetWorkerThreads(2);
    TestPatchSphere sphere(*body, graph.GetJobQueue(), 2);
    sphere.CreateRoots();
    WaitForRoots(graph, sphere);
    SQuadSplitResult stale(0, 0);
    for (int i = 0; i < 4; ++i) {
        stale.data[i].n = 9;
        stale.data[i].heights.reset(new double[81]());
        stale.data[i].normals.reset(new vector3f[81]);
        stale.data[i].colours.reset(new Color3ub[81]);
        stale.data[i].key = GeoPatchKey::Root(0).WithChild(1, i);
    }
    sphere.roots[0]->AcceptQuadResult(&stale);
    EXPECT_FALSE(sphere.roots[0]->HasChildren());
    EXPECT_FALSE(stale.data[0].heights); // cancelled
    SSingleSplitResult again(0, 0);
    again.data.n = 9;
    again.data.heights.reset(new double[81]());
    again.data.key = GeoPatchKey::Root(0);
    const double* before = sphere.roots[0]->GetData()->heights.get();
    sphere.roots[0]->AcceptSingleResult(&again);
    EXPECT_EQ(sphere.roots[0]->GetData()->heights.get(), before);
}
