// The constructor step of every fractal class: which fractal definitions it
// writes, from which draws, in which order. The draws are part of every
// body's identity, so their number and order must not change.
#include "terrain/TerrainFractal.h"

const char* const GGJupiter = "GGJupiter";
const char* const GGNeptune = "GGNeptune";
const char* const GGNeptune2 = "GGNeptune2";
const char* const GGSaturn = "GGSaturn";
const char* const GGSaturn2 = "GGSaturn2";
const char* const GGUranus = "GGUranus";

namespace {

// One draw in [lo, hi).
double D(Terrain& t, double lo, double hi) {
    return lo + t.rand.NextUnit() * (hi - lo);
}

void SetupAsteroid(Terrain& t) {
    const double H = t.maxHeight;
    t.SetFracDef(0, 0.05 * H, 1e6, 10000);
    t.SetFracDef(1, 0.3 * H, D(t, 4, 20) * (0.3 * H), 20);
}

void SetupAsteroid2(Terrain& t) {
    SetupAsteroid(t);
    const double H = t.maxHeight;
    t.SetFracDef(2, H, D(t, 50, 100) * H, 20);
    t.SetFracDef(3, 0.07 * H, 1e6, 100);
    t.SetFracDef(4, 0.05 * H, 8e5, 100);
}

void SetupWaterSolid(Terrain& t) {
    const double H = t.maxHeight;
    t.SetFracDef(0, H, D(t, 5e6, 1e8), 20);
    t.SetFracDef(1, 0.3 * H, D(t, 4, 20) * (0.3 * H), 20);
    t.SetFracDef(2, H, D(t, 200, 1000) * H, 20);
    t.SetFracDef(3, 0.4 * H, 4e6, 20);
    t.SetFracDef(4, 0.4 * H, 5e6, 20);
    t.SetFracDef(5, 0.4 * H, 1.5e7, 50000);
}

// Feature height 0.1 x maxHeight, so amplitude 0.1 whenever there is relief.
void SetupStarOrGiant(Terrain& t, std::initializer_list<std::pair<double, double>> defs) {
    const double x = 0.1 * t.maxHeight;
    unsigned i = 0;
    for (const auto& [width, smallest] : defs)
        t.SetFracDef(i++, x, width, smallest);
}

} // namespace

void TerrainHeightAsteroid::Setup(Terrain& t) {
    SetupAsteroid(t);
}
void TerrainHeightAsteroid3::Setup(Terrain& t) {
    SetupAsteroid(t);
}
void TerrainHeightAsteroid2::Setup(Terrain& t) {
    SetupAsteroid2(t);
}
void TerrainHeightAsteroid4::Setup(Terrain& t) {
    SetupAsteroid2(t);
}
void TerrainHeightBarrenRock::Setup(Terrain&) {}
void TerrainHeightBarrenRock2::Setup(Terrain&) {}
void TerrainHeightBarrenRock3::Setup(Terrain&) {}
void TerrainHeightFlat::Setup(Terrain&) {}
void TerrainHeightMapped2::Setup(Terrain&) {}

void TerrainHeightEllipsoid::Setup(Terrain& t) {
    // The relief is the flattening itself. A round (or prolate) body has
    // none: zero height and a zero inverse rather than 1/0.
    const double ratio = t.bodyData.aspectRatio - 1.0;
    if (ratio > 0.0) {
        t.maxHeightRatio = ratio;
        t.maxHeight = t.bodyData.radius * ratio;
        t.invMaxHeightRatio = 1.0 / ratio;
    } else {
        t.maxHeightRatio = 0.0;
        t.maxHeight = 0.0;
        t.invMaxHeightRatio = 0.0;
    }
}

void TerrainHeightHillsCraters::Setup(Terrain& t) {
    const double H = t.maxHeight;
    t.SetFracDef(0, H, D(t, 1e6, 1e7), 20);
    t.SetFracDef(1, 0.3 * H, D(t, 4, 20) * (0.3 * H), 20);
    t.SetFracDef(2, H, D(t, 50, 100) * H, 20);
    t.SetFracDef(3, 0.07 * H, 1e6, 100);
    t.SetFracDef(4, 0.05 * H, 8e5, 100);
}

