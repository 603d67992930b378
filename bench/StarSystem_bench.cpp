// Star-system generation (stars, planets, population and starports) and the
// galaxy dump, serially and with the systems of each column built on worker
// threads. Run from the repository root (the density map is read from data/).
#include "core/EnumStrings.h"
#include "core/FileSystem.h"
#include "core/TaskGraph.h"
#include "galaxy/Economy.h"
#include "galaxy/Galaxy.h"
#include "galaxy/GalaxyGenerator.h"
#include "galaxy/Sector.h"
#include "galaxy/StarSystem.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <thread>
#include <vector>

namespace {
RefCountedPtr<Galaxy> BenchGalaxy() {
    static RefCountedPtr<Galaxy> galaxy = [] {
        FileSystem::Init();
        EnumStrings::Init();
        // A small economy so that the populate stage has work to do.
        Economy::EconomyType farm, mine;
        farm.id = 1;
        farm.affinity.agricultural = fixed::FromInt(1);
        farm.generation.agricultural = fixed::FromInt(1);
        mine.id = 2;
        mine.affinity.metallicity = fixed::FromInt(1);
        mine.generation.metallicity = fixed::FromInt(1);
        std::vector<Economy::Commodity> commodities(6);
        for (uint32_t i = 0; i < commodities.size(); i++) {
            commodities[i].id = i + 1;
            commodities[i].producer = 1 + i % 2;
        }
        Economy::SetTables(commodities, {farm, mine}, {{1, {2, 6, fixed(1, 2)}}});
        GalaxyGenerator::Init("legacy", -1);
        return GalaxyGenerator::GetGalaxy();
    }();
    return galaxy;
}

// The home sector's neighbourhood and the dense galactic centre.
const SystemPath centres[] = {SystemPath(0, 0, 0), SystemPath(-3125, 0, 0)};

void BM_GenerateStarSystem(benchmark::State& state) {
    RefCountedPtr<Galaxy> galaxy = BenchGalaxy();
    RefCountedPtr<GalaxyGenerator> generator = galaxy->GetGenerator();
    std::vector<RefCountedPtr<Sector>> sectors;
    std::vector<SystemPath> paths;
    // Arm of the galaxy near home, or the dense centre.
    const SystemPath base = state.range(0) ? SystemPath(-3125, 0, 0) : SystemPath(6, 1, 0);
    for (int x = 0; x <= 6; x++) {
        sectors.push_back(galaxy->GetSectorCache().GetOrGenerate(SystemPath(base.sectorX + x, 1, 0)));
        for (const auto& rec : sectors.back()->systems)
            paths.push_back(rec.GetPath());
    }
    size_t i = 0, bodies = 0;
    for (auto _ : state) {
        RefCountedPtr<StarSystem> system =
            generator->BuildStarSystem(galaxy, paths[i++ % paths.size()], nullptr);
        bodies += system->GetBodies().size();
        benchmark::DoNotOptimize(system.Get());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bodies_per_system"] = double(bodies) / double(state.iterations());
}
BENCHMARK(BM_GenerateStarSystem)->Arg(0)->Arg(1);

// Arguments: centre (index into centres), radius, workers (0: no task graph).
void BM_GalaxyDump(benchmark::State& state) {
    RefCountedPtr<Galaxy> galaxy = BenchGalaxy();
    const SystemPath& centre = centres[state.range(0)];
    const int32_t radius = int32_t(state.range(1));
    std::unique_ptr<TaskGraph> graph;
    if (state.range(2) > 0) {
        graph = std::make_unique<TaskGraph>();
        graph->SetWorkerThreads(unsigned(state.range(2)));
    }
    FILE* sink = fopen("/dev/null", "w");
    for (auto _ : state) {
        galaxy->ResetCaches();
        if (!galaxy->Dump(sink, centre.sectorX, centre.sectorY, centre.sectorZ, radius, graph.get()))
            state.SkipWithError("write failed");
    }
    fclose(sink);
    const int64_t side = 2 * radius + 1;
    state.SetItemsProcessed(state.iterations() * side * side * side);
    state.SetLabel("sectors");
}

void DumpArguments(benchmark::internal::Benchmark* b) {
    const int all = int(std::max(1u, std::thread::hardware_concurrency() - 1));
    for (int centre : {0, 1})
        for (int radius : {2, 4})
            for (int workers : {0, 1, all})
                b->Args({centre, radius, workers});
}
BENCHMARK(BM_GalaxyDump)->Apply(DumpArguments)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
