#include "TerrainTestBody.h"

#include "app/CvGlobals.h"
#include "core/StepContext.h"
#include "core/TaskGraph.h"
#include "terrain/GeoSphere.h"

#include <gtest/gtest.h>

#include "../support/Watchdog.h"
#include <thread>

namespace {

// Updates (finishing jobs between them) until the sphere's roots all have data.
void UpdateUntilRunning(TaskGraph& graph, GeoSphere& sphere) {
    for (long spins = 0; sphere.GetInitStage() < 3; ++spins) {
        if (spins > 20'000'000) {
            ADD_FAILURE() << "the roots never got their data";
            return;
        }
        graph.GetJobQueue()->FinishJobs();
        BaseSphere::UpdateAllBaseSphereDerivatives(StepContext::AtRate(1).length);
        std::this_thread::yield();
    }
}

} // namespace

// A detail change drops every sphere's patches and terrain and builds them
// again for the new grid; a negative detail counts as 0. Without a job queue
// a sphere waits instead of asking.
TEST(GeoSphereDetail, ChangeRebuildsEverySphereForTheNewGrid) {
    TaskGraph graph;
    graph.SetWorkerThreads(2);
    Cv::detail.planets = 4;
    BaseSphere::Init(nullptr, nullptr);
    auto body = MakeBody(SystemBodyType::PLANET_TERRESTRIAL, 5);
    {
        GeoSphere idle(body.get());
        idle.Update(StepContext::AtRate(1).length);
        EXPECT_EQ(idle.GetInitStage(), 0);
    }
    BaseSphere::Uninit();

    BaseSphere::Init(nullptr, graph.GetJobQueue());
    GeoSphere sphere(body.get());
    EXPECT_EQ(GeoPatchContext::edgeLength, 35);
    EXPECT_EQ(sphere.GetMaxPatchDepth(), 11);
    UpdateUntilRunning(graph, sphere);
    const Terrain* before = sphere.GetTerrain().Get();

    Cv::detail.planets = -3;
    BaseSphere::OnChangeDetailLevel(nullptr);
    EXPECT_EQ(GeoPatchContext::edgeLength, 11);
    EXPECT_EQ(sphere.GetInitStage(), 0);
    EXPECT_FALSE(sphere.GetRoot(0));
    EXPECT_NE(sphere.GetTerrain().Get(), before);
    EXPECT_EQ(sphere.GetMaxPatchDepth(), 13);
    UpdateUntilRunning(graph, sphere);
    for (int face = 0; face < 6; ++face) {
        ASSERT_TRUE(sphere.GetRoot(face));
        EXPECT_EQ(sphere.GetRoot(face)->GetData()->n, 9);
    }
    Cv::detail.planets = 0;
    BaseSphere::Uninit();
}
