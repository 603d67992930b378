#pragma once

#include "core/Vector3.h"

// The small helpers every fractal formula is written in.
namespace Fractal {

// hi when x > hi (tested first: some stages pass lo > hi), lo when x < lo,
// else x. NaN passes through as x.
inline double clamp(double x, double lo, double hi) {
    if (x > hi)
        return hi;
    if (x < lo)
        return lo;
    return x;
}

inline double clamp01(double x) {
    return clamp(x, 0.0, 1.0);
}

inline double lerp(double a, double b, double t) {
    return (1.0 - t) * a + t * b;
}

inline vector3d lerp(const vector3d& a, const vector3d& b, double t) {
    return vector3d(lerp(a.x, b.x, t), lerp(a.y, b.y, t), lerp(a.z, b.z, t));
}

} // namespace Fractal
