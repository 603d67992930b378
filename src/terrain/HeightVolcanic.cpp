// Volcanic mountains: continents with volcano cones and canyon bands, kept
// only above a threshold, then given mountain detail.
#include "terrain/FractalMath.h"
#include "terrain/Noise.h"
#include "terrain/TerrainFractal.h"

#include <algorithm>

using namespace Fractal;

namespace {

// Single-precision constants of the formulas, as doubles.
constexpr double F005 = double(0.05f), F001 = double(0.01f);
constexpr double F002 = double(0.02f), F06 = double(0.6f), F003 = double(0.03f);

// x + f x s(x): a canyon feature value added with a weight that depends on x.
double CanyonStep(double x, double f) {
    // The weight grows as 2x, holds at 0.4, then falls as 0.16 / x, so at x = 0.8 a feature f adds
    // 0.2 f. At x = 0 the weight is 0, so ground at zero stays at zero.
    const double s = x < F02 ? 2.0 * x : x < F04 ? 0.4 : 0.4 * (0.4 / x);
    return x + f * s;
}

} // namespace

double TerrainHeightMountainsVolcano::Height(const Terrain& t, const vector3d& p) {
    const FracDef* f = t.fracDefs;
    const double sea = t.seaLevel;
    double c = FbmNoise(f[0], 0.5, p) - sea - f[0].amplitude * sea;
    const double cones = VolcanoCones(f[7], p);
    // Both branches give 30 x cones at c = 0.01, so the blend has no step. Below zero a positive
    // cone pushes c further down, which the clamp after it cuts off.
    c = c + (c < 0.01 ? cones * c * 3000.0 : cones * 30.0);
    c = std::max(c, 0.0);
    c = CanyonStep(c, CanyonBandB(f[8], p));
    // c = 1.05 gives o = 0.01, the point where the next blend reaches full B.
    const double o = std::max(c - F005, 0.0) * F001;
    const double B = FbmNoise(f[5], 0.5, p) * FbmNoise(f[4], 0.5, p) * f[5].amplitude;
    double q = o + (o < 0.01 ? o * B * 100.0 : B);
    double P = FbmNoise(f[6], 0.5, p) * FbmNoise(f[4], 0.5, p) * f[6].amplitude;
    // P has its full weight at q = 0.02 and fades on both sides: q = 0.01 and q = 0.04 each leave
    // half of it.
    P = q < 0.02 ? q * P * 50.0 : (F002 / q) * P;
    // With o = 0 both q and P are zero already, so leaving here only skips noise work; the negated
    // test catches a NaN as well.
    if (!(o > 0.0))
        return 0.0;
    q = q + P;
    const double a = Cube(FbmNoise(f[2], 0.5, p)) * FbmNoise(f[1], 0.5, p) * f[2].amplitude;
    if (q > 2.5)
        q = q + FbmNoise(f[4], 0.5, p) * f[3].amplitude * Cube(FbmNoise(f[3], 0.5, p)) * (q - 2.5) * F06;
    const double result = q < 0.01 ? q + 60.0 * q * a : q + F06 * a;
    return Positive(result * t.maxHeightRatio);
}

double TerrainHeightMountainsRiversVolcano::Height(const Terrain& t, const vector3d& p) {
    const FracDef* f = t.fracDefs;
    const double sea = t.seaLevel;
    const double c = FbmNoise(f[0], 0.5, p) - sea - f[0].amplitude * sea;
    const double cones = VolcanoCones(f[7], p);
    double j = c + (c < 0.01 ? cones * c * 800.0 : cones * 8.0);
    // Each step weighs its band by the j the step before it left, so reordering these calls
    // changes the terrain. j is not clamped first, so a negative j gets a negative weight.
    j = CanyonStep(j, CanyonBandB(f[8], p));
    j = CanyonStep(j, CanyonBandA(f[8], p));
    j = CanyonStep(j, CanyonBandC(f[8], p));
    j = CanyonStep(j, CanyonBandB(f[9], p));
    j = CanyonStep(j, CanyonBandA(f[9], p));
    j = CanyonStep(j, CanyonBandC(f[9], p));
    const double o = std::max(j - 1.0, 0.0) * F003;
    const double B = FbmNoise(f[5], 0.5, p) * FbmNoise(f[4], 0.5, p) * f[5].amplitude;
    double m = o + (o < 0.1 ? 10.0 * o * B : B);
    double L = FbmNoise(f[6], 0.5, p) * FbmNoise(f[4], 0.5, p) * f[6].amplitude;
    // L reaches full weight at m = 0.05 and keeps it above, where the generator without rivers
    // lets its P fade.
    L = m < 0.05 ? 20.0 * m * L : L;
    if (!(o > 0.0))
        return 0.0;
    m = m + L;
    const double a = Cube(FbmNoise(f[2], 0.5, p)) * FbmNoise(f[1], 0.5, p) * f[2].amplitude;
    if (m > 0.5)
        m = m + FbmNoise(f[4], 0.5, p) * f[3].amplitude * Cube(FbmNoise(f[3], 0.5, p)) * (m - 0.5);
    const double result = m < 0.2 ? m + 5.0 * m * a : m + a;
    return Positive(result * t.maxHeightRatio);
}
