// Heights of height-mapped bodies, stars, gas giants, asteroids and ridged
// hills.
#include "terrain/FractalMath.h"
#include "terrain/Noise.h"
#include "terrain/TerrainFractal.h"

#include <cmath>

using namespace Fractal;

namespace {

// An octave sum from frequency 1 with its own lacunarity and count.
double FreeSum(int octaves, double r, double lacunarity, const vector3d& p) {
    // The braces follow FracDef's field order, with the frequency second, then lacunarity and
    // octaves; reordering those fields would change every sum made here.
    return OctaveSum(FracDef{0.0, 1.0, lacunarity, octaves}, r, p);
}

} // namespace

double TerrainHeightFlat::Height(const Terrain&, const vector3d&) {
    return 0.0;
}

double TerrainHeightEllipsoid::Height(const Terrain& t, const vector3d& p) {
    // The surface of the spheroid whose polar radius is 1 / r of the equatorial.
    const double r = t.bodyData.aspectRatio;
    // Expects p of unit length. At a pole the root equals r and the height is 0; on the equator it
    // is r - 1, so r = 1.1 gives 0.1 polar radii.
    return Positive(r / std::sqrt(p.x * p.x + r * r * p.y * p.y + p.z * p.z) - 1.0);
}

double TerrainHeightMapped::Height(const Terrain& t, const vector3d& p) {
    const FracDef* f = t.fracDefs;
    // From here to the return heights are in the unit of the map; only the last line converts them
    // to planet radii.
    const double m = std::max(0.0, t.SampleHeightMap(p));
    const double a = OctaveSum(f[5], 0.45, p);
    const double b = OctaveSum(f[6], 0.4, p);
    // Maps b from -1..1 to a roughness of 0..0.475, so b = 0 gives 0.2375. The next line does the
    // same with a, up to 0.5.
    const double c = OctaveSum(f[4], (b + 1.0) * 0.5 * 0.475, p);
    const double d = OctaveSum(f[3], (a + 1.0) * 0.5 * 0.5, p);
    // The added relief grows with the square of the map height: its factor is 10 at m = 100 and
    // 1000 at m = 1000.
    const double v = m + m * m * 0.001 * ((d + 1.0) * 0.5) * Ridge(c);

    const double s5 = OctaveSum(f[5], 0.5, p);
    const double R = Ridge(s5);
    double w;
    // The factor of R is continuous over the three ranges: 0.04 v v reaches 100 at v = 50, holds
    // until v = 100, then drops with the fifth power, to 3.125 at v = 200.
    if (v < 50.0)
        w = v + R * 0.04 * v * v;
    else if (v < 100.0)
        w = v + 100.0 * R;
    else
        w = v + 100.0 * R * std::pow(100.0 / v, 5.0);

    const double Q = RidgedNoise3(f[6], 0.5, p);
    const double J = (OctaveSum(f[6], 0.5, p) + 1.0) * 0.5;
    double e;
    // Same scheme with smaller limits: 2 w reaches 20 at w = 10, holds to 50, and is down to 0.625
    // at w = 100.
    if (w < 10.0)
        e = w + 2.0 * w * Q * J;
    else if (w < 50.0)
        e = w + 20.0 * Q * J;
    else
        e = w + 20.0 * std::pow(50.0 / w, 5.0) * Q * J;

    if (e >= 40.0) {
        const double k = (2.0 * std::fabs(s5) - 1.0) + 1.0;
        e += e < 60.0 ? k * (e - 40.0) : std::pow(30.0 / e, 3.0) * 20.0 * k;
    }
    const double G = std::min(0.6, std::max(0.0, 1.0 - m * 0.0002));
    // Nothing is added at m = 0, nor from about m = 1667 on, where the last factor reaches 0.
    e += m * 0.2 * std::sqrt(10.0 * std::fabs(OctaveSum(f[5], G, p))) * clamp01(1.0 - m * 0.0006);

    // The cube of p.y favours the poles. With iceCover 1 the test holds beyond |p.y| of about
    // 0.64; at the pole itself iceCover must exceed 0.44.
    if (std::fabs(0.38 * p.y * p.y * p.y) + 0.5 * t.iceCover > 0.6) {
        // Y is 0 from e = 0.1 up, so such ground simply drops by 3 map units, while lower ground
        // gets part of that back.
        const double Y = std::sqrt(10.0 * std::fabs(s5)) * clamp01(1.0 - 10.0 * e);
        e += 2.0 * Y * Y * Y - 3.0;
    }
    return e < 0.0 ? 0.0 : e * t.invPlanetRadius;
}

