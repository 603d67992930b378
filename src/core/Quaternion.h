#pragma once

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