void TerrainHeightHillsCraters2::Setup(Terrain& t) {
    const double H = t.maxHeight;
    t.SetFracDef(0, H, D(t, 1e6, 1e7), 20);
    t.SetFracDef(1, 0.6 * H, D(t, 4, 20) * (0.6 * H), 20);
    t.SetFracDef(2, H, D(t, 50, 100) * H, 20);
    t.SetFracDef(3, 0.07 * H, 1.1e6, 1000);
    t.SetFracDef(4, 0.05 * H, 9.8e5, 800);
    t.SetFracDef(5, 0.05 * H, 1e6, 400);
    t.SetFracDef(6, 0.04 * H, 9.9e5, 200);
    t.SetFracDef(7, 0.05 * H, 1.2e6, 100);
    t.SetFracDef(8, 0.04 * H, 9e5, 100);
}

void TerrainHeightHillsDunes::Setup(Terrain& t) {
    const double H = t.maxHeight;
    t.SetFracDef(0, H, D(t, 50, 100), 10);
    t.SetFracDef(1, H, D(t, 300, 500), 10);
    t.SetFracDef(2, 1e-11 * H, 50, 50);
    t.SetFracDef(3, 1e-5 * H, 1e7, 1000);
    t.SetFracDef(4, 1e-5 * H, 1e5, 200);
    t.SetFracDef(5, 1e-6 * H, 5e4, 100);
    t.SetFracDef(6, 1e-7 * H, 1e4, 50);
    t.SetFracDef(7, 2e-10 * H, 1000, 20);
}

void TerrainHeightHillsNormal::Setup(Terrain& t) {
    const double H = t.maxHeight;
    t.SetFracDef(0, H, D(t, 5, 15), 10);
    t.SetFracDef(1, H, D(t, 20, 40), 10);
    t.SetFracDef(2, 5e-9 * H, 500, 20);
    t.SetFracDef(3, 1e-5 * H, 1e7, 1000);
    t.SetFracDef(4, H, 1e5, 200);
    t.SetFracDef(5, 5e-5 * H, 2e4, 200);
    t.SetFracDef(6, 5e-9 * H, 1000, 20);
}

void TerrainHeightHillsRidged::Setup(Terrain& t) {
    const double H = t.maxHeight;
    t.SetFracDef(0, H, D(t, 5, 15), 10);
    t.SetFracDef(1, H, D(t, 20, 40), 10);
    t.SetFracDef(2, 5e-9 * H, D(t, 40, 80), 10);
    t.SetFracDef(3, 1e-5 * H, D(t, 1e6, 2e7), 1000);
    t.SetFracDef(4, H, D(t, 1e5, 5e6), 200);
    t.SetFracDef(5, 5e-5 * H, D(t, 1000, 5e4), 100);
    t.SetFracDef(6, 2e-8 * H, D(t, 250, 1000), 50);
}

void TerrainHeightHillsRivers::Setup(Terrain& t) {
    const double H = t.maxHeight;
    t.SetFracDef(0, H, D(t, 5, 15), 10);
    t.SetFracDef(1, H, D(t, 20, 40), 10);
    t.SetFracDef(2, 8e-9 * H, D(t, 5, 70), 10);
    t.SetFracDef(3, H, D(t, 1e6, 2e7), 10000);
    t.SetFracDef(4, 1e-5 * H, 1e5, 1000);
    t.SetFracDef(5, 1e-6 * H, D(t, 1e5, 1e6), 100);
    t.SetFracDef(6, 2e-7 * H, D(t, 500, 2e4), 50);
}

void TerrainHeightMapped::Setup(Terrain& t) {
    const double H = t.maxHeight;
    t.SetFracDef(0, H, 10, 10);
    t.SetFracDef(1, H, 25, 10);
    t.SetFracDef(2, 5e-7 * H, 50, 20);
    t.SetFracDef(3, 5e-5 * H, 1e6, 800);
    t.SetFracDef(4, 5e-5 * H, 1e5, 400);
    t.SetFracDef(5, 5e-6 * H, 2e4, 200);
    t.SetFracDef(6, 5e-7 * H, 5000, 100);
}

