// Terrain patch jobs of a mountainous Earth-like world: quad jobs per second
// on one worker and on every worker (the speed-up should reach 0.7 x the
// workers), one quad job against the four single jobs of the same children,
// and gas-giant face texels per second.
#include "../tests/terrain/TerrainTestBody.h"
#include "core/TaskGraph.h"
#include "terrain/GasGiantJobs.h"
#include "terrain/GeoPatchContext.h"
#include "terrain/PatchJobs.h"
#include "terrain/TerrainFractal.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

using Mountains = TerrainGenerator<TerrainHeightMountainsNormal, TerrainColorEarthLike>;

const vector3d kFace[4] = {vector3d(1, 1, 1).Normalized(), vector3d(-1, 1, 1).Normalized(),
                           vector3d(-1, -1, 1).Normalized(), vector3d(1, -1, 1).Normalized()};

RefCountedPtr<Terrain> MountainTerrain() {
    static auto body = MakeBody(SystemBody::PLANET_TERRESTRIAL, 11);
    return RefCountedPtr<Terrain>(new Mountains(body.get()));
}

int DataEdge(int detail) {
    return GeoPatchContext::EdgeLengthForDetail(detail) - 2;
}

std::unique_ptr<QuadPatchRequest> QuadRequest(const RefCountedPtr<Terrain>& t, int n) {
    return std::make_unique<QuadPatchRequest>(kFace, vector3d(0, 0, 1), 0, SystemPath(1, 2, 3, 4, 5),
                                              GeoPatchKey::Root(0), n, 1.0 / (n - 1), t);
}

} // namespace

// Arguments: detail level, workers (0: one per processor beside this thread).
static void BM_QuadPatchJobs(benchmark::State& state) {
    const int n = DataEdge(int(state.range(0)));
    const unsigned workers = state.range(1)
                                 ? unsigned(state.range(1))
                                 : TaskGraph::WorkerCountFor(0, int(std::thread::hardware_concurrency()));
    RefCountedPtr<Terrain> t = MountainTerrain();
    int finished = 0;
    PatchResultReceivers::Set({}, [&finished](const SystemPath&, SQuadSplitResult* r) {
        ++finished;
        r->OnCancel();
        delete r;
    });
    TaskGraph graph;
    graph.SetWorkerThreads(workers);
    const int batch = 64;
    for (auto _ : state) {
        finished = 0;
        std::vector<Job::Handle> handles;
        for (int i = 0; i < batch; ++i)
            handles.push_back(graph.GetJobQueue()->Queue(new QuadPatchJob(QuadRequest(t, n))));
        // The main thread waits between finishing steps, as a frame would,
        // instead of taking a core from the workers.
        while (finished < batch) {
            graph.GetJobQueue()->FinishJobs();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    PatchResultReceivers::Set({}, {});
    state.SetItemsProcessed(state.iterations() * batch);
    state.counters["workers"] = workers;
}
BENCHMARK(BM_QuadPatchJobs)
    ->ArgsProduct({{1, 4}, {1, 0}})
    ->ArgNames({"detail", "workers"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One split's four children from one shared grid, on this thread.
static void BM_QuadJobRun(benchmark::State& state) {
    const int n = DataEdge(int(state.range(0)));
    RefCountedPtr<Terrain> t = MountainTerrain();
    for (auto _ : state) {
        QuadPatchJob job(QuadRequest(t, n));
        job.OnRun();
    }
}
BENCHMARK(BM_QuadJobRun)->Arg(1)->Arg(4)->ArgName("detail")->Unit(benchmark::kMicrosecond);

// The same four children as four single jobs, each with its own grid.
static void BM_FourSingleJobsRun(benchmark::State& state) {
    const int n = DataEdge(int(state.range(0)));
    RefCountedPtr<Terrain> t = MountainTerrain();
    const vector3d mAB = (kFace[0] + kFace[1]).Normalized(), mBC = (kFace[1] + kFace[2]).Normalized();
    const vector3d mCD = (kFace[2] + kFace[3]).Normalized(), mDA = (kFace[3] + kFace[0]).Normalized();
    const vector3d M(0, 0, 1);
    const vector3d kids[4][4] = {
        {kFace[0], mAB, M, mDA}, {mAB, kFace[1], mBC, M}, {M, mBC, kFace[2], mCD}, {mDA, M, mCD, kFace[3]}};
    for (auto _ : state) {
        for (const auto& corners : kids) {
            const vector3d centre = ((corners[0] + corners[1] + corners[2] + corners[3]) * 0.25).Normalized();
            SinglePatchJob job(std::make_unique<SinglePatchRequest>(
                corners, centre, 1, SystemPath(1, 2, 3, 4, 5), GeoPatchKey::Root(0), n, 1.0 / (n - 1), t));
            job.OnRun();
        }
    }
}
BENCHMARK(BM_FourSingleJobsRun)->Arg(1)->Arg(4)->ArgName("detail")->Unit(benchmark::kMicrosecond);

// Texels of one gas-giant face painted on this thread.
static void BM_GGSaturnFaceTexels(benchmark::State& state) {
    auto body = MakeBody(SystemBody::PLANET_GAS_GIANT, 8);
    RefCountedPtr<Terrain> t(new TerrainGenerator<TerrainHeightFlat, TerrainColorGGSaturn>(body.get()));
    const int size = int(state.range(0));
    auto request = GasGiantJobs::TextureFaceRequest::Create(kFace, body->GetPath(), 0, size, t);
    for (auto _ : state) {
        GasGiantJobs::GenerateFaceTexture(*request);
        benchmark::DoNotOptimize(request->pixels.get());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(size) * size);
}
BENCHMARK(BM_GGSaturnFaceTexels)->Arg(256)->Unit(benchmark::kMillisecond);
