// Barren rock, whose octave sums take their roughness and lacunarity from
// other sums (no fractal definitions, no draws), and rugged desert.
#include "terrain/FractalMath.h"
#include "terrain/Noise.h"
#include "terrain/TerrainFractal.h"

#include <cmath>

using namespace Fractal;

namespace {

// Sum over `octaves` of weight x noise(frequency x p), frequency from 1 times
// `lacunarity`, weight from r times r; `absolute` sums |noise|.
double Sum(int octaves, double lacunarity, double r, const vector3d& p, bool absolute = false) {
    // With r 0.5, lacunarity 2 and 3 octaves, the noise at p, 2p and 4p is weighted 0.5, 0.25 and
    // 0.125. The sum is not divided by the total weight, and no octaves give 0.
    double sum = 0.0, frequency = 1.0, weight = r;
    for (int i = 0; i < octaves; ++i) {
        const double n = SimplexNoise(p * frequency);
        sum += (absolute ? std::fabs(n) : n) * weight;
        frequency *= lacunarity;
        weight *= r;
    }
    return sum;
}

} // namespace

double TerrainHeightBarrenRock::Height(const Terrain& t, const vector3d& p) {
    const double e = clamp(5.0 * FbmNoiseN(8, 0.257, 4.0, p), 1.0, 5.0);
    const double a = 0.5 * FbmNoiseN(8, 0.4, 2.5, p);
    return Positive(RidgedNoiseN(16, a, e, p) * t.maxHeightRatio);
}

double TerrainHeightBarrenRock2::Height(const Terrain& t, const vector3d& p) {
    // The lower bound of 1 keeps the frequency in Sum from falling with each octave. At the upper
    // bound of 5 the sixteenth octave has frequency 5 to the 15th, about 3e10.
    const double e = clamp(5.0 * RidgedNoiseN(8, 0.377, 4.0, p), 1.0, 5.0);
    const double a = 0.3 * FbmNoiseN(8, 0.4, 2.5, p);
    const double S = Sum(16, e, a, p);
    // The bracket comes to 2 |S|, so the ground creases at zero height wherever S changes sign; S
    // of 0.25 or -0.25 gives 0.5.
    return Positive(((2.0 * std::fabs(S) - 1.0) + 1.0) * t.maxHeightRatio);
}

double TerrainHeightBarrenRock3::Height(const Terrain& t, const vector3d& p) {
    const double S1 = Sum(12, 4.0, 0.37, p);
    // This is 16 |S1| within 0.5 to 9: 0.1 gives 1.6, and 0.01 gives 0.16, raised to 0.5. Below 1
    // the later octaves of S2 get broader instead of finer.
    const double d = clamp(8.0 * ((2.0 * std::fabs(S1) - 1.0) + 1.0), 0.5, 9.0);
    const double T = Sum(12, 2.5, 0.4, p, true);
    // T = 0 gives 0.165, while T = 0.3 gives 0.051, raised to 0.15.
    const double r = clamp(std::fabs(0.165 - 0.38 * T), 0.15, 0.5);
    const double S2 = Sum(12, d, r, p);
    // The root steepens the ground next to the zero lines of S2: 0.1 gives 0.07, and four times as
    // much gives only 0.14.
    return Positive(std::sqrt(10.0 * std::fabs(S2)) * 0.07 * t.maxHeightRatio);
}

double TerrainHeightRuggedDesert::Height(const Terrain& t, const vector3d& p) {
    const FracDef* f = t.fracDefs;
    double c = (FbmNoise(f[0], 0.5, p) - t.seaLevel) * f[0].amplitude * 2.0;
    // Doubles land and leaves what lies below the sea: 0.2 becomes 0.4, -0.2 stays.
    c = (c > 0.0 ? c : 0.0) + c;
    const double B = BillowNoise(f[3], 0.5, p) * FbmNoise(f[4], 0.5, p) * f[3].amplitude;
    // Below 0.1 the detail shrinks with c, half of B at 0.05, and it meets the full B at 0.1
    // without a step.
    double h = c + (c < 0.1 ? c * 10.0 * B : B);
    const double G = FbmNoise(f[4], 0.5, p) * f[5].amplitude * RidgedNoise3(f[5], 0.5, p);
    // High ground gets less of G: all of it at 0.2, half at 0.4.
    h = h + (h > 0.2 ? (0.2 / h) * G : G);
    const double r = RidgedNoise(f[1], 0.5, p);
    const double I = r * r * r * FbmNoise(f[2], 0.5, p) * f[3].amplitude;
    h = h + (h < 0.1 ? h * 10.0 * I : I);
    return Positive(h * t.maxHeightRatio);
}
