// Sector generation: one sector at a time, and whole cubes of sectors filled
// in the background by the sector cache on 1 to N worker threads. Run from the
// repository root (the density map is read from data/).
#include "core/EnumStrings.h"
#include "core/FileSystem.h"
#include "core/OS.h"
#include "core/TaskGraph.h"
#include "galaxy/Galaxy.h"
#include "galaxy/GalaxyGenerator.h"
#include "galaxy/Sector.h"

#include "../tests/support/WaitableJobQueue.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
RefCountedPtr<Galaxy> BenchGalaxy() {
    static RefCountedPtr<Galaxy> galaxy = [] {
        // The custom-system and faction scripts name enum values.
        EnumStrings::Init();
        FileSystem::Init();
        // As the program does before it starts its workers.
        OS::KeepFreedHeapMemory();
        GalaxyGenerator::Init("legacy", -1);
        return GalaxyGenerator::GetGalaxy();
    }();
    return galaxy;
}

// The home sector's neighbourhood and the dense galactic centre.
const SystemPath centres[] = {SystemPath(0, 0, 0), SystemPath(-3125, 0, 0)};

std::vector<SystemPath> Cube(const SystemPath& centre, int32_t radius) {
    std::vector<SystemPath> paths;
    for (int32_t x = -radius; x <= radius; x++)
        for (int32_t y = -radius; y <= radius; y++)
            for (int32_t z = -radius; z <= radius; z++)
                paths.emplace_back(centre.sectorX + x, centre.sectorY + y, centre.sectorZ + z);
    return paths;
}

// What the program does between two fills of its sector cache, for the
// `between` argument of the cube benchmarks. A player waits for a fill when
// a game starts and at both ends of a hyperjump; at a jump the old Space is
// deleted, its cube released on the main thread, in the same frame as the
// new Space queues its fill. Before that the cube sat through many frames,
// in which every thread worked through far more memory than a core's
// private caches hold: the release finds the cube cold and the fill reuses
// memory the main thread has just given back (kJump). Back to back the cube
// is released while still in the workers' caches, and the workers keep the
// generator's data warm from the fill before: costs and savings the player
// never meets.
enum Between { kBackToBack = 0, kJump = 1 };

// Far more than a core's private caches hold (1 MiB of level 2 here).
constexpr size_t kFrameBytes = size_t(32) << 20;

// Reads through a frame's worth of memory on the calling thread.
void WorkThroughFrame() {
    static const std::vector<uint8_t> memory(kFrameBytes, 1);
    uint64_t sum = 0;
    for (size_t i = 0; i < memory.size(); i += 64)
        sum += memory[i];
    benchmark::DoNotOptimize(sum);
}

// The same on every worker of the graph and on the calling thread, untimed.
// Each worker takes one task: a task holds its worker until all have begun.
void WorkThroughFrameEverywhere(TaskGraph& graph) {
    class FrameTask final : public Task {
    public:
        FrameTask(std::atomic<unsigned>& begun, std::atomic<unsigned>& ended, unsigned workers)
            : m_begun(begun), m_ended(ended), m_workers(workers) {}
        void OnExecute(TaskRange) override {
            m_begun.fetch_add(1);
            while (m_begun.load() < m_workers)
                std::this_thread::yield();
            WorkThroughFrame();
            m_ended.fetch_add(1);
        }

    private:
        std::atomic<unsigned>& m_begun;
        std::atomic<unsigned>& m_ended;
        unsigned m_workers;
    };
    const unsigned workers = graph.GetNumWorkerThreads();
    std::atomic<unsigned> begun{0}, ended{0};
    for (unsigned i = 0; i < workers; i++)
        graph.QueueTask(new FrameTask(begun, ended, workers));
    WorkThroughFrame();
    while (ended.load() < workers)
        std::this_thread::yield();
}

