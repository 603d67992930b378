/*
 * Times batches of 1024 random numbers, first as 32-bit integers and then as doubles, from Random
 * and from the standard generator. Both are seeded before the timed loop, so seeding is not
 * measured. Each batch is summed and the sum passed to DoNotOptimize, which stops the compiler
 * from removing the work.
 */
#include "core/Random.h"

#include <benchmark/benchmark.h>

#include <random>

// PCG32 outputs per second beside std::mt19937 on the same loop.

static void BM_Pcg32Int32(benchmark::State& state) {
    Random r(42u);
    uint32_t sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1024; ++i)
            sum += r.Int32();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_Pcg32Int32);

static void BM_Mt19937Int32(benchmark::State& state) {
    std::mt19937 r(42u);
    uint32_t sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1024; ++i)
            sum += r();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_Mt19937Int32);

static void BM_Pcg32NextUnit(benchmark::State& state) {
    Random r(42u);
    double sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1024; ++i)
            sum += r.NextUnit();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_Pcg32NextUnit);

static void BM_Mt19937Canonical(benchmark::State& state) {
    std::mt19937 r(42u);
    // A double needs 53 random bits, so each value normally takes two 32-bit outputs of the
    // generator.
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    double sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1024; ++i)
            sum += unit(r);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_Mt19937Canonical);
