// The renderer's per-frame counters: every draw adds to two of them, and the
// frame's end snapshots them all. A frame here is 1000 draws.

#include <benchmark/benchmark.h>

#include "graphics/Stats.h"

namespace {

constexpr int DrawsPerFrame = 1000;

void BM_StatsAdd(benchmark::State& state) {
    Graphics::Stats stats;
    for (auto _ : state)
        stats.AddToStatCount(Graphics::Stats::STAT_DRAWCALL, 1);
    benchmark::DoNotOptimize(stats.GetStatCount(Graphics::Stats::STAT_DRAWCALL));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StatsAdd);

void BM_StatsFrame(benchmark::State& state) {
    Graphics::Stats stats;
    for (auto _ : state) {
        for (int draw = 0; draw < DrawsPerFrame; ++draw) {
            stats.AddToStatCount(Graphics::Stats::STAT_DRAWCALL, 1);
            stats.AddToStatCount(Graphics::Stats::STAT_NUM_TRIS, 300);
        }
        stats.NextFrame();
    }
    benchmark::DoNotOptimize(stats.FrameStatsPrevious());
    state.SetItemsProcessed(state.iterations() * DrawsPerFrame * 2);
}
BENCHMARK(BM_StatsFrame);

} // namespace
