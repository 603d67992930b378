// Surfaces whose relief and colouring are still to come: flat and white
// until then, so every generator can be built and drawn.
#include "terrain/TerrainFractal.h"

double TerrainHeightAsteroid::Height(const Terrain&, const vector3d&) {
    return 0.0;
}
double TerrainHeightAsteroid2::Height(const Terrain&, const vector3d&) {
    return 0.0;
}
double TerrainHeightAsteroid3::Height(const Terrain&, const vector3d&) {
    return 0.0;
}
double TerrainHeightAsteroid4::Height(const Terrain&, const vector3d&) {
    return 0.0;
}
double TerrainHeightBarrenRock::Height(const Terrain&, const vector3d&) {
    return 0.0;
}
double TerrainHeightBarrenRock2::Height(const Terrain&, const vector3d&) {
    return 0.0;
}
double TerrainHeightBarrenRock3::Height(const Terrain&, const vector3d&) {
    return 0.0;
}
double TerrainHeightHillsCraters::Height(const Terrain&, const vector3d&) {
    return 0.0;
}
double TerrainHeightHillsCraters2::Height(const Terrain&, const vector3d&) {
    return 0.0;
}
double TerrainHeightHillsDunes::Height(const Terrain&, const vector3d&) {
    return 0.0;
}
double TerrainHeightHillsNormal::Height(const Terrain&, const vector3d&) {
    return 0.0;
}
double TerrainHeightHillsRidged::Height(const Terrain&, const vector3d&) {
    return 0.0;
}
double TerrainHeightHillsRivers::Height(const Terrain&, const vector3d&) {
    return 0.0;
}
double TerrainHeightMapped::Height(const Terrain&, const vector3d&) {
    return 0.0;
}
double TerrainHeightMapped2::Height(const Terrain&, const vector3d&) {
    return 0.0;
}
double TerrainHeightMountainsCraters::Height(const Terrain&, const vector3d&) {
    return 0.0;
}
double TerrainHeightMountainsCraters2::Height(const Terrain&, const vector3d&) {
    return 0.0;
}
double TerrainHeightMountainsNormal::Height(const Terrain&, const vector3d&) {
    return 0.0;
}
double TerrainHeightMountainsRidged::Height(const Terrain&, const vector3d&) {
    return 0.0;
}
double TerrainHeightMountainsRivers::Height(const Terrain&, const vector3d&) {
    return 0.0;
}
double TerrainHeightMountainsRiversVolcano::Height(const Terrain&, const vector3d&) {
    return 0.0;
}
double TerrainHeightMountainsVolcano::Height(const Terrain&, const vector3d&) {
    return 0.0;
}
double TerrainHeightRuggedDesert::Height(const Terrain&, const vector3d&) {
    return 0.0;
}
double TerrainHeightRuggedLava::Height(const Terrain&, const vector3d&) {
    return 0.0;
}
double TerrainHeightWaterSolid::Height(const Terrain&, const vector3d&) {
    return 0.0;
}
double TerrainHeightWaterSolidCanyons::Height(const Terrain&, const vector3d&) {
    return 0.0;
}
vector3d TerrainColorAsteroid::Color(const Terrain&, const vector3d&, double, const vector3d&) {
    return vector3d(1.0, 1.0, 1.0);
}
vector3d TerrainColorBandedRock::Color(const Terrain&, const vector3d&, double, const vector3d&) {
    return vector3d(1.0, 1.0, 1.0);
}
vector3d TerrainColorDesert::Color(const Terrain&, const vector3d&, double, const vector3d&) {
    return vector3d(1.0, 1.0, 1.0);
}
vector3d TerrainColorEarthLike::Color(const Terrain&, const vector3d&, double, const vector3d&) {
    return vector3d(1.0, 1.0, 1.0);
}
vector3d TerrainColorEarthLikeHeightmapped::Color(const Terrain&, const vector3d&, double, const vector3d&) {
    return vector3d(1.0, 1.0, 1.0);
}
vector3d TerrainColorGGJupiter::Color(const Terrain&, const vector3d&, double, const vector3d&) {
    return vector3d(1.0, 1.0, 1.0);
}
vector3d TerrainColorGGNeptune::Color(const Terrain&, const vector3d&, double, const vector3d&) {
    return vector3d(1.0, 1.0, 1.0);
}
vector3d TerrainColorGGNeptune2::Color(const Terrain&, const vector3d&, double, const vector3d&) {
    return vector3d(1.0, 1.0, 1.0);
}
vector3d TerrainColorGGSaturn::Color(const Terrain&, const vector3d&, double, const vector3d&) {
    return vector3d(1.0, 1.0, 1.0);
}
vector3d TerrainColorGGSaturn2::Color(const Terrain&, const vector3d&, double, const vector3d&) {
    return vector3d(1.0, 1.0, 1.0);
}
vector3d TerrainColorGGUranus::Color(const Terrain&, const vector3d&, double, const vector3d&) {
    return vector3d(1.0, 1.0, 1.0);
}
vector3d TerrainColorIce::Color(const Terrain&, const vector3d&, double, const vector3d&) {
    return vector3d(1.0, 1.0, 1.0);
}
vector3d TerrainColorRock::Color(const Terrain&, const vector3d&, double, const vector3d&) {
    return vector3d(1.0, 1.0, 1.0);
}
vector3d TerrainColorRock2::Color(const Terrain&, const vector3d&, double, const vector3d&) {
    return vector3d(1.0, 1.0, 1.0);
}
vector3d TerrainColorStarBrownDwarf::Color(const Terrain&, const vector3d&, double, const vector3d&) {
    return vector3d(1.0, 1.0, 1.0);
}
vector3d TerrainColorStarG::Color(const Terrain&, const vector3d&, double, const vector3d&) {
    return vector3d(1.0, 1.0, 1.0);
}
vector3d TerrainColorStarK::Color(const Terrain&, const vector3d&, double, const vector3d&) {
    return vector3d(1.0, 1.0, 1.0);
}
vector3d TerrainColorStarM::Color(const Terrain&, const vector3d&, double, const vector3d&) {
    return vector3d(1.0, 1.0, 1.0);
}
vector3d TerrainColorStarWhiteDwarf::Color(const Terrain&, const vector3d&, double, const vector3d&) {
    return vector3d(1.0, 1.0, 1.0);
}
vector3d TerrainColorTFGood::Color(const Terrain&, const vector3d&, double, const vector3d&) {
    return vector3d(1.0, 1.0, 1.0);
}
vector3d TerrainColorTFPoor::Color(const Terrain&, const vector3d&, double, const vector3d&) {
    return vector3d(1.0, 1.0, 1.0);
}
vector3d TerrainColorVolcanic::Color(const Terrain&, const vector3d&, double, const vector3d&) {
    return vector3d(1.0, 1.0, 1.0);
}
