/*
 * Paints two faces of one gas giant as jobs on two workers, then repaints them here and compares
 * the pixels byte for byte. Results reach the local vector through the receiver while the main
 * thread repeats FinishJobs. The wait is bounded, so a lost result ends in a failed size check,
 * not a hang.
 */
#include "TerrainTestBody.h"

#include "core/TaskGraph.h"
#include "terrain/GasGiantJobs.h"

#include <gtest/gtest.h>

#include "../support/Watchdog.h"
#include <cstring>
#include <thread>
#include <vector>

namespace {

const vector3d kFaces[2][4] = {{vector3d(1, 1, 1).Normalized(), vector3d(-1, 1, 1).Normalized(),
                                vector3d(-1, -1, 1).Normalized(), vector3d(1, -1, 1).Normalized()},
                               {vector3d(1, -1, 1).Normalized(), vector3d(-1, -1, 1).Normalized(),
                                vector3d(-1, -1, -1).Normalized(), vector3d(1, -1, -1).Normalized()}};

} // namespace

// Faces painted on workers arrive on the main thread with the body's path,
// equal to faces painted on this thread; the job keeps the terrain alive.
TEST(GasGiantJobs, WorkerFacesMatchAndKeepTheirTerrain) {
    auto body = MakeBody(SystemBodyType::PLANET_GAS_GIANT, 4);
    RefCountedPtr<Terrain> terrain = Instance(*body);
    std::vector<std::unique_ptr<GasGiantJobs::TextureFaceResult>> results;
    GasGiantJobs::SetTextureFaceReceiver(
        [&](const SystemPath& path, std::unique_ptr<GasGiantJobs::TextureFaceResult> r) {
            EXPECT_EQ(path, body->GetPath());
            results.push_back(std::move(r));
        });
    TaskGraph graph;
    graph.SetWorkerThreads(2);
    std::vector<Job::Handle> handles;
    for (int f = 0; f < 2; ++f)
        handles.push_back(graph.GetJobQueue()->Queue(new GasGiantJobs::SingleTextureFaceJob(
            GasGiantJobs::TextureFaceRequest::Create(kFaces[f], body->GetPath(), f, 33, terrain))));
    // Needed for repainting below, and as the one reference the final count expects.
    RefCountedPtr<Terrain> alive = terrain;
    terrain.Reset();
    for (long spins = 0; results.size() < 2 && spins < 50'000'000; ++spins) {
        graph.GetJobQueue()->FinishJobs();
        std::this_thread::yield();
    }
    // The receiver captures locals by reference, so it is cleared before the first ASSERT that
    // could leave the test.
    GasGiantJobs::SetTextureFaceReceiver({});
    ASSERT_EQ(results.size(), 2u);
    for (const auto& r : results) {
        // Results may arrive in either order, so the corners are chosen by the result's own face,
        // not its position.
        auto local =
            GasGiantJobs::TextureFaceRequest::Create(kFaces[r->face], body->GetPath(), r->face, 33, alive);
        GasGiantJobs::GenerateFaceTexture(*local);
        EXPECT_EQ(r->size, 33);
        EXPECT_EQ(std::memcmp(r->pixels.get(), local->pixels.get(), 33 * 33 * 4), 0) << r->face;
    }
    // Handles and results still exist here, so a count of 1 shows that neither holds on to the
    // terrain.
    EXPECT_EQ(alive->GetRefCount(), 1);
}
