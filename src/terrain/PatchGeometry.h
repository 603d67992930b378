#pragma once

#include "core/Color.h"
#include "core/Vector3.h"

#include <cmath>
#include <cstdint>

// The one mapping from patch parameters to the sphere used by patches,
// patch jobs and gas-giant faces: for corners A, B, C, D at (x, y) = (0, 0),
// (1, 0), (1, 1), (0, 1), the bilinear point P(x, y); directions are P
// normalized. x and y may lie outside 0..1 (the skirt and border rows).
inline vector3d BilinearPoint(const vector3d corners[4], double x, double y) {
    const vector3d& a = corners[0];
    return a + (corners[1] - a) * x * (1.0 - y) + (corners[2] - a) * x * y + (corners[3] - a) * (1.0 - x) * y;
}

inline vector3d PatchDirection(const vector3d corners[4], double x, double y) {
    return BilinearPoint(corners, x, y).Normalized();
}

// A colour component (nominally 0..1) as a byte: times 255, clamped to
// 0..255 and truncated; NaN gives 0, so no fractal value makes the
// conversion undefined.
inline uint8_t ColourByte(double c) {
    const double v = c * 255.0;
    if (!(v > 0.0))
        return 0;
    if (v > 255.0)
        return 255;
    return uint8_t(v);
}

inline Color3ub ColourBytes(const vector3d& c) {
    return Color3ub(ColourByte(c.x), ColourByte(c.y), ColourByte(c.z));
}
