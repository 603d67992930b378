#pragma once

#include "core/Vector3.h"

#include <cfloat>
#include <cmath>

// Axis-aligned box of two corners, plus the radius of a sphere about the
// origin (not the box centre) that holds every point added. The empty box
// has inverted corners and radius 0.1; the radius only grows.
struct Aabb {
    vector3d min{DBL_MAX, DBL_MAX, DBL_MAX};
    vector3d max{-DBL_MAX, -DBL_MAX, -DBL_MAX};
    double radius = 0.1;

    void Update(const vector3d& p) {
        max = {std::fmax(max.x, p.x), std::fmax(max.y, p.y), std::fmax(max.z, p.z)};
        min = {std::fmin(min.x, p.x), std::fmin(min.y, p.y), std::fmin(min.z, p.z)};
        const double l2 = p.LengthSqr();
        if (l2 > radius * radius)
            radius = std::sqrt(l2);
    }
};
