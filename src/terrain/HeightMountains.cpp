// Mountain ranges: ridged ranges on fractal continents, and ranges built up
// in thresholded layers (with river valleys and a canyon band on one).
#include "terrain/FractalMath.h"
#include "terrain/Noise.h"
#include "terrain/TerrainFractal.h"

#include <cmath>

using namespace Fractal;

namespace {

// The later stages shared by MountainsNormal and MountainsRivers; each tests
// the value of c it was given.
struct Layers {
    const FracDef* f;
    // A reference to the caller's point, so a Layers object must not outlive the Height call that
    // makes it.
    const vector3d& p;
    double cont;

    double Ridges(double c, double roughness) const {
        // The ridges begin at nothing for c = 0.25; at 0.35 the noise is weighted by 0.01.
        return c > 0.25 ? c + FbmNoise(f[3], roughness, p) * (c - 0.25) * 0.1 : c;
    }
    double Slopes(double c) const {
        const double b = clamp(FbmNoise(f[5], 0.5, p) * cont * 0.0002, 0.5 * FbmNoise(f[3], 0.5, p),
                               0.5 * FbmNoise(f[4], 0.5, p));
        // The weight rises from 0 at c = 0.05 to 0.15 / 15 = 0.01 at c = 0.2, where this band
        // starts with the same 0.05 x 0.2 = 0.01. Ground at or below 0.05 is left alone.
        if (c > 0.2 && c <= 0.25)
            return c + RidgedNoise(f[3], b, p) * (0.25 - c) * 0.2;
        if (c > 0.05)
            return c + RidgedNoise(f[3], b, p) * (c - 0.05) / 15.0;
        return c;
    }
    double StageQ(double c) const {
        // The weight equals c up to 0.01, stays there until 0.02, then falls off as 1 / c: c =
        // 0.04 gives 0.005.
        const double s = c < 0.01 ? c : c < 0.02 ? 0.01 : (0.02 / c) * 0.01;
        return c + SqrtNoise(f[3], 0.5, p) * s;
    }
    double StageT(double c) const {
        const double t = RidgedNoise3(f[2], FbmNoise(f[2], 0.5, p), p);
        // The weight grows as 3 c to 0.003 at c = 0.001, holds to 0.01, then falls, to 0.0015 at
        // 0.02. StageU has the same limits with a peak of 0.0002.
        if (c < 0.001)
            return c + 3.0 * c * t;
        return c + t * (c < 0.01 ? 0.003 : (0.01 / c) * 0.003);
    }
    double StageU(double c) const {
        const double t = RidgedNoise(f[1], 0.5 * FbmNoise(f[2], 0.5, p), p);
        if (c < 0.001)
            return c + t * 0.2 * c;
        return c + t * (c < 0.01 ? 0.0002 : (0.01 / c) * 0.0002);
    }
    double StageV(double c) const {
        const double q = TurbulentNoise(f[2], 0.5, p);
        // Weight and roughness both join up between the ranges. At c = 0.1 the weight is 0.005 and
        // the roughness 0.1 q from either side; at c = 0.2 they are 0.005 and 0.7 q. Above that
        // the weight falls as 0.2 / c.
        if (c < 0.1)
            return c + 0.05 * c * RidgedNoise3(f[2], q * c, p);
        if (c < 0.2)
            return c + RidgedNoise3(f[2], q * (10.0 * c * c + 3.0 * (c - 0.1)), p) * 0.005;
        return c + RidgedNoise3(f[2], q * clamp(0.7 - (1.0 - 5.0 * c), 0.0, 0.7), p) * (0.2 / c) * 0.005;
    }
};

} // namespace

double TerrainHeightMountainsRidged::Height(const Terrain& t, const vector3d& p) {
    const FracDef* f = t.fracDefs;
    const double sea = t.seaLevel;
    const double c = FbmNoise(f[0], 0.5, p) - sea - f[0].amplitude * sea;
    // Sea is settled here, before the other noise sums are evaluated.
    if (c <= 0.0)
        return 0.0;
    const double W = RidgedNoise(f[5], 0.5, p) * FbmNoise(f[4], 0.5, p) * f[5].amplitude;
    // Each layer from here on fades out on low ground, measured on the height the layers before it
    // built up, so their order matters. Here c = 0.05 takes half of W, and 0.1 all of it.
    double y = c + (c < 0.1 ? c * W * 10.0 : W);
    const double X = FbmNoise(f[6], 0.5, p) * FbmNoise(f[4], 0.5, p) * f[6].amplitude;
    y = y + (y < 0.05 ? y * X * 20.0 : X);
    const double Z = RidgedNoise(f[8], 0.5, p) * FbmNoise(f[7], 0.5, p) * f[8].amplitude;
    y = y + (y < 0.1 ? y * Z * 10.0 : Z);
    const double B = RidgedNoise(f[9], 0.5, p) * FbmNoise(f[7], 0.5, p) * f[9].amplitude;
    y = y + (y < 0.05 ? y * B * 20.0 : B);
    const double a2 = FbmNoise(f[2], 0.5, p);
    const double a = a2 * a2 * a2 * FbmNoise(f[1], 0.5, p) * f[2].amplitude;
    // High peaks only: the factor y - 0.2 lets this layer start without a step, and the fourth
    // power confines it to the strongest ridges.
    if (y > 0.2) {
        const double r = RidgedNoise(f[3], 0.5, p);
        y = y + FbmNoise(f[4], 0.5, p) * f[3].amplitude * (r * r * r * r) * (y - 0.2);
    }
    const double r = y < 0.2 ? y + 5.0 * y * a : y + a;
    return r * t.maxHeightRatio;
}

