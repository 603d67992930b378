#include "core/Fixed.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// Fixed-point arithmetic beside double on the same loops. The fixed type has
// no square root of its own; its root operation is the 16.48 cube root,
// measured beside std::cbrt and std::sqrt.

namespace {
constexpr int N = 1024;

std::vector<fixed> FixedInputs() {
    std::vector<fixed> v;
    for (int i = 0; i < N; ++i)
        v.push_back(fixed(i * 37 + 11, 13 + i % 7));
    return v;
}
std::vector<double> DoubleInputs() {
    std::vector<double> v;
    for (const fixed& f : FixedInputs())
        v.push_back(f.AsDouble());
    return v;
}

template <typename T, typename Op>
void Run(benchmark::State& state, const std::vector<T>& in, Op op) {
    for (auto _ : state) {
        T acc = in[0];
        for (int i = 1; i < N; ++i)
            acc = op(acc, in[i]);
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(state.iterations() * (N - 1));
}
} // namespace

static void BM_FixedAdd(benchmark::State& s) {
    Run(s, FixedInputs(), [](fixed a, fixed b) { return a + b; });
}
static void BM_DoubleAdd(benchmark::State& s) {
    Run(s, DoubleInputs(), [](double a, double b) { return a + b; });
}
// Each product is taken with a fresh input so the accumulator stays in range.
static void BM_FixedMultiply(benchmark::State& s) {
    Run(s, FixedInputs(), [](fixed a, fixed b) { return (b * b) + fixed(int64_t(a.v & 0xffff)); });
}
static void BM_DoubleMultiply(benchmark::State& s) {
    Run(s, DoubleInputs(), [](double a, double b) { return (b * b) + (a < 1 ? a : 0.5); });
}
static void BM_FixedDivide(benchmark::State& s) {
    Run(s, FixedInputs(), [](fixed a, fixed b) { return (b / (a + fixed::FromInt(3))); });
}
static void BM_DoubleDivide(benchmark::State& s) {
    Run(s, DoubleInputs(), [](double a, double b) { return (b / (a + 3.0)); });
}
// Roots are summed so every one of them is computed.
template <typename T, typename Root>
void RunRoot(benchmark::State& state, const std::vector<T>& in, Root root) {
    Run(state, in, [root](T acc, T x) { return acc + root(x); });
}
static void BM_FixedCubeRoot(benchmark::State& s) {
    RunRoot(s, FixedInputs(), [](fixed x) { return fixed(fixed::CubeRootOf(x.v << 16) >> 16); });
}
static void BM_DoubleCubeRoot(benchmark::State& s) {
    RunRoot(s, DoubleInputs(), [](double x) { return std::cbrt(x); });
}
static void BM_DoubleSquareRoot(benchmark::State& s) {
    RunRoot(s, DoubleInputs(), [](double x) { return std::sqrt(x); });
}

BENCHMARK(BM_FixedAdd);
BENCHMARK(BM_DoubleAdd);
BENCHMARK(BM_FixedMultiply);
BENCHMARK(BM_DoubleMultiply);
BENCHMARK(BM_FixedDivide);
BENCHMARK(BM_DoubleDivide);
BENCHMARK(BM_FixedCubeRoot);
BENCHMARK(BM_DoubleCubeRoot);
BENCHMARK(BM_DoubleSquareRoot);
