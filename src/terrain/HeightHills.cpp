// Hills: continents lowered by the sea level, with detail that fades out
// towards the continents' edges.
#include "terrain/FractalMath.h"
#include "terrain/Noise.h"
#include "terrain/TerrainFractal.h"

using namespace Fractal;

double TerrainHeightHillsRivers::Height(const Terrain& t, const vector3d& p) {
    const FracDef* f = t.fracDefs;
    const double sea = t.seaLevel;
    // At sea level 0.5 noise of 1 gives 0.45, and noise of 0.1 falls just to 0.
    const double c = TurbulentNoise(f[3], 0.65, p) * (1.0 - sea) - 0.1 * sea;
    const double m = SqrtNoise(f[4], 0.5 * f[5].amplitude, p);
    const double g = 0.5 * m;
    const double N = SqrtNoise(f[4], g, p) * RidgedNoise(f[5], g, p) * BillowNoise(f[5], 0.5, p) * m;
    const double v = TurbulentNoise(f[5], g, p) * (0.1 * f[4].amplitude) + N;
    double s = RidgedNoise(f[2], 0.6 * N * N * m, p) * (0.02 * N * N) + v;
    // The fourth power flattens low detail and sharpens high detail: 0.1 becomes 0.001, 0.5
    // becomes 0.625.
    s = 10.0 * s * s * s * s;
    // Taken before the continent is added, so the turbulence below depends on the height of the
    // detail alone and is absent where that reaches 0.5.
    const double rest = 0.5 - s;
    s = c < 0.01 ? s * c * 100.0 + c : s + c;
    s = s + clamp(rest, 0.0, 0.5) * c * 0.2 * TurbulentNoise(f[6], 0.6 * m, p);
    const double r = clamp(0.5 - s, 0.0, 0.5);
    // Limits the last ridges to low ground: the full 0.01 up to s = 0.04, 0.005 at 0.045 and
    // nothing from 0.05.
    const double w = clamp(0.05 - s, 0.0, 0.01);
    return Positive((w * c * 0.2 * RidgedNoise3(f[2], r, p) + s) * t.maxHeightRatio);
}

double TerrainHeightHillsDunes::Height(const Terrain& t, const vector3d& p) {
    const FracDef* f = t.fracDefs;
    const double sea = t.seaLevel;
    const double d = RidgedNoise(f[3], 0.65, p) * (1.0 - sea) - 0.1 * sea;
    const double r = RidgedNoise3(f[4], 0.4, p);
    const double h = r * r * r;
    const double a = 0.5 * h;
    // The first small layer keeps its full weight of 0.05 until h = 0.15 and is gone at h = 0.2,
    // leaving the large dunes without it.
    const double N = FbmNoise(f[7], 0.5, p) * RidgedNoise3(f[7], 0.5, p) * clamp(0.2 - h, 0.0, 0.05) +
                     FbmNoise(f[2], 0.5, p) * RidgedNoise3(f[2], 0.5 * FbmNoise(f[6], a, p), p) *
                         clamp(1.0 - h, 0.0, 0.0005);
    double e = FbmNoise(f[6], 0.5, p) * FbmNoise(f[4], a, p) * RidgedNoise(f[5], a, p) * h;
    // Squaring the dunes keeps their part from going negative and makes small values smaller
    // still.
    e = N + e * e;
    if (d < 0.01)
        e = e * d * 100.0;
    return Positive((e + d) * t.maxHeightRatio);
}

double TerrainHeightHillsNormal::Height(const Terrain& t, const vector3d& p) {
    const FracDef* f = t.fracDefs;
    const double sea = t.seaLevel;
    const double c = FbmNoise(f[3], 0.65, p) * (1.0 - sea) - 0.1 * sea;
    const double fb = FbmNoise(f[4], 0.5, p);
    const double ff = fb * fb;
    const double g = 0.55 * ff;
    double h =
        FbmNoise(f[4], g, p) * (0.5 * f[3].amplitude) * f[5].amplitude + 0.25 * BillowNoise(f[5], g, p);
    // This and the next correction act only on low ground, below 0.05 and 0.025. Their weights are
    // squared, so they start without a kink, and the second is measured on the h already lowered
    // by the first.
    const double low = clamp(0.05 - h, 0.0, 0.05);
    h = h - FbmNoise(f[2], 0.6 * (1.0 - ff), p) * low * low;
    const double lower = clamp(0.025 - h, 0.0, 0.025);
    h = h + SqrtNoise(f[6], 0.765 * ff, p) * lower * lower;
    // Below c = 0.01 the hills shrink with the continent, to half at 0.005, so they reach 0
    // together with it.
    const double o = c < 0.01 ? h * c * 100.0 + c : h + c;
    return Positive(o * t.maxHeightRatio);
}
