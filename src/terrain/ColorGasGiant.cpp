// Gas giants: bands that follow latitude, turbulence, and on Jupiter- and
// Neptune-like giants storms along a few latitudes.
#include "terrain/FractalMath.h"
#include "terrain/Noise.h"
#include "terrain/TerrainFractal.h"

#include <cmath>

using namespace Fractal;

namespace {

// The band point: noise there depends on the latitude alone.
vector3d BandPoint(const vector3d& p) {
    // Squaring y makes the two hemispheres mirror images: y = 0.5 and y = -0.5 both give 3.142 x
    // 0.25 = 0.7855.
    return vector3d(3.142 * p.y * p.y);
}

// Whether y lies on one of the storm rows: a single-precision counter from -1
// in `step`s while below 1, the row window (lo, hi) around y - counter.
bool OnStormRow(double y, float step, double lo, double hi) {
    // A step of 0.6 visits about -1, -0.4, 0.2 and 0.8; a step of 0.3 adds -0.7, -0.1 and 0.5. The
    // sum is rounded to single precision at each addition, so a double counter would shift the
    // rows slightly.
    for (float e = -1.0f; e < 1.0f; e += step) {
        const double d = y - double(e);
        if (d > lo && d < hi)
            return true;
    }
    return false;
}

const vector3d Cloud(0.9, 0.89, 0.85);

} // namespace

vector3d TerrainColorGGSaturn::Color(const Terrain& t, const vector3d& p, double, const vector3d&) {
    const FracDef* f = t.fracDefs;
    // V varies with latitude alone and gives the bands. Q still varies with longitude but shrinks
    // to the origin at the equator, so the turbulence fades into the bands there.
    const vector3d V = BandPoint(p), Q = p * (p.y * p.y);
    const double c = RidgedNoise(f[0], 0.7, V), fb = FbmNoise(f[1], 0.6, V), l = FbmNoise(f[2], 0.5, V);
    const double u = FbmNoise(f[0], 0.7, Q), b = RidgedNoise(f[1], 0.7, Q);
    // The cube keeps the sign and pushes middling sums down: a weighted sum of 1 gives 0.125, a
    // sum of 2 gives 1.
    const double c2 = Cube((0.4 * fb + 0.4 * c + 0.3 * l + 0.8 * u + 0.5 * b) * 0.5);
    const double h = SimplexNoise(p * 3.142);
    const double s = OctaveSum(f[0], 0.8, p * h);
    // Apart from rounding, (2|s| - 1) + 1 is 2|s|, so the cones vanish where s crosses zero and
    // only the banded c2 is left.
    const double k = clamp01(VolcanoCones(f[3], p) * ((2.0 * std::fabs(s) - 1.0) + 1.0) + c2);
    return lerp({0.69, 0.53, 0.43}, {0.99, 0.76, 0.62}, k);
}

vector3d TerrainColorGGSaturn2::Color(const Terrain& t, const vector3d& p, double, const vector3d&) {
    const FracDef* f = t.fracDefs;
    const vector3d Q = p * (p.y * p.y);
    const double d = BillowNoise(f[0], 0.8, Q);
    const double a = OctaveSum(f[1], 0.7, Q);
    const double e = OctaveSum(f[2], 0.7, Q);
    // The first term maps e from -1..1 to 0..0.25; the ridge term peaks at 0.5 where a crosses
    // zero.
    double B = (e + 1.0) * 0.5 * 0.25 + (0.2 * d + 0.5 * Ridge(a));
    const double h = SimplexNoise(p * 3.142);
    // B is reused: the banded value is cubed and halved, then the cones are added, so a B of 1
    // before this line contributes 0.5 after it.
    B = VolcanoCones(f[3], p) * BillowNoise(f[0], 0.8, p * h) + 0.5 * Cube(B);
    // The tests run downwards, so the first hit is the right band. Each ramp ends in the colour
    // the next one up starts with, which keeps the colour continuous; a scale of 5 spans a band
    // 0.2 wide, so B = 0.7 is halfway through its band. This top band has scale 1 and ends at B =
    // 2.
    if (B > 1.0)
        return Ramp(B, 1.0, 1.0, {0.25, 0.3, 0.4}, {0, 0.2, 0});
    if (B > 0.8)
        return Ramp(B, 0.8, 5.0, {0, 0, 0.15}, {0.25, 0.3, 0.4});
    if (B > 0.6)
        return Ramp(B, 0.6, 5.0, {0, 0, 0.1}, {0, 0, 0.15});
    if (B > 0.4)
        return Ramp(B, 0.4, 5.0, {0.05, 0, 0.05}, {0, 0, 0.1});
    if (B > 0.2)
        return Ramp(B, 0.2, 5.0, {0, 0, 0.1}, {0.05, 0, 0.05});
    return Ramp(B, 0.0, 5.0, {0, 0, 0}, {0, 0, 0.1});
}

