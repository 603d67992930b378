#include "TerrainTestBody.h"

#include "core/StepContext.h"
#include "core/TaskGraph.h"
#include "terrain/GeoSphere.h"

#include <gtest/gtest.h>

#include "../support/Watchdog.h"
#include <thread>

// A sphere is settled only once its roots are made and ready to draw (the
// stage after their data came, when a planet is first drawn): not while their
// jobs are out nor the update after their data came. A detail change makes
// it again. No spheres at all are settled.
TEST(GeoSphereSettled, OnlyOnceTheRootsAreReadyToDraw) {
    TaskGraph graph;
    graph.SetWorkerThreads(2);
    BaseSphere::Init(nullptr, graph.GetJobQueue());
    EXPECT_TRUE(GeoSphere::AllSettled());
    auto body = MakeBody(SystemBodyType::PLANET_TERRESTRIAL, 5);
    GeoSphere sphere(body.get());
    for (int round = 0; round < 2; ++round) {
        EXPECT_FALSE(GeoSphere::AllSettled());
        bool sawStages[4] = {};
        for (long spins = 0; !GeoSphere::AllSettled(); ++spins) {
            ASSERT_LT(spins, 20'000'000) << "the roots never got their data";
            graph.GetJobQueue()->FinishJobs();
            BaseSphere::UpdateAllBaseSphereDerivatives(StepContext::AtRate(1).length);
            sawStages[sphere.GetInitStage()] = true;
            EXPECT_EQ(GeoSphere::AllSettled(), sphere.GetInitStage() == 3);
            std::this_thread::yield();
        }
        EXPECT_TRUE(sawStages[1] && sawStages[2] && sawStages[3]);
        BaseSphere::OnChangeDetailLevel(nullptr);
    }
    BaseSphere::Uninit();
}
