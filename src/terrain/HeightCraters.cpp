// Water worlds, lava fields and cratered hills and mountains.
#include "terrain/FractalMath.h"
#include "terrain/Noise.h"
#include "terrain/TerrainFractal.h"

#include <cmath>

using namespace Fractal;

namespace {

// This is the float 0.8f widened to double; writing 0.8 would change heights from about the eighth
// digit.
constexpr double F08 = 0.800000011920929;

// Heights past the peak fold back down (mirror at 1).
double Fold(double v) {
    // 1.2 becomes 0.8. The result stays at or above 0 only for v up to 2.
    return v <= 1.0 ? v : 2.0 - v;
}

// The shared land of WaterSolid and WaterSolidCanyons, from the continent
// value F.
double WaterLand(const FracDef* f, const vector3d& p, double F) {
    // Ground at or below zero goes back unchanged, not as 0, and the callers go on computing with
    // it. The negated test lets a NaN through the same way.
    if (!(F > 0.0))
        return F;
    const double D = TurbulentNoise(f[1], 0.5, p) * FbmNoise(f[2], 0.5, p) * f[1].amplitude;
    const double S = BillowNoise(f[3], 0.5 * RidgedNoise(f[2], 0.5, p), p) +
                     TurbulentNoise(f[4], 0.5 * RidgedNoise(f[3], 0.5, p), p) +
                     BillowNoise(f[3], 0.6 * RidgedNoise(f[4], 0.55, p), p);
    // Near the shore both additions scale with F, so the detail vanishes towards F = 0: at 0.01
    // the first adds 0.04 D. The second line already works on the F raised by the first.
    if (F < 0.05) {
        F = F + 4.0 * F * D;
        F = F + 20.0 * F * S;
    } else {
        F = F + F02 * D;
        F = F + S;
    }
    const double O = Cube(RidgedNoise(f[2], 0.5, p)) * FbmNoise(f[3], 0.5, p) * f[2].amplitude;
    // The two sides meet at F = 0.4, where 2 F is 0.8.
    return F < 0.4 ? F + 2.0 * F * O : F + F08 * O;
}

// Serves as the roughness of the continent noise f[0], so it varies from place to place. A higher
// sea level smooths the continents: noise 1 with sea level 0.2 gives 0.5, with 0.7 it gives 0.
double Depth(const Terrain& t, const vector3d& p) {
    return clamp(0.7 * TurbulentNoise(t.fracDefs[2], 0.5, p) - t.seaLevel, 0.0, 0.6);
}

} // namespace

double TerrainHeightWaterSolid::Height(const Terrain& t, const vector3d& p) {
    const FracDef* f = t.fracDefs;
    const double A0 = f[0].amplitude;
    // The rims go in before WaterLand, so they count in its test for land and take part in the
    // detail it adds.
    double F = CraterRims(f[5], p) + A0 * RidgedNoise(f[0], Depth(t, p), p) - A0 * t.seaLevel;
    F = WaterLand(f, p, F);
    // The absolute value turns ground left below zero by WaterLand into a height of the same size.
    return Fold(std::fabs(F * t.maxHeightRatio));
}

double TerrainHeightWaterSolidCanyons::Height(const Terrain& t, const vector3d& p) {
    const FracDef* f = t.fracDefs;
    const double A0 = f[0].amplitude;
    double F = A0 * RidgedNoise(f[0], Depth(t, p), p) - A0 * t.seaLevel;
    F = WaterLand(f, p, F);
    // Here the crater term is added after WaterLand, so it neither decides what is land nor
    // receives the land's detail.
    return Fold(Positive((F + 3.0 * CraterPits(f[5], p)) * t.maxHeightRatio));
}