void TerrainHeightMountainsCraters::Setup(Terrain& t) {
    const double H = t.maxHeight;
    t.SetFracDef(0, H, D(t, 1e6, 1e7), 20);
    t.SetFracDef(1, 0.3 * H, D(t, 4, 20) * (0.3 * H), 20);
    t.SetFracDef(2, H, D(t, 50, 100) * H, 20);
    // Record 4 with its draw before record 3 with its own.
    t.SetFracDef(4, H, D(t, 100, 200) * H, 20);
    t.SetFracDef(3, 0.3 * H, D(t, 2.5, 3.5) * (0.3 * H), 20);
    t.SetFracDef(5, 0.05 * H, 8e5, 1000);
    t.SetFracDef(6, 0.05 * H, 1e6, 10000);
}

void TerrainHeightMountainsCraters2::Setup(Terrain& t) {
    const double H = t.maxHeight;
    t.SetFracDef(0, H, D(t, 1e6, 1e7), 20);
    t.SetFracDef(1, 0.5 * H, D(t, 50, 200) * (0.5 * H), 10);
    t.SetFracDef(2, H, D(t, 500, 5000) * H, 20);
    t.SetFracDef(3, 0.4 * H, D(t, 2.5, 3.5) * (0.4 * H), 20);
    t.SetFracDef(4, H, D(t, 100, 200) * H, 20);
    t.SetFracDef(5, 0.05 * H, 1e6, 10000);
    t.SetFracDef(6, 0.04 * H, 9e5, 10000);
    t.SetFracDef(7, 0.05 * H, 8e5, 10000);
    t.SetFracDef(8, 0.04 * H, 1.1e6, 10000);
    t.SetFracDef(9, 0.07 * H, 1.2e6, 10000);
}

void TerrainHeightMountainsNormal::Setup(Terrain& t) {
    const double H = t.maxHeight;
    t.SetFracDef(0, H, D(t, 1e6, 1e7), 10000);
    t.SetFracDef(1, 1e-11 * H, 100, 10);
    t.SetFracDef(2, 1e-7 * H, D(t, 500, 2000), 1000);
    t.SetFracDef(3, 2e-5 * H, D(t, 1500, 1e4), 100);
    t.SetFracDef(4, 0.08 * H, 1e4, 100);
    t.SetFracDef(5, 0.2 * H, 1e5, 100);
    t.SetFracDef(6, 0.5 * H, 1e6, 1000);
    t.SetFracDef(7, 0.5 * H, D(t, 1e6, 1e7), 1000);
    t.SetFracDef(8, H, D(t, 3e6, 1e7), 1000);
}

void TerrainHeightMountainsRidged::Setup(Terrain& t) {
    const double H = t.maxHeight;
    t.SetFracDef(0, H, D(t, 1e6, 1e7), 20);
    t.SetFracDef(1, H, D(t, 50, 100) * H, 8);
    t.SetFracDef(2, 0.9 * H, D(t, 4, 200) * (0.9 * H), 10);
    t.SetFracDef(3, H, D(t, 120, 2000) * H, 1000);
    t.SetFracDef(4, H, D(t, 100, 200) * H, 20);
    t.SetFracDef(5, 0.16 * H, D(t, 2.5, 30.5) * (0.4 * H), 20);
    t.SetFracDef(6, 0.08 * H, D(t, 20.5, 350.5) * (0.4 * H), 10000);
    t.SetFracDef(7, H, D(t, 100, 2000) * H, 100);
    t.SetFracDef(8, 0.12 * H, D(t, 2.5, 300.5) * (0.4 * H), 500);
    t.SetFracDef(9, 0.08 * H, D(t, 2.5, 300.5) * (0.4 * H), 20);
}