double TerrainHeightMapped2::Height(const Terrain& t, const vector3d& p) {
    // The offset of 0.1 keeps the roughness and lacunarity derived from v above zero on flat
    // ground: map height 0 gives roughness 0.4 for s1, and 0.5 with lacunarity 2 for s2.
    const double v = t.SampleHeightMap(p) * t.invPlanetRadius + 0.1;
    const double s1 = FreeSum(16, 4.0 * v, 4.0, p);
    const double s2 = FreeSum(16, 5.0 * v, 20.0 * v, p);
    const double v3 = v * v * v;
    // At map height 0, v = 0.1 and the terms are 0.003 Ridge(s2), 0.0015 Ridge(s1) and a base of
    // 0.01. The seventh power makes the first term take over quickly as v rises.
    return Positive(30000.0 * v3 * v3 * v * Ridge(s2) + 1.5 * v3 * Ridge(s1) + v - 0.09);
}

double TerrainHeightAsteroid::Height(const Terrain& t, const vector3d& p) {
    return Positive(FbmNoise(t.fracDefs[0], 0.4, p) * RidgedNoise3(t.fracDefs[1], 0.5, p) * t.maxHeightRatio);
}

double TerrainHeightAsteroid3::Height(const Terrain& t, const vector3d& p) {
    return Positive(RidgedNoise(t.fracDefs[1], 0.5, p) * FbmNoise(t.fracDefs[0], 0.5, p) * t.maxHeightRatio);
}

namespace {

// The shared part of Asteroid2 and Asteroid4; `fourth` selects Asteroid4's
// gains, lacunarities and final shape.
double LumpyAsteroid(const Terrain& t, const vector3d& p, bool fourth) {
    const FracDef* f = t.fracDefs;
    const double a = OctaveSum(f[1], 0.5, p);
    const double b = OctaveSum(f[0], 0.3, p);
    const double c = OctaveSum(f[4], 0.35, p);
    const double d = OctaveSum(f[3], 0.4, p);
    const double e = OctaveSum(f[2], 0.275, p);
    const double w = (b + 1.0) * 0.5 * 0.2;
    // The octave count itself varies over the body. The fraction is cut off, so e = 0 and e = 0.1
    // both give 8.
    const int n = int((e + 1.0) * 0.5 * 16.0);
    double h;
    if (!fourth) {
        // In both variants d sets the gain of D, c its lacunarity and a that of E; what differs is
        // how each is mapped to its range.
        const double D = FreeSum(n, 0.4 * Ridge(d), (c + 1.0) * 0.5 * 4.0, p);
        const double E = FreeSum(6, w, (a + 1.0) * 0.5 * 15.0, p);
        h = std::sqrt(10.0 * std::fabs(E)) * 0.75 * Ridge(D);
    } else {
        const double D = FreeSum(n, (d + 1.0) * 0.5 * 0.3, 2.8 * Ridge(c), p);
        const double E = FreeSum(6, w, 2.8 * Ridge(a), p);
        h = (E + 1.0) * 0.5 * 0.75 * Ridge(D);
    }
    return Positive(h * t.maxHeightRatio);
}

} // namespace

double TerrainHeightAsteroid2::Height(const Terrain& t, const vector3d& p) {
    return LumpyAsteroid(t, p, false);
}

double TerrainHeightAsteroid4::Height(const Terrain& t, const vector3d& p) {
    return LumpyAsteroid(t, p, true);
}

double TerrainHeightHillsRidged::Height(const Terrain& t, const vector3d& p) {
    const FracDef* f = t.fracDefs;
    const double s = t.seaLevel;
    // The sea level both flattens and lowers the continents: with s = 0.5 a ridge value of 0.1
    // ends at exactly 0.
    const double c = Ridge(OctaveSum(f[3], 0.65, p)) * (1.0 - s) - 0.1 * s;
    const double T = TurbulentNoise(f[4], 0.5, p);
    const double g = 0.55 * T, k = 0.58 * T;
    const double A = 0.5 * Ridge(OctaveSum(f[4], g, p)) + 0.25 * c * Ridge(OctaveSum(f[5], k, p));
    double F = A + 0.001 * Ridge(OctaveSum(f[6], A * g, p));
    // Fades the detail out at the shore: c = 0.005 keeps half of F, c = 0.01 all of it, and a
    // negative c turns its sign.
    if (c < 0.01)
        F = F * c * 100.0;
    return Positive((F + c) * t.maxHeightRatio);
}
