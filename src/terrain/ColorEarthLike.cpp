// Living worlds with seas: water shaded by depth, shores, vegetation, soil
// and rock in height bands, bare rock on slopes, snow and ice by latitude.
#include "terrain/FractalMath.h"
#include "terrain/Noise.h"
#include "terrain/TerrainFractal.h"

#include <cmath>

using namespace Fractal;

namespace {

// Both colourings, which differ in their water shade and in whether ice
// reaches below sea level.
vector3d EarthColour(const Terrain& t, const vector3d& p, double height, const vector3d& n,
                     bool heightmapped) {
    const FracDef* f = t.fracDefs;
    const vector3d *m = t.tintMetal, *d = t.tintMetalDark, *l = t.tintLife, *dl = t.tintLifeDark;
    const vector3d *w = t.tintYellow, *dw = t.tintYellowDark, *b = t.tintOlive, *db = t.tintOliveDark;
    const double s = height * t.invMaxHeightRatio;
    const double icy = t.iceCover;
    const double S12 = OctaveSum(FracDef{0.0, 2.0 * s, 2.0, 12}, 0.5, p);
    const double ice2 = (2.0 - icy) * (2.0 - icy);
    // Doubling, shifting and halving cancel out, so this is S12 scaled by ice cover and latitude.
    // Negative sums clamp to 0.
    const double q = clamp01((2.0 * (S12 + 1.0) * 0.5 - 1.0) * ice2 * (1.0 - p.y * p.y));
    // Close to 1 on level ground and smaller on slopes. The powers sharpen the difference: 0.9
    // becomes 0.43 in V and 0.19 in N.
    const double dot = p.Dot(n);
    const double V = std::pow(dot, 8.0);
    const double N = clamp01(std::pow(dot, 16.0));
    const double F = clamp01(FbmNoise(f[0], 0.65, p));

    // Without a heightmap this runs before the water branch, so ice can cover the sea. With one,
    // points at or below sea level skip it and stay water.
    if (!heightmapped || s > 0.0) {
        const double c = std::fabs(0.38 * p.y * p.y * p.y);
        // The lower bound of 0.1 keeps the division below finite. Height, ice cover and latitude
        // all raise L, and a higher L lets steeper ground hold snow.
        const double L = clamp(icy * s + 0.5 * icy + c, 0.1, 1.0);
        // The second test ignores slope: at a pole c is 0.38, so an ice cover above 0.44 freezes
        // all of it. V still sets the shade, which leaves steep faces tinted.
        if (V > 0.6 / L || 0.5 * icy + c > 0.6)
            return lerp(lerp(d[5], m[5], F), White, clamp01(V));
    }

    // A NaN height also takes this branch, because every comparison with NaN is false.
    if (!(s > 0.0)) {
        double e;
        if (heightmapped) {
            // Here s is at most 0, so deeper water gets a smaller e and a darker blue.
            e = clamp01((RidgedNoise3(f[6], 0.6, p) + s) * 0.1);
        } else {
            const double sea = t.seaLevel;
            const double k = RidgedNoise(f[3], 0.55, p) * (1.0 - sea) - (sea * 0.1 - 0.1) + s;
            // The square brightens the water on both sides of k = 0, where it is darkest.
            e = clamp01(10.0 * k * k);
        }
        return vector3d(0.0, 0.8 * e, lerp(0.15, 0.25, q) * (1.0 - e) + 0.6 * e);
    }

    const double Kr =
        clamp01(RidgedNoise3(f[1], 0.5, p) * 0.1 + RidgedNoise(f[0], 0.4, p) * RidgedNoise3(f[2], 0.4, p));
    // C is the colour for slopes and X the one for level ground. Both start from the band's own
    // colour R and differ in what is mixed into it and by which noise.
    vector3d C, X;
    if (s > 0.5) {
        // As in the bands below, r runs from 0 at the band's bottom to 1 at its top.
        const double r = clamp01((s - 0.5) * 2.0);
        const vector3d R = lerp(lerp(m[2], m[4], q), d[6], r);
        C = lerp(R, lerp(d[2], m[4], r), F);
        X = lerp(R, db[3], Kr);
    } else if (s > 0.25) {
        const double r = clamp01((s - 0.25) * 4.0);
        const vector3d R = lerp(lerp(d[3], dw[1], q), m[2], r);
        C = lerp(R, lerp(m[3], dl[4], r), F);
        X = lerp(R, db[3], Kr);
    } else if (s > 0.05) {
        const double r = clamp01((s - 0.05) * 5.0);
        const vector3d R = lerp(lerp(dl[2], w[2], q), d[3], r);
        const vector3d D = lerp(d[5], dw[7], q);
        const double Kb =
            clamp01(std::sqrt(10.0 * std::fabs(OctaveSum(f[2], 0.65, p))) * FbmNoise(f[1], 0.65, p));
        C = lerp(R, D, F);
        X = lerp(R, D, Kb);
    } else if (s > 0.01) {
        const double r = clamp01((s - 0.01) * 25.0);
        const vector3d R = lerp(lerp(l[1], l[0], q), dl[2], r);
        C = lerp(R, db[7], F);
        // The arguments are swapped compared with C, so here low noise shows db[7] and high noise
        // shows R. The next band does the same with b[2].
        X = lerp(db[7], R, clamp01(BillowNoise(f[1], 0.8, p)));
    } else if (s > 0.005) {
        const double r = clamp01((s - 0.005) * 200.0);
        const vector3d R = lerp(lerp(dl[0], w[1], q), l[0], r);
        C = lerp(R, b[2], F);
        X = lerp(b[2], R, clamp01(BillowNoise(f[1], 0.8, p)));
    } else {
        const double r = clamp01(s * 200.0);
        const vector3d R = lerp(lerp(w[0], w[1], q), dl[0], r);
        C = lerp(R, dw[0], F);
        X = lerp(R, dw[0], Kr);
    }
    // N falls off quickly with slope, so X shows only on nearly level ground.
    return lerp(C, X, N);
}

} // namespace

vector3d TerrainColorEarthLike::Color(const Terrain& t, const vector3d& p, double height, const vector3d& n) {
    return EarthColour(t, p, height, n, false);
}

vector3d TerrainColorEarthLikeHeightmapped::Color(const Terrain& t, const vector3d& p, double height,
                                                  const vector3d& n) {
    return EarthColour(t, p, height, n, true);
}
