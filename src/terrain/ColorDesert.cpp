// Sand over rock, terraformed worlds (good and poor), and ice fields.
#include "terrain/FractalMath.h"
#include "terrain/Noise.h"
#include "terrain/TerrainFractal.h"

#include <cmath>

using namespace Fractal;

namespace {

// The variation D: twelve octaves at a frequency proportional to the scaled
// height, weakening towards the poles.
double Variation(const Terrain& t, const vector3d& p, double x) {
    // The squared factor runs from 4 without ice to 1 at full cover, so ice weakens the variation.
    // At x = 0 every p is scaled to the origin, so the noise is the same everywhere and only
    // latitude changes the result.
    const double ice = 2.0 - t.iceCover;
    return clamp01((1.0 - p.y * p.y) * (2.0 * FbmNoiseN(12, 0.5, 2.0, p * (2.0 * x)) - 1.0) * ice * ice);
}

bool PolarCap(const Terrain& t, const vector3d& p, double x) {
    // With an ice cover of 0.8 and p.y of 0.9, the cap starts above x = 0.35, since 0.72 + 0.8 *
    // 0.35 is 1. Without ice there is no cap at any height.
    return std::fabs(p.y * t.iceCover) + t.iceCover * x > 1.0;
}

// lerp(lerp(c0, c1, D), t, E).
vector3d Lerp3(const vector3d& c0, const vector3d& c1, double D, const vector3d& target, double E) {
    // Targets may lie far outside 0 to 1, because E is often small and only a fraction of them is
    // mixed in.
    return lerp(lerp(c0, c1, D), target, E);
}

} // namespace

vector3d TerrainColorDesert::Color(const Terrain& t, const vector3d& p, double height, const vector3d& n) {
    // Half the scaled height the other colourings here use, so the top band above 0.4 starts at a
    // scaled height of 0.8.
    const double x = 0.5 * height * t.invMaxHeightRatio;
    const double Fl = Flatness(p, n, 6);
    const vector3d& m1 = t.tintMetal[1];
    // Tested before Variation, which saves its twelve octaves on capped ground.
    if (PolarCap(t, p, x))
        return lerp(m1, White, Fl);
    const double D = Variation(t, p, x);
    vector3d sand;
    // Tested from the top down, so each band ends where the one above begins. The negative colours
    // become ordinary ones once mixed: at x = 0.25 with D = 0, red is -0.4 * 0.75 + 4 * 0.25 =
    // 0.7.
    if (x > 0.4)
        sand = Lerp3({0.8, 0.75, 0.5}, {0.52, 0.5, 0.3}, D, {0.1, 0, 0}, clamp01(x * x));
    else if (x > 0.3)
        sand = Lerp3({0.81, 0.68, 0.3}, {0.85, 0.7, 0}, D, {-1.2, -0.84, 0.35}, clamp01(x * x));
    else if (x > 0.2)
        sand = Lerp3({-0.4, -0.47, -0.6}, {-0.6, -0.7, -2}, D, {4, 3.95, 3.94}, clamp01(x));
    else
        sand = Lerp3({0.78, 0.73, 0.68}, {0.8, 0.77, 0.5}, D, {-2, -2.3, -2.4}, clamp01(x));
    // Flatness decides last: 0 shows the plain metal tint and 1 the sand.
    return lerp(m1, sand, Fl);
}

