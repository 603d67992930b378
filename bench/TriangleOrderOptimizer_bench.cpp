// The vertex-cache optimiser on a 127 x 127 grid: run time, and the misses
// per triangle of a 32-entry FIFO cache before and after (goal: after <= 0.75
// x before).
#include "../tests/terrain/GridIndices.h"
#include "terrain/TriangleOrderOptimizer.h"

#include <benchmark/benchmark.h>

static void BM_OptimizeGrid127(benchmark::State& state) {
    const std::vector<uint32_t> input = GridIndices(127);
    const int triangles = int(input.size() / 3);
    std::vector<uint32_t> out;
    TriangleOrderOptimizer opt;
    for (auto _ : state) {
        out = input;
        opt.Optimize(out.data(), triangles);
        benchmark::DoNotOptimize(out.data());
    }
    const double before = double(FifoMisses(input, 32)) / triangles;
    const double after = double(FifoMisses(out, 32)) / triangles;
    state.counters["missesPerTriIn"] = before;
    state.counters["missesPerTriOut"] = after;
    state.counters["ratio"] = after / before;
}
BENCHMARK(BM_OptimizeGrid127)->Unit(benchmark::kMillisecond);
