/*
 * Gives a body one flat colour, black or white, whatever the position, height or normal.
 */
#include "terrain/TerrainFractal.h"

vector3d TerrainColorBlack::Color(const Terrain&, const vector3d&, double, const vector3d&) {
    return vector3d(0.0, 0.0, 0.0);
}

vector3d TerrainColorWhite::Color(const Terrain&, const vector3d&, double, const vector3d&) {
    return vector3d(1.0, 1.0, 1.0);
}
