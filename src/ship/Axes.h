#pragma once

#include "core/Matrix3x3.h"
#include "core/Vector3.h"

// The axes of an orientation: column c of m is the body's axis c (x right,
// y up, z back) in the parent's axes.
namespace Axes {

inline vector3d Column(const matrix3x3d& m, int c) {
    return {m[c], m[3 + c], m[6 + c]};
}

// The unit vector of v, or the zero vector when v has no direction (unlike
// vector3d::Normalized, which answers the x axis).
inline vector3d UnitOrZero(const vector3d& v) {
    const double l = v.Length();
    return l > 0 && std::isfinite(l) ? v / l : vector3d(0.0);
}

} // namespace Axes