vector3d TerrainColorTFGood::Color(const Terrain& t, const vector3d& p, double height, const vector3d& n) {
    const FracDef* f = t.fracDefs;
    const vector3d *m = t.tintMetal, *dm = t.tintMetalDark;
    const double x = height * t.invMaxHeightRatio;
    const double Fl = Flatness(p, n, 8);
    if (PolarCap(t, p, x))
        return lerp(m[5], White, Fl);
    const double D = Variation(t, p, x);
    // A snowy belt below the cap, white on flat ground and earth-coloured on slopes. It comes
    // before the sea test, so it covers water as well.
    if (std::fabs(t.iceCover * p.y) > 0.75)
        return lerp(lerp({0.42, 0.46, 0}, {0.5, 0.3, 0}, D), White, Fl);
    if (x <= 0.0) {
        const double sea = t.seaLevel;
        // Adding x, which is zero or negative here, darkens the water with depth; the factor 10
        // makes the change steep.
        double e = (FbmNoise(f[0], 0.7 * RidgedNoise(f[8], 0.58, p), p) - 0.6 * sea -
                    0.49 * f[0].amplitude * sea + x) *
                   10.0;
        // Above 0.3 the shade falls again. As 0.027 is 0.3 cubed, the curve has no jump there: 0.3
        // stays 0.3, while 0.6 drops to 0.111.
        if (e > 0.3)
            e = 0.3 - (e * e * e - 0.027);
        const double G = clamp01(e);
        return vector3d(0.0, 0.8 * G, lerp(lerp(0.15, 0.25, D), 0.6, G));
    }
    // E is the scaled height itself, not the position within a band, so in the low bands it stays
    // tiny and the targets must be large to show.
    const double E = clamp01(x);
    vector3d steep, flat;
    if (x > 0.5) {
        steep = m[5];
        flat = lerp(lerp(m[2], m[4], D), dm[6], E);
    } else if (x > 0.25) {
        steep = dm[1];
        flat = lerp(lerp(dm[5], dm[7], D), m[1], E);
    } else if (x > 0.05) {
        steep = lerp(dm[5], dm[7], D);
        flat = Lerp3({0.45, 0.43, 0.2}, {0.4, 0.43, 0.2}, D, {-1.66, -2.3, -1.75}, E);
    } else if (x > 0.01) {
        steep = {0.2, 0.28, 0.2};
        // At x = 0.04 with D = 0, green is 0.5 * 0.96 - 5 * 0.04 = 0.28 and red is 0.15 * 0.96 + 5
        // * 0.04 = 0.344, so the green fades to brown with height.
        flat = Lerp3({0.15, 0.5, -0.1}, {0.2, 0.6, -0.1}, D, {5, -5, 5}, E);
    } else if (x > 0.005) {
        steep = {0.25, 0.28, 0.2};
        flat = Lerp3({0.45, 0.6, 0}, {0.5, 0.6, 0}, D, {-10, -10, 0}, E);
    } else {
        steep = {0.3, 0.1, 0};
        flat = Lerp3({0.35, 0.3, 0}, {0.4, 0.3, 0}, D, {0, 20, 0}, E);
    }
    // Slopes show the steep colour and level ground the flat one.
    return lerp(steep, flat, Fl);
}

