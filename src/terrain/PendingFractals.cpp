// Colourings still to come: white until then, so every generator can be
// built and drawn.
#include "terrain/TerrainFractal.h"

// The parameters are unnamed because the result depends on none of them: direction, height and
// normal all lead to the same colour.
vector3d TerrainColorAsteroid::Color(const Terrain&, const vector3d&, double, const vector3d&) {
    // Components of 1.0 are the top of the nominal range: ColourByte computes 1.0 * 255 = 255,
    // which is not above its limit, and stores 255.
    return vector3d(1.0, 1.0, 1.0);
}
// Each class has its own definition, so one can gain a real colouring without changing the others.
// If that is written in another source file, the definition here has to go, or the program will
// have two.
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
// Reads no state, so calls from several workers at once cannot disturb each other. GenerateChild
// asks the terrain for colours on workers, so a fuller colouring has to keep to that.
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
// A constant also matches along the edges where patches meet. A colouring that varies keeps this
// only if it gives equal results for equal directions, heights and normals.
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