vector3d TerrainColorGGNeptune::Color(const Terrain& t, const vector3d& p, double, const vector3d&) {
    const FracDef* f = t.fracDefs;
    const vector3d V = BandPoint(p);
    const double c = FbmNoise(f[2], 0.6, V), s = OctaveSum(f[3], 0.55, V), l = FbmNoise(f[3], 0.5, V);
    const double D = 0.2 * l + (0.25 * Ridge(s) + 0.8 * c);
    const double h = SimplexNoise(p * 3.142);
    const double q = OctaveSum(f[1], 0.8, p * h);
    // Halving before the cube means a total of 2 reaches the bright end, while a total of 1 gives
    // only 0.125. A negative total stays negative through the cube and clamps to the dark end.
    const double E =
        clamp01(Cube((VolcanoCones(f[0], p) * ((2.0 * std::fabs(q) - 1.0) + 1.0) * 0.8 + D) * 0.5));
    return lerp({0.04, 0.05, 0.15}, {0.8, 0.94, 0.96}, E);
}

vector3d TerrainColorGGUranus::Color(const Terrain& t, const vector3d& p, double, const vector3d&) {
    const FracDef* f = t.fracDefs;
    const vector3d V = BandPoint(p);
    const double s = OctaveSum(f[0], 0.7, V), fb = FbmNoise(f[1], 0.6, V), l = FbmNoise(f[2], 0.5, V);
    // All three noises are taken at the band point, so the colour is the same all along a
    // parallel. If each term's noise were 1, the sum would be 1.2 and o would be 0.6 cubed, or
    // 0.216.
    const double o = clamp01(Cube((0.5 * fb + 0.5 * Ridge(s) + 0.2 * l) * 0.5));
    return lerp({0.4, 0.5, 0.55}, {0.85, 0.95, 0.96}, o);
}

vector3d TerrainColorGGJupiter::Color(const Terrain& t, const vector3d& p, double, const vector3d&) {
    const FracDef* f = t.fracDefs;
    const vector3d* dim = t.tintDim;
    const vector3d* dark = t.tintDimDark;
    const double r = t.firstDraw, K = t.planetEarthRadii;
    const double x = p.x, y = p.y, z = p.z;

    // y is stretched four times as much as x and z, so alpha changes faster across latitudes than
    // along them. It feeds F, which shifts the storm row windows and makes their edges waver.
    const double alpha = SimplexNoise(vector3d(8.0 * x, 32.0 * y, 8.0 * z));
    const double F = 0.125 * TurbulentNoise(f[0], r * 0.5 + 0.25, vector3d(alpha));
    // The weight is 0 at the equator and where x is 0, and a negative product clamps to 0, so the
    // tint appears only in parts of the globe.
    const double c = clamp01(x * y * BillowNoise(f[0], 0.7, p));
    const double d = clamp01(x * x * FbmNoise(f[1], 0.8, p));
    const vector3d base = lerp(lerp(dark[0], dark[1], c), {0.45, 0.3, 0}, d);

    const bool north = y > 0.1 && y<0.5, south = y> - 0.5 && y < -0.1;
    // Between 0.1 and 0.5 on either side the rows are 0.6 apart and 0.3 wide; elsewhere they are
    // 0.3 apart and 0.1 wide. With F = 0, y = 0.25 lies 0.05 from the row at 0.2 and is a storm,
    // while y = 0.05 lies in no window.
    const bool storm =
        north || south ? OnStormRow(y, 0.6f, F - 0.15, F + 0.15) : OnStormRow(y, 0.3f, F, F + 0.1);
    if (storm) {
        // A larger K makes both noises change faster with latitude, so bigger giants get finer
        // storm detail.
        const double beta = SimplexNoise(vector3d(x, 0.3 * K * y, z));
        const double gamma = SimplexNoise(vector3d(x, K * y, z));
        const double g1 = north ? 0.7 : 0.6, g2 = south ? 0.7 : 0.6, g3 = north || south ? 0.6 : 0.7;
        const double J = BillowNoise(f[2], r * g1, p * beta) + 0.5 * FbmNoise(f[1], r * g2, p * gamma) +
                         RidgedNoise(f[1], r * g3, p * beta);
        // Values above 1 are folded back rather than clamped: 1.3 becomes 0.7. Above 2 the fold
        // goes negative, falls through to the last ramp and gives plain base.
        double s = north ? std::fabs(J * J) : std::fabs(J);
        if (s > 1.0)
            s = 2.0 - s;
        // Neighbouring ramps share their end colours, so s can cross 0.8, 0.6, 0.4 or 0.2 without
        // a visible step. Reordering the tests or changing one colour alone would break that.
        if (s > 0.8)
            return Ramp(s, 0.8, 5.0, base, dark[7]);
        if (s > 0.6)
            return Ramp(s, 0.6, 5.0, dim[4], base);
        if (s > 0.4)
            return Ramp(s, 0.4, 5.0, Cloud, dim[4]);
        if (s > 0.2)
            return Ramp(s, 0.2, 5.0, dark[2], Cloud);
        return Ramp(s, 0.0, 5.0, base, dark[2]);
    }
    const double delta = SimplexNoise(vector3d(x, 3.0 * K * y, z));
    // The cube keeps most of the range low: L passes 0.5 only when the noise exceeds about 0.794
    // in size.
    double L = Cube(std::fabs(FbmNoise(f[1], r * 0.6 + 0.25, p * delta)));
    if (L > 1.0)
        L = 2.0 - L;
    if (L > 0.5)
        return Ramp(L, 0.5, 2.0, base, dim[2]);
    return Ramp(L, 0.0, 2.0, Cloud, base);
}

