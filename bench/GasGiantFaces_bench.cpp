// Gas-giant faces painted by face jobs on the workers: faces per second on
// one worker and on every worker (the speed-up should reach 0.7 x the
// workers).
#include "../tests/terrain/TerrainTestBody.h"
#include "core/TaskGraph.h"
#include "terrain/GasGiantJobs.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>
#include <vector>

// Arguments: face size, workers (0: one per processor beside this thread).
static void BM_GasGiantFaceJobs(benchmark::State& state) {
    const int size = int(state.range(0));
    const unsigned workers = state.range(1)
                                 ? unsigned(state.range(1))
                                 : TaskGraph::WorkerCountFor(0, int(std::thread::hardware_concurrency()));
    auto body = MakeBody(SystemBody::PLANET_GAS_GIANT, 4);
    RefCountedPtr<Terrain> terrain(Terrain::InstanceTerrain(body.get()));
    int finished = 0;
    // The receiver captures a local counter by reference. It is a plain int that the wait loop
    // reads without a lock, so results have to be delivered on this thread.
    GasGiantJobs::SetTextureFaceReceiver(
        [&finished](const SystemPath&, std::unique_ptr<GasGiantJobs::TextureFaceResult>) { ++finished; });
    TaskGraph graph;
    graph.SetWorkerThreads(workers);
    // Eight rounds of the six faces, as i % 6 picks the face: jobs 0, 6, 12 and so on paint face
    // 0.
    const int batch = 48;
    for (auto _ : state) {
        finished = 0;
        // Declared outside the queueing loop so that the handles outlive the wait for the batch.
        std::vector<Job::Handle> handles;
        for (int i = 0; i < batch; ++i) {
            const int face = i % 6;
            auto request = GasGiantJobs::TextureFaceRequest::Create(GasGiantJobs::GetFaceCorners(face),
                                                                    body->GetPath(), face, size, terrain);
            handles.push_back(
                graph.GetJobQueue()->Queue(new GasGiantJobs::SingleTextureFaceJob(std::move(request))));
        }
        // Sleeping between polls leaves the processor to the workers, at the cost of noticing the
        // last face some 200 microseconds late.
        while (finished < batch) {
            graph.GetJobQueue()->FinishJobs();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    // Cleared before the counter it refers to goes out of scope.
    GasGiantJobs::SetTextureFaceReceiver(nullptr);
    state.SetItemsProcessed(state.iterations() * batch);
    state.counters["workers"] = workers;
}
// Rates use wall time, because the painting happens on threads whose processor time the
// benchmark's default clock leaves out.
BENCHMARK(BM_GasGiantFaceJobs)
    ->Args({128, 1})
    ->Args({128, 0})
    ->ArgNames({"size", "workers"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
