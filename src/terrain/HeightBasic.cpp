#include "terrain/FractalMath.h"
#include "terrain/Noise.h"
#include "terrain/TerrainFractal.h"

#include <cmath>

using namespace Fractal;

double TerrainHeightFlat::Height(const Terrain&, const vector3d&) {
    return 0.0;
}

double TerrainHeightEllipsoid::Height(const Terrain& t, const vector3d& p) {
    // The surface of the spheroid with polar radius 1 / r of the equatorial.
    const double r = t.bodyData.aspectRatio;
    const double h = r / std::sqrt(p.x * p.x + r * r * p.y * p.y + p.z * p.z) - 1.0;
    return h > 0.0 ? h : 0.0;
}