double TerrainHeightMountainsNormal::Height(const Terrain& t, const vector3d& p) {
    const FracDef* f = t.fracDefs;
    const double sea = t.seaLevel;
    const double r = 0.7 * RidgedNoise(f[8], 0.58, p);
    const double cont = FbmNoise(f[0], r, p) - 0.65 * sea - 0.5 * f[0].amplitude * sea;
    if (cont <= 0.0)
        return 0.0;
    const double k = 0.00002 * cont;
    const double G = cont + RidgedNoise(f[7], 0.5 * FbmNoise(f[6], 0.5, p), p) * 0.2 * cont;
    const double J = RidgedNoise(f[5], 0.5, p) * clamp(k, 0.3, 0.7);
    // 1.25 G is 0.5 at G = 0.4, so the two sides meet. The next line joins the same way, with 15 x
    // 0.2 = 3.
    const double o = G + (G < 0.4 ? RidgedNoise(f[6], J, p) * 1.25 * G : 0.5 * RidgedNoise(f[6], J, p));
    const double q = TurbulentNoise(f[6], clamp(k, 0.5, 0.7), p) * (o < 0.2 ? 15.0 * o : 3.0);
    const double K = (q + o) * 0.33333333333;
    const double P = 0.5 * FbmNoise(f[5], 0.5, p);
    const double h = K + (K < 0.133 ? BillowNoise(f[6], P, p) * K : (0.16 / K) * BillowNoise(f[6], P, p));
    const double g = h + (h < 0.066667 ? BillowNoise(f[5], P, p) * h : (0.04 / h) * BillowNoise(f[5], P, p));
    const double U = g + RidgedNoise(f[5], 0.5 * FbmNoise(f[6], 0.5, p), p) * 0.7 * g;
    // Lowers the foothills and raises the peaks: U = 0.1 gives 0.06, 0.5 stays 0.5, and 1 gives
    // 1.5.
    double c = U * U + 0.5 * U;

    const Layers L{f, p, cont};
    c = L.Ridges(c, 0.5 * FbmNoise(f[3], 0.5, p));
    c = L.Slopes(c);
    // The scaling sits between the stages on purpose of their thresholds: Ridges and Slopes test
    // the unscaled c, the stages after it the reduced one. Moving this line would shift where each
    // layer appears.
    c = 0.2 * c;
    c = L.StageQ(c);
    c = L.StageT(c);
    c = L.StageU(c);
    c = L.StageV(c);
    return Positive(c * t.maxHeightRatio);
}

double TerrainHeightMountainsRivers::Height(const Terrain& t, const vector3d& p) {
    const FracDef* f = t.fracDefs;
    const double sea = t.seaLevel;
    const double r = 0.7 * RidgedNoise(f[8], 0.58, p);
    // The bands multiply the continent, so where one of them is near 0 a valley is cut, and with a
    // sea level above 0 the ground there drops to the early return below.
    const double valleys =
        RiverBand(f[9], p, 0) * RiverBand(f[7], p, 0) * RiverBand(f[6], p, 0) * CanyonBandB(f[1], p);
    const double cont = (valleys * (FbmNoise(f[0], r, p) - 0.65 * sea) - 0.1 * f[0].amplitude * sea) * 0.5;
    if (cont <= 0.0)
        return 0.0;
    const double k = 0.00002 * cont;
    double c = cont + TurbulentNoise(f[7], 0.5 * FbmNoise(f[6], 0.5, p), p) * cont;
    const double G = RidgedNoise(f[5], 0.5, p) * clamp(k, 0.3, 0.7);
    const double tg = TurbulentNoise(f[6], G, p);
    c = c + (c < 0.4 ? tg * 2.5 * c : tg);
    const double B = BillowNoise(f[6], clamp(k, 0.5, 0.7), p);
    c = c + (c < 0.2 ? 5.0 * c * B : B);
    const double P = 0.5 * FbmNoise(f[5], 0.5, p);
    // Both sides give 0.8 at c = 0.4; higher up the turbulence weakens as 1 / c. The ridges after
    // it join at 0.2 in the same way.
    c = c + TurbulentNoise(f[6], P, p) * (c < 0.4 ? 2.0 * c : 0.32 / c);
    const double rp = RidgedNoise(f[5], P, p);
    c = c + (c < 0.2 ? rp * c : rp * (0.04 / c));
    c = c + RidgedNoise(f[5], 0.7 * FbmNoise(f[6], 0.6, p), p) * 0.7 * c;

    const Layers L{f, p, cont};
    c = L.Ridges(c, clamp(FbmNoise(f[5], 0.6, p) * cont * 0.0002, 0.5 * FbmNoise(f[3], 0.5, p),
                          0.6 * FbmNoise(f[4], 0.6, p)));
    c = L.Slopes(c);
    c = L.StageQ(c);
    c = L.StageT(c);
    c = L.StageV(c);
    // Unlike in MountainsNormal, the scaling comes after the stages, so all their thresholds apply
    // to the unscaled c.
    c = 0.3 * c;
    return Positive(c * t.maxHeightRatio);
}
