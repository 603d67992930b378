// Star surfaces: boiling granules, spots and flares coloured by temperature.
// They read only the position.
#include "terrain/FractalMath.h"
#include "terrain/Noise.h"
#include "terrain/TerrainFractal.h"

#include <cmath>

using namespace Fractal;

namespace {

// The three bands of the brown and white dwarfs and of M stars.
vector3d ThreeBands(double v, const vector3d& c0, const vector3d& c1, const vector3d& c2,
                    const vector3d& c3) {
    // The ramps meet at their shared colours; a scale of 3 spans a third, so v = 0.5 is about
    // halfway from c1 to c2. Below 0 the result stays at c0, and from about 1 upwards at c3.
    if (v > 0.666)
        return Ramp(v, 0.666, 3.0, c2, c3);
    if (v > 0.333)
        return Ramp(v, 0.333, 3.0, c1, c2);
    return Ramp(v, 0.0, 3.0, c0, c1);
}

} // namespace

vector3d TerrainColorStarBrownDwarf::Color(const Terrain& t, const vector3d& p, double, const vector3d&) {
    // The absolute value keeps the root real. The root rises steeply from zero, so the bright
    // first colour is confined to thin lines where the sum crosses zero: a sum of 0.1 already
    // gives b = 0.5, and 0.4 gives 1.
    const double b = std::sqrt(10.0 * std::fabs(OctaveSum(t.fracDefs[0], 0.6, p))) * 0.5;
    return ThreeBands(b, {1.5, 1, 1}, {0.2, 0.25, 0.1}, {0.25, 0.2, 0.2}, {0.1, 0, 0});
}

vector3d TerrainColorStarWhiteDwarf::Color(const Terrain& t, const vector3d& p, double, const vector3d&) {
    const FracDef* f = t.fracDefs;
    // Scaling p by its own x shrinks the pattern to a single point where x is 0.
    const double c = RidgedNoise(f[0], 0.8, p * p.x);
    const double d = RidgedNoise(f[1], 0.8, p);
    // Maps a sum of -1..1 to 0..0.8, which then takes the place of the usual constant in the next
    // OctaveSum, so the texture of o varies over the surface.
    const double g = (OctaveSum(f[1], 0.6, p) + 1.0) * 0.5 * 0.8;
    const double o = std::sqrt(10.0 * std::fabs(OctaveSum(f[0], g, p)));
    const double b = Cube(c + d + o);
    return ThreeBands(b, {0, 0, 0.9}, {0.6, 0.8, 0.8}, {0.8, 0.8, 1}, {1, 1, 1});
}

vector3d TerrainColorStarM::Color(const Terrain& t, const vector3d& p, double, const vector3d&) {
    const FracDef* f = t.fracDefs;
    const double a = RidgedNoise(f[0], 0.6, p), b = RidgedNoise(f[1], 0.7, p);
    const double c = RidgedNoise(f[0], 0.8, p), d = RidgedNoise(f[1], 0.8, p);
    const double e = RidgedNoise(f[2], 0.6, p), ff = RidgedNoise(f[3], 0.6, p);
    const double h = SimplexNoise(p * 3.142);
    const double s = OctaveSum(f[0], 0.8, p * h);
    const double b2 = 0.5 * b + 0.5 * a + d * c;
    const double e2 = 0.5 * e + Cube(b2) + 0.5 * ff;
    // The noise is subtracted, so more of it means a darker star: a total of 0 gives white and
    // about 6.7 the darkest red. Cones of 0.2 with |s| = 0.5 add 3 to the total and take 0.45 off
    // v.
    const double v = 1.0 - (VolcanoCones(f[1], p) * (((2.0 * std::fabs(s) - 1.0) + 1.0) * 15.0) + e2) * 0.15;
    return ThreeBands(v, {0.03, 0, 0}, {0.3, 0.1, 0}, {0.65, 0.5, 0.25}, {1, 1, 1});
}

vector3d TerrainColorStarK::Color(const Terrain& t, const vector3d& p, double, const vector3d&) {
    const FracDef* f = t.fracDefs;
    const double a = FbmNoise(f[0], 0.6, p);
    const double r = OctaveSum(f[1], 0.7, p);
    const double q = OctaveSum(f[0], 0.8, p);
    const double fb = FbmNoise(f[1], 0.8, p);
    const double ridge = 1.0 - std::fabs(r);
    // The ridge is largest where r crosses zero, and the last factor is 2|q| apart from rounding.
    double g = 0.5 * a + 0.5 * ridge * ridge + fb * ((2.0 * std::fabs(q) - 1.0) + 1.0);
    const double w = RidgedNoise3(f[2], 0.6, p);
    const double m = FbmNoise(f[3], 0.6, p);
    g = 0.5 * m + (g - 0.5 * w);
    // Squaring drops the sign of g, so -1 and 1 both give 0.3 and v is not negative; the brightest
    // band starts at about |g| = 1.49.
    const double v = g * 0.3 * g;
    if (v > 0.666)
        return Ramp(v, 0.666, 3.0, {0.95, 0.7, 0.25}, {1, 1, 1});
    if (v > 0.333)
        return Ramp(v, 0.333, 3.0, {0.4, 0.25, 0}, {0.95, 0.7, 0.25});
    // The bands here are uneven, so each has its own scale: 3.533 is 1 / (0.333 - 0.05), and the
    // 20 below is 1 / 0.05. Each ramp therefore ends where the next begins.
    if (v > 0.05)
        return Ramp(v, 0.05, 3.533, {0.2, 0.1, 0}, {0.4, 0.25, 0});
    return Ramp(v, 0.0, 20.0, {0.015, 0.015, 0.015}, {0.2, 0.1, 0});
}

vector3d TerrainColorStarG::Color(const Terrain& t, const vector3d& p, double, const vector3d&) {
    const FracDef* f = t.fracDefs;
    const double a = FbmNoise(f[0], 0.5, p);
    const double fs = std::sqrt(10.0 * std::fabs(OctaveSum(f[1], 0.5, p)));
    const double g = BillowNoise(f[1], 0.5, p);
    // A round star's amplitudes may be undefined (0/0): they count as 0.
    const double amplitude = std::isfinite(f[0].amplitude) ? f[0].amplitude : 0.0;
    // clamp01 lets NaN through, so the finite check has to come before this line or NaN would
    // reach the colour. Amplitudes up to 0.2 give 0 and remove the m term from B.
    const double l = clamp01(amplitude - 0.2);
    const double m = FbmNoise(f[2], 0.5, p);
    const double h = SimplexNoise(p * 3.142);
    const double A = BillowNoise(f[0], 0.8, p * h);
    const double B = VolcanoCones(f[1], p) * (A * 15.0) + (0.5 * m * l + (0.5 * fs + 0.5 * a + g * a));
    // Squaring makes the sign of B irrelevant. B = 1 gives 0.85, which is white; B = 2 gives 0.4,
    // a fifth of the way from yellow to white; beyond about 2.6 v is negative and clamps to the
    // darkest red.
    const double v = 1.0 - B * 0.15 * B;
    if (v > 0.666)
        return {1, 1, 1};
    if (v > 0.333)
        return Ramp(v, 0.333, 3.0, {0.6, 0.6, 0}, {1, 1, 1});
    if (v > 0.05)
        return Ramp(v, 0.05, 3.533, {0.8, 0.8, 0}, {0.6, 0.6, 0});
    return Ramp(v, 0.0, 20.0, {0.02, 0, 0}, {0.8, 0.8, 0});
}