double TerrainHeightRuggedLava::Height(const Terrain& t, const vector3d& p) {
    const FracDef* f = t.fracDefs;
    const double sea = t.seaLevel;
    // The roughness falls as the sea rises: sea level 0 gives 0.725, 0.5 gives 0.475.
    const double b = clamp(0.725 - 0.5 * sea, 0.1, 0.725);
    const double e = FbmNoise(f[0], b, p) - sea;
    const double Y = FbmNoise(f[1], 0.55, p);
    const double Z = FbmNoise(f[4], 0.5, p);
    const double N = FbmNoise(f[5], 0.5, p) * Z * f[5].amplitude;
    const double G = RidgedNoise(f[2], 0.575, p) * FbmNoise(f[2], 0.5, p);
    const double B = FbmNoise(f[3], 0.5, p);
    const double W = FbmNoise(f[9], 0.5, p);
    const double c = B * G;
    const double w6 = VolcanoConesWide(f[6], p), w7 = VolcanoConesWide(f[7], p);
    // Two sets of volcanoes, f[6] and f[7], are stacked on the continent. Part of each cone's
    // weight grows with c, so volcanoes vary in height with the noise around them.
    double U = e - f[0].amplitude * sea + (5.0 * c + 2.5) * VolcanoCones(f[6], p) + 5.0 * c * w6 * w6 +
               2.5 * w6 + (7.5 * c + 2.5) * VolcanoCones(f[7], p) + 7.5 * c * w7 * w7 + 2.5 * w7;
    const double rb = CanyonBandRidgedB(f[8], p);
    // The canyon band fades out below U = 0.01, half of it at 0.005. The second band repeats this
    // on the U that already holds the first.
    U = U + (U < 0.01 ? 100.0 * U * rb : rb);
    const double ra = CanyonBandRidgedA(f[8], p);
    U = N * e * Z * Y + 0.5 * (U + (U < 0.01 ? 100.0 * U * ra : ra));
    const double Gp = Cube(G) * FbmNoise(f[1], 0.5, p) * f[2].amplitude;
    U = U + Gp * e * Z;
    const double Bp = Cube(B) * FbmNoise(f[4], 0.5, p) * f[3].amplitude;
    const double h = 20.0 * Bp * Bp * Gp * N * N * Z * Y +
                     0.2 * (U + (U < 0.01 ? 40.0 * Bp * e * U : F04 * Bp * e)) +
                     2.0 * Y * e * f[9].amplitude * Cube(W);
    return h < 0.0 ? 0.0 : h * t.maxHeightRatio;
}

namespace {

// Both ends are included, so 3 to 4 sums two definitions.
double Rims(const FracDef* f, const vector3d& p, int first, int last) {
    double rims = 0.0;
    for (int i = first; i <= last; ++i)
        rims += CraterRims(f[i], p);
    return rims;
}

double CraterHills(const Terrain& t, const vector3d& p, int lastRim) {
    const FracDef* f = t.fracDefs;
    const double c = FbmNoise(f[0], 0.5, p) - t.seaLevel;
    double m = TurbulentNoise(f[1], 0.5 * TurbulentNoise(f[2], 0.5, p), p) * f[1].amplitude;
    // Takes the hills out towards the shore: c = 0.0005 halves m, and at 0.001 the full m is
    // reached without a step. The rims added below are not faded, so craters also mark low ground.
    if (c < 0.001)
        m = 1000.0 * m * c;
    return Positive((Rims(f, p, 3, lastRim) + 0.3 * c + m) * t.maxHeightRatio);
}

} // namespace

double TerrainHeightHillsCraters::Height(const Terrain& t, const vector3d& p) {
    return CraterHills(t, p, 4);
}

double TerrainHeightHillsCraters2::Height(const Terrain& t, const vector3d& p) {
    return CraterHills(t, p, 8);
}

double TerrainHeightMountainsCraters::Height(const Terrain& t, const vector3d& p) {
    const FracDef* f = t.fracDefs;
    const double c = FbmNoise(f[0], 0.5, p) - t.seaLevel;
    double o = f[1].amplitude * RidgedNoise(f[1], 0.5, p);
    const double r = RidgedNoise(f[4], 0.5, p);
    // The extra ridges start from nothing at r = 0.5 and get rougher as they grow: r = 0.75
    // weights them by 0.5 with roughness 0.375.
    if (r > 0.5)
        o = o + 2.0 * (r - 0.5) * f[3].amplitude * RidgedNoise(f[3], 0.5 * r, p);
    // Applied after the extra ridges, so that both layers fade at the shore.
    if (c < 0.001)
        o = 1000.0 * o * c;
    return Positive((Rims(f, p, 5, 6) + 0.3 * c + o) * t.maxHeightRatio);
}

double TerrainHeightMountainsCraters2::Height(const Terrain& t, const vector3d& p) {
    const FracDef* f = t.fracDefs;
    const double c = FbmNoise(f[0], 0.5, p) - t.seaLevel;
    const double K = 0.7 * BillowNoise(f[2], 0.5 * RidgedNoise(f[1], 0.5, p), p) +
                     0.1 * FbmNoise(f[3], 0.5 * RidgedNoise(f[2], 0.5, p), p) +
                     0.5 * RidgedNoise(f[1], 0.5 * FbmNoise(f[2], 0.5, p), p);
    double L = 0.0;
    // K acts as a mask: at 0.5 or less L stays 0, leaving only the continent and the rims.
    if (K > 0.5)
        L = 2.0 * (K - 0.5) * f[3].amplitude * FbmNoise(f[4], 0.5 * K, p);
    if (c < 0.001)
        L = 1000.0 * L * c;
    return Positive((L + 0.3 * c + Rims(f, p, 5, 9)) * t.maxHeightRatio);
}
