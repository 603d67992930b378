#pragma once

#include "core/Vector3.h"

#include <cmath>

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

inline double Positive(double h) {
    return h > 0.0 ? h : 0.0;
}

inline double Cube(double x) {
    return x * x * x;
}

// The ridge of an octave sum: 1 where the sum crosses zero.
inline double Ridge(double sum) {
    const double n = 1.0 - std::fabs(sum);
    return n * n;
}

// lerp(a, b, clamp01((v - lo) x scale)).
inline vector3d Ramp(double v, double lo, double scale, const vector3d& a, const vector3d& b) {
    return lerp(a, b, clamp01((v - lo) * scale));
}

// clamp01((p . n)^k): 1 on level ground, 0 on a vertical face.
inline double Flatness(const vector3d& p, const vector3d& n, int k) {
    return clamp01(std::pow(p.Dot(n), double(k)));
}

inline const vector3d White(1.0, 1.0, 1.0);

// Constants the formulas take in single precision.
inline constexpr double F02 = double(0.2f), F04 = double(0.4f);

} // namespace Fractal