void TerrainHeightMountainsRivers::Setup(Terrain& t) {
    const double H = t.maxHeight;
    t.SetFracDef(0, H, D(t, 1e6, 2e6), 10);
    t.SetFracDef(1, H, 1.5e7, 100);
    t.SetFracDef(2, 1e-7 * H, D(t, 500, 2000), 10);
    t.SetFracDef(3, 2e-5 * H, D(t, 1500, 1e4), 10);
    t.SetFracDef(4, 0.08 * H, 1e4, 10);
    t.SetFracDef(5, 0.2 * H, 1e5, 10);
    t.SetFracDef(6, 0.5 * H, 1e6, 100);
    t.SetFracDef(7, 0.5 * H, D(t, 1e6, 5e6), 100);
    t.SetFracDef(8, H, D(t, 1.2e6, 2.2e6), 10);
    t.SetFracDef(9, H, 1e7, 100);
}

void TerrainHeightMountainsRiversVolcano::Setup(Terrain& t) {
    const double H = t.maxHeight;
    t.SetFracDef(0, H, D(t, 1e6, 1e7), 20);
    t.SetFracDef(1, H, D(t, 50, 100) * H, 20);
    t.SetFracDef(2, 0.6 * H, D(t, 4, 20) * (0.6 * H), 20);
    t.SetFracDef(3, H, D(t, 120, 2000) * H, 20);
    t.SetFracDef(4, H, D(t, 100, 200) * H, 20);
    t.SetFracDef(5, 0.3 * H, D(t, 2.5, 3.5) * (0.3 * H), 20);
    t.SetFracDef(6, 0.3 * H, D(t, 2.5, 3.5) * (0.3 * H), 20);
    t.SetFracDef(7, 20000, 5e6, 100);
    t.SetFracDef(8, H, 4e6, 100);
    t.SetFracDef(9, H, 5e6, 100);
}

void TerrainHeightMountainsVolcano::Setup(Terrain& t) {
    const double H = t.maxHeight;
    t.SetFracDef(0, H, D(t, 1e6, 1e7), 20);
    t.SetFracDef(1, H, D(t, 50, 100) * H, 20);
    t.SetFracDef(2, 0.8 * H, D(t, 4, 20) * (0.8 * H), 20);
    t.SetFracDef(3, 0.8 * H, D(t, 12, 200) * (0.8 * H), 20);
    t.SetFracDef(4, H, D(t, 100, 200) * H, 20);
    t.SetFracDef(5, 0.7 * H, D(t, 2.5, 3.5) * (0.7 * H), 20);
    t.SetFracDef(6, 0.7 * H, D(t, 2.5, 3.5) * (0.7 * H), 20);
    t.SetFracDef(7, 20000, 5e6, 1000);
    t.SetFracDef(8, 0.5 * H, 2e6, 100);
}

void TerrainHeightRuggedDesert::Setup(Terrain& t) {
    const double H = t.maxHeight;
    t.SetFracDef(0, 0.1 * H, 2e6, 180000);
    t.SetFracDef(1, 0.9 * H, D(t, 120, 10000) * (0.9 * H), 100);
    t.SetFracDef(2, H, D(t, 1, 2) * H, 20);
    t.SetFracDef(3, 0.3 * H, D(t, 20, 240) * (0.3 * H), 20);
    t.SetFracDef(4, H, D(t, 1, 2) * H, 20);
    t.SetFracDef(5, 0.02 * H, D(t, 5, 75) * (0.2 * H), 10000);
    t.SetFracDef(6, 0.2 * H, 1e6, 200);
    t.SetFracDef(7, 0.35 * H, 1.5e6, 100);
    t.SetFracDef(8, 0.2 * H, 3e6, 100);
    t.SetFracDef(9, 0.0005 * H, D(t, 1, 100), 100);
}

void TerrainHeightRuggedLava::Setup(Terrain& t) {
    const double H = t.maxHeight;
    t.SetFracDef(0, H, D(t, 1e6, 1e7), 20);
    t.SetFracDef(1, H, D(t, 50, 100) * H, 20);
    t.SetFracDef(2, H, D(t, 4, 20) * H, 20);
    t.SetFracDef(3, H, D(t, 12, 200) * H, 20);
    t.SetFracDef(4, H, D(t, 100, 200) * H, 20);
    t.SetFracDef(5, 0.3 * H, D(t, 2.5, 3.5) * (0.3 * H), 20);
    t.SetFracDef(6, 0.3 * H, 6e6, 100000);
    t.SetFracDef(7, 0.3 * H, 3e6, 1000);
    t.SetFracDef(8, 0.4 * H, 4e6, 100);
    t.SetFracDef(9, 0.3 * H * 0.001, D(t, 10, 100), 2);
}

