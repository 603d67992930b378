// Simplex samples per second, and terrain heights and colours per second of
// a mountainous Earth-like world (the work of one patch vertex).
#include "../tests/terrain/TerrainTestBody.h"
#include "terrain/Noise.h"
#include "terrain/TerrainFractal.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Spreads n unit vectors over the sphere in a spiral: y falls in equal steps, which gives each
// point a band of equal area, while the angle advances 2.4 radians a point, close to the golden
// angle, so neighbours do not line up. An n of 0 gives an empty list.
std::vector<vector3d> Directions(int n) {
    std::vector<vector3d> out;
    for (int i = 0; i < n; ++i) {
        // The half step keeps points off the poles: for n = 1024, y runs from about 0.999 to
        // -0.999, so r never reaches 0.
        const double y = 1.0 - 2.0 * (i + 0.5) / n;
        const double r = std::sqrt(1.0 - y * y);
        out.emplace_back(r * std::cos(i * 2.4), y, r * std::sin(i * 2.4));
    }
    return out;
}

} // namespace

static void BM_SimplexNoise(benchmark::State& state) {
    const std::vector<vector3d> points = Directions(1024);
    // Carried across iterations and handed to DoNotOptimize, so the compiler cannot drop the noise
    // calls.
    double sum = 0.0;
    for (auto _ : state) {
        for (const vector3d& p : points)
            sum += SimplexNoise(p * 37.0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(points.size()));
}
BENCHMARK(BM_SimplexNoise);

static void BM_MountainsNormalHeights(benchmark::State& state) {
    // The generator gets a bare pointer, so body is declared first and is destroyed after it.
    auto body = MakeBody(SystemBody::PLANET_TERRESTRIAL, 11);
    TerrainGenerator<TerrainHeightMountainsNormal, TerrainColorEarthLike> t(body.get());
    const std::vector<vector3d> points = Directions(1089); // one 33 x 33 patch
    std::vector<double> heights(points.size());
    for (auto _ : state) {
        t.GetHeights(points.data(), heights.data(), points.size());
        benchmark::DoNotOptimize(heights.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(points.size()));
}
BENCHMARK(BM_MountainsNormalHeights)->Unit(benchmark::kMillisecond);

static void BM_EarthLikeColours(benchmark::State& state) {
    auto body = MakeBody(SystemBody::PLANET_TERRESTRIAL, 11);
    TerrainGenerator<TerrainHeightMountainsNormal, TerrainColorEarthLike> t(body.get());
    const std::vector<vector3d> points = Directions(1089);
    std::vector<double> heights(points.size());
    // Heights are computed once, before the timed loop, so that only the GetColor calls are
    // measured.
    t.GetHeights(points.data(), heights.data(), points.size());
    vector3d sum;
    for (auto _ : state) {
        for (size_t i = 0; i < points.size(); ++i)
            sum += t.GetColor(points[i], heights[i], points[i]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(points.size()));
}
BENCHMARK(BM_EarthLikeColours)->Unit(benchmark::kMillisecond);
