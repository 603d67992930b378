/*
 * A small value type for 2D arithmetic, in which the compound operators are built on the plain
 * ones, so a change to one of those reaches both. Conversions between component types are
 * explicit, so precision is not lost unnoticed. Angle does not wrap its result: it lies between pi
 * and 3 pi, and (-1, 0) gives 5 pi / 2.
 */
#pragma once

#include <cmath>

// 2-component vector: x, y.
template <typename T>
struct vector2 {
    T x = 0, y = 0;

    constexpr vector2() = default;
    constexpr vector2(T x_, T y_) : x(x_), y(y_) {}
    constexpr explicit vector2(T v) : x(v), y(v) {}
    template <typename U>
    constexpr explicit vector2(const vector2<U>& v) : x(T(v.x)), y(T(v.y)) {}

    constexpr vector2 operator+(const vector2& b) const { return {x + b.x, y + b.y}; }
    constexpr vector2 operator-(const vector2& b) const { return {x - b.x, y - b.y}; }
    constexpr vector2 operator-() const { return {-x, -y}; }
    constexpr vector2 operator*(T s) const { return {x * s, y * s}; }
    constexpr vector2 operator/(T s) const { return {x / s, y / s}; }
    friend constexpr vector2 operator*(T s, const vector2& v) { return v * s; }
    vector2& operator+=(const vector2& b) { return *this = *this + b; }
    vector2& operator-=(const vector2& b) { return *this = *this - b; }
    vector2& operator*=(T s) { return *this = *this * s; }
    vector2& operator/=(T s) { return *this = *this / s; }
    constexpr bool operator==(const vector2& b) const { return x == b.x && y == b.y; }

    T LengthSqr() const { return x * x + y * y; }
    T Length() const { return std::sqrt(LengthSqr()); }
    T Dot(const vector2& b) const { return x * b.x + y * b.y; }

    // Unit vector; (1, 0) when the squared length is below 1e-18.
    vector2 Normalized() const {
        const T s = LengthSqr();
        // Keeps a zero or tiny vector from being divided by a length near 0; callers get a usable
        // direction instead of an error.
        if (s < T(1e-18))
            return {1, 0};
        return *this / std::sqrt(s);
    }
    // Counter-clockwise rotation, always computed in double precision.
    vector2 Rotate(double angle) const {
        // Both results are taken from the old x and y, and a new vector is returned.
        const double c = std::cos(angle), s = std::sin(angle);
        return {T(x * c - y * s), T(x * s + y * c)};
    }
    // 2 pi - atan2(x, y): (0, 1) is 2 pi, (1, 0) is 3 pi / 2, (0, -1) is pi.
    T Angle() const { return T(2.0 * M_PI - std::atan2(double(x), double(y))); }
    // Quarter turns without trigonometry: Left takes (1, 0) to (0, 1), Right takes it to (0, -1).
    constexpr vector2 Left() const { return {-y, x}; }
    constexpr vector2 Right() const { return {y, -x}; }
};

using vector2f = vector2<float>;
using vector2d = vector2<double>;
