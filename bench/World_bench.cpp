// The world's physics step over many free bodies, and the proximity query
// beside a linear scan of the same bodies.

#include <benchmark/benchmark.h>

#include "core/EnumStrings.h"
#include "core/FileSystem.h"
#include "core/Random.h"
#include "core/StepContext.h"
#include "core/SyncJobQueue.h"
#include "galaxy/GalaxyGenerator.h"
#include "galaxy/GalaxyObjectCache.h"
#include "world/DynamicBody.h"
#include "world/Space.h"

#include "../tests/support/TestWorldGame.h"

namespace {

// The world's game: a clock at 0, nothing made for system bodies.
TestWorldGame s_world;

// A free container-sized body: mass 1, no model.
class FreeBody : public DynamicBody {
public:
    void Render(Graphics::Renderer*, const Camera*, const vector3d&, const matrix4x4d&) override {}
};

// The first call does the whole setup and later calls only hand back the galaxy. The job queue is
// static because GalaxyCacheJobs is given its address, which must outlive this call.
RefCountedPtr<Galaxy> BenchGalaxy() {
    static bool done = false;
    static SyncJobQueue jobs;
    if (!done) {
        done = true;
        EnumStrings::Init();
        FileSystem::Init();
        GalaxyCacheJobs::SetQueue(&jobs);
        GalaxyGenerator::Init("legacy", -1);
    }
    return GalaxyGenerator::GetGalaxy();
}

void Populate(Space& space, int n) {
    Random rng(1234);
    for (int i = 0; i < n; i++) {
        auto* b = new FreeBody;
        b->SetFrame(space.GetRootFrame());
        b->SetPosition(vector3d(rng.Double(-1e5, 1e5), rng.Double(-1e5, 1e5), rng.Double(-1e5, 1e5)));
        b->SetVelocity(vector3d(rng.Double(-10, 10), 0, 0));
        space.AddBody(b);
    }
}

void BM_SpaceTimeStep(benchmark::State& state) {
    Space space(nullptr, BenchGalaxy(), nullptr);
    Populate(space, int(state.range(0)));
    double time = 0;
    for (auto _ : state) {
        // The clock moves on before the step, so the first step is given kPhysicsStep and not 0.
        time += kPhysicsStep;
        space.TimeStep(StepContext::AtRate(1, time));
        space.FinishStep();
    }
    // An item is one body stepped once: 50 iterations over 100 bodies count as 5000.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SpaceTimeStep)->Arg(100)->Arg(1000)->Arg(10000);

void BM_BodiesMaybeNear(benchmark::State& state) {
    Space space(nullptr, BenchGalaxy(), nullptr);
    Populate(space, 10000);
    // Nothing moves the bodies in this benchmark, so one preparation serves each query, and its
    // cost stays out of the timing.
    space.GetNearFinder().Prepare();
    size_t i = 0;
    for (auto _ : state) {
        const Body* b = space.GetBodies()[i++ % space.GetNumBodies()];
        benchmark::DoNotOptimize(space.GetNearFinder().GetBodiesMaybeNear(b, 1000.0).size());
    }
}
BENCHMARK(BM_BodiesMaybeNear);

// Same seed, count, radius and order of queried bodies as BM_BodiesMaybeNear, so the two times
// compare directly. The queried body finds itself too, at distance 0.
void BM_LinearScanNear(benchmark::State& state) {
    Space space(nullptr, BenchGalaxy(), nullptr);
    Populate(space, 10000);
    size_t i = 0;
    std::vector<Body*> near;
    for (auto _ : state) {
        const Body* b = space.GetBodies()[i++ % space.GetNumBodies()];
        // Clearing keeps the vector's capacity, so repeated allocation does not blur the scan's
        // time.
        near.clear();
        const vector3d p = b->GetPositionRelTo(space.GetRootFrame());
        for (Body* other : space.GetBodies())
            if ((other->GetPositionRelTo(space.GetRootFrame()) - p).Length() <= 1000.0)
                near.push_back(other);
        benchmark::DoNotOptimize(near.size());
    }
}
BENCHMARK(BM_LinearScanNear);

} // namespace
