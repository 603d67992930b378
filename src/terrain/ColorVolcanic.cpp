// Volcanic worlds: dark rock and glowing bands by height.
#include "terrain/FractalMath.h"
#include "terrain/Noise.h"
#include "terrain/TerrainFractal.h"

#include <cmath>

using namespace Fractal;

vector3d TerrainColorVolcanic::Color(const Terrain& t, const vector3d& p, double height,
                                     const vector3d& normal) {
    const double s = height * t.invMaxHeightRatio;
    // Near 1 on level ground, which shows the height band; steep faces fall back to tintMetal[2].
    const double f = clamp(std::pow(p.Dot(normal), 6.0), 0.0, 1.0);
    // Twelve octaves at a frequency that grows with the height.
    const double Q = OctaveSum(FracDef{0.0, 2.0 * s, 2.0, 12}, 0.5, p);
    const double n = (Q + 1.0) * 0.5;
    // The mapping to n is undone here, leaving Q weighted by 1 - y², with negative values cut to
    // 0.
    const double L = clamp((1.0 - p.y * p.y) * (2.0 * n - 1.0), 0.0, 1.0);
    const double S = clamp(s, 0.0, 1.0);
    // S is the whole height, not the position within a band, so the ramps aim at ends such as -1.1
    // or 2.5 that are not reached. With L = 0, red in the second band falls from 0.74 at s = 0.2
    // to 0.28 at 0.4.
    vector3d band;
    if (s > 0.4)
        band = vector3d(lerp(0.3, 0.1, S), lerp(lerp(0.2, 0.1, L), 0.0, S), 0.0);
    else if (s > 0.2)
        band = vector3d(lerp(lerp(1.2, 0.9, L), -1.1, S), lerp(lerp(1.0, 0.3, L), -1.0, S), 0.0);
    else if (s > 0.1)
        band = vector3d(lerp(lerp(0.2, 0.1, L), 2.5, S), lerp(lerp(0.1, 0.05, L), 2.0, S), 0.0);
    else
        band = vector3d(lerp(0.75, -2.0, S), lerp(lerp(0.6, 0.2, L), -2.2, S), 0.0);
    return lerp(t.tintMetal[2], band, f);
}