vector3d TerrainColorTFPoor::Color(const Terrain& t, const vector3d& p, double height, const vector3d& n) {
    const FracDef* f = t.fracDefs;
    const vector3d *m = t.tintMetal, *dm = t.tintMetalDark, *l = t.tintLife, *dl = t.tintLifeDark;
    const vector3d *w = t.tintYellow, *dw = t.tintYellowDark;
    const double x = height * t.invMaxHeightRatio;
    const double Fl = Flatness(p, n, 8);
    // Noise masks of the bands, built only where a band asks for them.
    auto cover = [&] { return clamp01(0.6 * FbmNoise(f[1], 0.6, p) * RidgedNoise(f[0], 0.55, p)); };
    // Like the other masks, clamped to 0 to 1 so that it can serve directly as a mixing weight.
    auto patches = [&] { return clamp01(FbmNoise(f[0], 0.65, p)); };
    auto scrub = [&] {
        return clamp01(0.1 * SqrtNoise(f[1], 0.5, p) * FbmNoise(f[1], 0.5, p) * f[5].amplitude);
    };
    auto billow = [&] { return clamp01(BillowNoise(f[1], 0.8, p)); };

    if (PolarCap(t, p, x))
        return lerp(lerp(dm[5], {0.9, 0.9, 0.9}, cover()), White, Fl);
    const double D = Variation(t, p, x);
    // The belt begins at 0.67 rather than the 0.75 of TerrainColorTFGood, so it reaches further
    // from the poles for the same ice cover.
    if (std::fabs(p.y * t.iceCover) > 0.67)
        return lerp(lerp(w[2], dw[5], D), White, Fl);
    if (x <= 0.0) {
        const double sea = t.seaLevel;
        const double k = RidgedNoise(f[3], 0.55, p) * (1.0 - sea) - (0.1 * sea - 0.1) + x;
        // Squaring makes the water darkest where k is 0 and brighter on both sides of it. A k of
        // 0.2 or -0.2 gives b = 0.4, and from about 0.32 on b stays at 1.
        const double b = clamp01(10.0 * k * k);
        return vector3d(0.0, 0.5 * b, 0.1 * (1.0 - b) + 0.5 * b);
    }
    // Each band sets a base colour, a target, and two weights for mixing the target in: P for
    // slopes and Q for level ground.
    vector3d base, target;
    double P, Q;
    if (x > 0.5) {
        // In all six bands the height is rescaled to run from 0 at the bottom to 1 at the top. In
        // the next band down, x = 0.35 gives 4 * 0.1 = 0.4.
        base = lerp(lerp(m[2], m[6], D), dm[6], clamp01(2.0 * (x - 0.5)));
        target = dm[5];
        P = patches();
        Q = cover();
    } else if (x > 0.25) {
        base = lerp(lerp(dm[4], dw[6], D), m[2], clamp01(4.0 * (x - 0.25)));
        target = m[3];
        P = patches();
        Q = scrub();
    } else if (x > 0.05) {
        base = lerp(lerp(dw[2], w[2], D), dm[3], clamp01(5.0 * (x - 0.05)));
        target = lerp(dm[5], dw[7], D);
        P = scrub();
        Q = billow();
    } else if (x > 0.01) {
        base = lerp(lerp(w[1], w[0], D), dw[2], clamp01(25.0 * (x - 0.01)));
        target = dl[0];
        P = billow();
        Q = clamp01(SqrtNoise(f[4], 0.6, p) * BillowNoise(f[3], 0.6, p) * TurbulentNoise(f[5], 0.6, p));
    } else if (x > 0.005) {
        base = lerp(lerp(dl[0], w[1], D), l[0], clamp01(200.0 * (x - 0.005)));
        target = l[0];
        P = clamp01(RidgedNoise3(f[0], 0.6, p) * FbmNoise(f[4], 0.6, p));
        Q = billow();
    } else {
        base = lerp(lerp(w[0], w[1], D), dl[0], clamp01(200.0 * x));
        target = dw[0];
        P = clamp01(RidgedNoise3(f[2], 0.4, p) * RidgedNoise(f[0], 0.4, p) +
                    0.1 * RidgedNoise3(f[1], 0.5, p));
        // Level ground in the lowest band shows the plain base colour; the noise marks only its
        // slopes.
        Q = 0.0;
    }
    return lerp(lerp(base, target, P), lerp(base, target, Q), Fl);
}

vector3d TerrainColorIce::Color(const Terrain& t, const vector3d& p, double height, const vector3d& n) {
    const double x = height * t.invMaxHeightRatio;
    // At or below zero the surface is one even near-white, returned before any noise is computed.
    if (x <= 0.0)
        return vector3d(0.96, 0.96, 0.96);
    const FracDef* f = t.fracDefs;
    const vector3d *m = t.tintMetal, *dm = t.tintMetalDark;
    const vector3d snow(0.96, 0.95, 0.94);
    const double D = Variation(t, p, x);
    // Squared coordinates confine the masks: M fades out towards the equator, and Q towards the
    // plane where p.x is 0.
    const double M = clamp01(BillowNoise(f[0], 0.5, p) * p.y * p.y);
    const double Q = clamp01(RidgedNoise(f[5], 0.5, p) * p.x * p.x);
    const vector3d ice = lerp(lerp(dm[1], lerp(dm[0], White, M), Q), snow, D);
    const vector3d rock = lerp(lerp(m[3], m[0], M), m[2], Q);
    vector3d faded;
    // The three parts join up: snow at 0, ice at about 0.333, snow again at 0.666 and ice at 1. At
    // x = 0.5 the mix is about half and half.
    if (x > 0.666)
        faded = lerp(snow, ice, clamp01(3.0 * (x - 0.666)));
    else if (x > 0.333)
        faded = lerp(ice, snow, clamp01(3.0 * (x - 0.333)));
    else
        faded = lerp(snow, ice, clamp01(3.0 * x));
    // Steep ground shows the rock, flat ground the layered ice.
    return lerp(rock, faded, Flatness(p, n, 24));
}