vector3d TerrainColorGGNeptune2::Color(const Terrain& t, const vector3d& p, double, const vector3d&) {
    const FracDef* f = t.fracDefs;
    const vector3d* dark = t.tintDimDark;
    const double r = t.firstDraw, K = t.planetEarthRadii;
    const double x = p.x, y = p.y, z = p.z;

    const double alpha = SimplexNoise(vector3d(8.0 * x, 32.0 * y, 8.0 * z));
    const double F = 0.125 * BillowNoise(f[0], r * 0.5 + 0.25, vector3d(alpha));
    const double g = clamp01(x * y * BillowNoise(f[0], 0.54, p));
    const double o = clamp01(x * x * FbmNoise(f[1], 0.58, p));
    const vector3d base = lerp(lerp({0.01, 0.01, 0.1}, dark[0], g), {0, 0, 0.2}, o);

    // With F = 0 the rows inside this range cover y from -0.47 to -0.33 and from 0.13 to 0.27; F
    // slides both windows together.
    if (y > -0.5 && y < 0.5 && OnStormRow(y, 0.6f, F - 0.07, F + 0.07)) {
        const double a = BillowNoise(f[2], 0.5 * r, p * SimplexNoise(vector3d(x, 0.3 * K * y, z)));
        const double b = FbmNoise(f[1], 0.5 * r, p * SimplexNoise(vector3d(x, K * y, z)));
        const double S = 0.8 * b + 2.0 * a + 0.5 * BillowNoise(f[3], 0.6, p);
        // As on the Jupiter-like giant, the value is folded at 1 and the ramps below meet at their
        // edges.
        double D = std::fabs(S * S);
        if (D > 1.0)
            D = 2.0 - D;
        if (D > 0.8)
            return Ramp(D, 0.8, 5.0, base, dark[2]);
        if (D > 0.6)
            return Ramp(D, 0.6, 5.0, {0.03, 0.03, 0.15}, base);
        if (D > 0.4)
            return Ramp(D, 0.4, 5.0, {0, 0, 0.05}, {0.03, 0.03, 0.15});
        if (D > 0.2)
            return Ramp(D, 0.2, 5.0, dark[2], {0, 0, 0.05});
        return Ramp(D, 0.0, 5.0, base, dark[2]);
    }
    const double delta = SimplexNoise(vector3d(0.2 * x, 10.0 * K * y, z));
    const double j = std::fabs(FbmNoise(f[1], r * 0.5 + 0.25, p * delta));
    // The fourth power darkens most of the surface: a noise of 0.5 gives 0.0625, and J passes 0.5
    // only above about 0.84.
    double J = j * j * j * j;
    if (J > 1.0)
        J = 2.0 - J;
    if (J > 0.5)
        return Ramp(J, 0.5, 2.0, base, dark[2]);
    // The factor reaches 1 at J = 0.5, where the branch above starts from base, so the two meet. A
    // J of 0.0625 leaves an eighth of base, and a J folded below zero gives black.
    return base * clamp01(2.0 * J);
}
