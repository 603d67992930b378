#pragma once

#include <cmath>

// Rotation stored as w, x, y, z (w first); the identity is (1, 0, 0, 0).
template <typename T>
struct Quaternion {
    T w = 1, x = 0, y = 0, z = 0;

    static const Quaternion Identity;

    constexpr Quaternion() = default;
    constexpr Quaternion(T w_, T x_, T y_, T z_) : w(w_), x(x_), y(y_), z(z_) {}
    template <typename U>
    constexpr explicit Quaternion(const Quaternion<U>& q) : w(T(q.w)), x(T(q.x)), y(T(q.y)), z(T(q.z)) {}

    constexpr bool operator==(const Quaternion& b) const {
        return w == b.w && x == b.x && y == b.y && z == b.z;
    }
};

template <typename T>
const Quaternion<T> Quaternion<T>::Identity(1, 0, 0, 0);

using Quaternionf = Quaternion<float>;
using Quaterniond = Quaternion<double>;

// From `from` (fraction 0) to `to` (fraction 1) the short way round:
// spherical, or a plain blend when the two unit rotations are within 1e-4 of
// each other. The result is not renormalised.
template <typename T>
Quaternion<T> Slerp(const Quaternion<T>& from, const Quaternion<T>& to, T fraction) {
    Quaternion<T> target = to;
    T d = from.w * target.w + from.x * target.x + from.y * target.y + from.z * target.z;
    if (d < 0) {
        d = -d;
        target = {-target.w, -target.x, -target.y, -target.z};
    }
    T w0, w1; // weights of from and target
    if (1 - d > T(1e-4)) {
        const T theta = std::acos(d);
        const T s = std::sin(theta);
        w0 = std::sin((1 - fraction) * theta) / s;
        w1 = std::sin(fraction * theta) / s;
    } else {
        w0 = 1 - fraction;
        w1 = fraction;
    }
    return {w0 * from.w + w1 * target.w, w0 * from.x + w1 * target.x, w0 * from.y + w1 * target.y,
            w0 * from.z + w1 * target.z};
}