void TerrainHeightWaterSolid::Setup(Terrain& t) {
    SetupWaterSolid(t);
}
void TerrainHeightWaterSolidCanyons::Setup(Terrain& t) {
    SetupWaterSolid(t);
}

void TerrainColorGGJupiter::Setup(Terrain& t) {
    SetupStarOrGiant(t, {{1e8, 1000}, {8e7, 1000}, {4e7, 1000}, {1e7, 100}});
}
void TerrainColorGGNeptune::Setup(Terrain& t) {
    SetupStarOrGiant(t, {{3e7, 1e7}, {9e7, 100}, {8e7, 1000}, {1e8, 1000}});
}
void TerrainColorGGNeptune2::Setup(Terrain& t) {
    SetupStarOrGiant(t, {{2e8, 1000}, {9e7, 1000}, {6e7, 1000}, {1e8, 100}});
}
void TerrainColorGGSaturn::Setup(Terrain& t) {
    SetupStarOrGiant(t, {{3e7, 10}, {9e7, 1000}, {8e7, 100}, {3e7, 1e7}});
}
void TerrainColorGGSaturn2::Setup(Terrain& t) {
    SetupStarOrGiant(t, {{3e7, 10}, {9e7, 1000}, {8e7, 100}, {3e7, 1e7}});
}
void TerrainColorGGUranus::Setup(Terrain& t) {
    SetupStarOrGiant(t, {{3e7, 1000}, {9e7, 1000}, {8e7, 1000}});
}
void TerrainColorStarBrownDwarf::Setup(Terrain& t) {
    SetupStarOrGiant(t, {{5e8, 100}});
}
void TerrainColorStarG::Setup(Terrain& t) {
    SetupStarOrGiant(t, {{8e8, 1000}, {7e8, 10000}, {4e6, 100}, {2e5, 100}});
}
void TerrainColorStarK::Setup(Terrain& t) {
    SetupStarOrGiant(t, {{2e9, 100}, {7e7, 100}, {1e6, 100}, {1000, 100}});
}
void TerrainColorStarM::Setup(Terrain& t) {
    SetupStarOrGiant(t, {{2.2e8, 1000}, {2e8, 10000}, {6e6, 100}, {5e5, 100}});
}
void TerrainColorStarWhiteDwarf::Setup(Terrain& t) {
    SetupStarOrGiant(t, {{3e9, 100}, {1e7, 100}});
}

void TerrainColorEarthLike::Setup(Terrain& t) {
    t.surfaceEffects |= TerrainEffect::Water;
}
void TerrainColorEarthLikeHeightmapped::Setup(Terrain& t) {
    t.surfaceEffects |= TerrainEffect::Water;
}
void TerrainColorTFGood::Setup(Terrain& t) {
    t.surfaceEffects |= TerrainEffect::Water;
}
void TerrainColorTFPoor::Setup(Terrain& t) {
    t.surfaceEffects |= TerrainEffect::Water;
}
void TerrainColorVolcanic::Setup(Terrain& t) {
    // 49 of the 100 remainders give lava.
    if (t.rand.Int32() % 100 > 50)
        t.surfaceEffects |= TerrainEffect::Lava;
}

void TerrainColorAsteroid::Setup(Terrain&) {}
void TerrainColorBandedRock::Setup(Terrain&) {}
void TerrainColorBlack::Setup(Terrain&) {}
void TerrainColorDesert::Setup(Terrain&) {}
void TerrainColorIce::Setup(Terrain&) {}
void TerrainColorRock::Setup(Terrain&) {}
void TerrainColorRock2::Setup(Terrain&) {}
void TerrainColorWhite::Setup(Terrain&) {}