void BM_BuildSector(benchmark::State& state) {
    RefCountedPtr<Galaxy> galaxy = BenchGalaxy();
    RefCountedPtr<GalaxyGenerator> generator = galaxy->GetGenerator();
    const SystemPath path = state.range(0) == 0 ? SystemPath(4, 0, 0) : SystemPath(-3125, 0, 0);
    size_t systems = 0;
    for (auto _ : state) {
        RefCountedPtr<Sector> sector = generator->BuildSector(galaxy, path, nullptr);
        systems += sector->systems.size();
        benchmark::DoNotOptimize(sector.Get());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["systems/sector"] = double(systems) / double(state.iterations());
}
BENCHMARK(BM_BuildSector)->ArgName("centre")->Arg(0)->Arg(1);

// The same cube generated one sector after another on the calling thread.
void BM_CubeSerial(benchmark::State& state) {
    RefCountedPtr<Galaxy> galaxy = BenchGalaxy();
    RefCountedPtr<GalaxyGenerator> generator = galaxy->GetGenerator();
    const std::vector<SystemPath> paths = Cube(centres[state.range(0)], int32_t(state.range(1)));
    for (auto _ : state)
        for (const SystemPath& path : paths)
            benchmark::DoNotOptimize(generator->BuildSector(galaxy, path, nullptr).Get());
    state.SetItemsProcessed(int64_t(state.iterations() * paths.size()));
}

double ProcessCpuSeconds(const rusage& usage) {
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// The calling thread's processor time for `work`: releasing a cube costs the
// main thread too, and how the memory is given back moves work between the
// release and the next fill.
template <typename Work>
double ThreadCpuSeconds(Work work) {
    rusage before{}, after{};
    getrusage(RUSAGE_THREAD, &before);
    work();
    getrusage(RUSAGE_THREAD, &after);
    return ProcessCpuSeconds(after) - ProcessCpuSeconds(before);
}

// How long a thread has waited, runnable, for a processor (the second field
// of its scheduler statistics): on a machine shared with other programs, the
// part of the wall time that went to them, or to the benchmark's own other
// threads, rather than to the work.
double RunQueueWaitSeconds(const std::filesystem::path& schedstat) {
    std::ifstream stat(schedstat);
    uint64_t onCpu = 0, waiting = 0;
    stat >> onCpu >> waiting;
    return double(waiting) * 1e-9;
}

// The calling thread's.
double OwnRunQueueWaitSeconds() {
    return RunQueueWaitSeconds("/proc/thread-self/schedstat");
}

// The same, summed over the process's threads but the calling one.
double OtherThreadsRunQueueWaitSeconds() {
    const std::string self = std::to_string(gettid());
    double total = 0.0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        if (task.path().filename() != self)
            total += RunQueueWaitSeconds(task.path() / "schedstat");
    return total;
}

// The same, with the cube held until it is complete (released untimed), as a
// cache fill holds it: the fair one-thread yardstick for the fill, since a
// cube of live sectors no longer fits the processor's caches.
void BM_CubeSerialHeld(benchmark::State& state) {
    RefCountedPtr<Galaxy> galaxy = BenchGalaxy();
    RefCountedPtr<GalaxyGenerator> generator = galaxy->GetGenerator();
    const std::vector<SystemPath> paths = Cube(centres[state.range(0)], int32_t(state.range(1)));
    std::vector<RefCountedPtr<Sector>> held;
    held.reserve(paths.size());
    double releaseSeconds = 0.0;
    double waitSeconds = 0.0;
    double waitBefore = OwnRunQueueWaitSeconds();
    long faults = 0;
    for (auto _ : state) {
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        for (const SystemPath& path : paths)
            held.push_back(generator->BuildSector(galaxy, path, nullptr));
        getrusage(RUSAGE_SELF, &after);
        faults += after.ru_minflt - before.ru_minflt;
        state.PauseTiming();
        waitSeconds += OwnRunQueueWaitSeconds() - waitBefore;
        if (state.range(2) == kJump)
            WorkThroughFrame();
        releaseSeconds += ThreadCpuSeconds([&held] { held.clear(); });
        waitBefore = OwnRunQueueWaitSeconds();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations() * paths.size()));
    state.counters["faults/fill"] = double(faults) / double(state.iterations());
    state.counters["release_cpu_ms"] = releaseSeconds * 1e3 / double(state.iterations());
    state.counters["runqueue_wait_ms"] = waitSeconds * 1e3 / double(state.iterations());
}

// A slave of the sector cache filled in the background; the slave is dropped
// (untimed) after each fill so that every iteration generates the whole cube
// again. On a shared machine the wall time depends on what else runs: the
// processor time of all threads and the page faults per fill show the cost
// the fill itself adds to the serial work; the workers' run-queue wait shows
// how long they stood ready without a core (held by other programs or by the
// main thread), the main thread's how late it took finished jobs over. The
// main thread takes finished jobs over as the game does each frame, and
// sleeps until the next one is done: polling, it would take a share of the
// cores from the workers it waits for.
void BM_CubeCacheFill(benchmark::State& state) {
    RefCountedPtr<Galaxy> galaxy = BenchGalaxy();
    const std::vector<SystemPath> paths = Cube(centres[state.range(0)], int32_t(state.range(1)));
    TaskGraph graph;
    graph.SetWorkerThreads(unsigned(state.range(2)));
    WaitableJobQueue queue(graph.GetJobQueue());
    GalaxyCacheJobs::SetQueue(&queue);
    double cpuSeconds = 0.0;
    double workerSeconds = 0.0;
    double releaseSeconds = 0.0;
    double mainWaitSeconds = 0.0;
    double workerWaitSeconds = 0.0;
    long faults = 0;
    double mainWaitBefore = OwnRunQueueWaitSeconds();
    double workerWaitBefore = OtherThreadsRunQueueWaitSeconds();
    for (auto _ : state) {
        rusage before{}, after{}, mainBefore{}, mainAfter{};
        getrusage(RUSAGE_SELF, &before);
        getrusage(RUSAGE_THREAD, &mainBefore);
        RefCountedPtr<Galaxy::SectorCache::Slave> slave = galaxy->GetSectorCache().CreateSlave();
        bool done = false;
        slave->QueueFill(paths, [&done] { done = true; });
        queue.FinishJobsUntil([&done] { return done; });
        getrusage(RUSAGE_THREAD, &mainAfter);
        getrusage(RUSAGE_SELF, &after);
        const double fillSeconds = ProcessCpuSeconds(after) - ProcessCpuSeconds(before);
        cpuSeconds += fillSeconds;
        workerSeconds += fillSeconds - (ProcessCpuSeconds(mainAfter) - ProcessCpuSeconds(mainBefore));
        faults += after.ru_minflt - before.ru_minflt;
        // Releasing the cube is not part of filling it.
        state.PauseTiming();
        mainWaitSeconds += OwnRunQueueWaitSeconds() - mainWaitBefore;
        workerWaitSeconds += OtherThreadsRunQueueWaitSeconds() - workerWaitBefore;
        if (state.range(3) == kJump)
            WorkThroughFrameEverywhere(graph);
        releaseSeconds += ThreadCpuSeconds([&slave] { slave.Reset(); });
        mainWaitBefore = OwnRunQueueWaitSeconds();
        workerWaitBefore = OtherThreadsRunQueueWaitSeconds();
        state.ResumeTiming();
    }
    GalaxyCacheJobs::SetQueue(nullptr);
    state.SetItemsProcessed(int64_t(state.iterations() * paths.size()));
    state.counters["cpu_ms/fill"] = cpuSeconds * 1e3 / double(state.iterations());
    state.counters["worker_cpu_ms/fill"] = workerSeconds * 1e3 / double(state.iterations());
    state.counters["faults/fill"] = double(faults) / double(state.iterations());
    state.counters["release_cpu_ms"] = releaseSeconds * 1e3 / double(state.iterations());
    state.counters["main_runqueue_wait_ms/fill"] = mainWaitSeconds * 1e3 / double(state.iterations());
    state.counters["worker_runqueue_wait_ms/fill"] = workerWaitSeconds * 1e3 / double(state.iterations());
}

// Centre and radius, then (for the benchmarks that hold a cube and release
// it) the workers and what happens between two fills.
void CubeArgs(benchmark::internal::Benchmark* b, bool withBetween, bool withWorkers) {
    const int maxWorkers = int(std::max(2u, std::thread::hardware_concurrency()) - 1);
    for (int centre : {0, 1})
        for (int radius : {4, 8}) {
            if (!withBetween) {
                b->Args({centre, radius});
                continue;
            }
            for (int between : {kBackToBack, kJump}) {
                if (!withWorkers) {
                    b->Args({centre, radius, between});
                    continue;
                }
                for (int workers : {1, 2, 4, maxWorkers})
                    b->Args({centre, radius, workers, between});
            }
        }
}
BENCHMARK(BM_CubeSerial)->ArgNames({"centre", "radius"})->Apply([](auto* b) {
                                                            CubeArgs(b, false, false);
                                                        }) -> Unit(benchmark::kMillisecond);
BENCHMARK(BM_CubeSerialHeld)
    ->ArgNames({"centre", "radius", "between"})
    ->Apply([](auto* b) { CubeArgs(b, true, false); }) -> Unit(benchmark::kMillisecond);
BENCHMARK(BM_CubeCacheFill)
    ->ArgNames({"centre", "radius", "workers", "between"})
    ->Apply([](auto* b) { CubeArgs(b, true, true); }) -> Unit(benchmark::kMillisecond) -> UseRealTime();
} // namespace
