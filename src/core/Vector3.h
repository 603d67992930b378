/*
 * A small value type for 3D arithmetic, with the compound operators built on the plain ones. Most
 * operations return a new vector, while ArbRotate and the compound operators change the object
 * itself. Conversions between component types must be written out.
 */
#pragma once

#include <cmath>

// 3-component vector: x, y, z.
template <typename T>
struct vector3 {
    T x = 0, y = 0, z = 0;

    static const vector3 Zero;

    constexpr vector3() = default;
    constexpr vector3(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}
    constexpr explicit vector3(T v) : x(v), y(v), z(v) {}
    template <typename U>
    constexpr explicit vector3(const vector3<U>& v) : x(T(v.x)), y(T(v.y)), z(T(v.z)) {}

    // There is no range check: an index other than 0 or 1 reaches z.
    T& operator[](int i) { return i == 0 ? x : i == 1 ? y : z; }
    T operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }

    constexpr vector3 operator+(const vector3& b) const { return {x + b.x, y + b.y, z + b.z}; }
    constexpr vector3 operator-(const vector3& b) const { return {x - b.x, y - b.y, z - b.z}; }
    constexpr vector3 operator-() const { return {-x, -y, -z}; }
    constexpr vector3 operator*(T s) const { return {x * s, y * s, z * s}; }
    constexpr vector3 operator/(T s) const { return {x / s, y / s, z / s}; }
    friend constexpr vector3 operator*(T s, const vector3& v) { return v * s; }
    vector3& operator+=(const vector3& b) { return *this = *this + b; }
    vector3& operator-=(const vector3& b) { return *this = *this - b; }
    vector3& operator*=(T s) { return *this = *this * s; }
    vector3& operator/=(T s) { return *this = *this / s; }
    constexpr bool operator==(const vector3& b) const { return x == b.x && y == b.y && z == b.z; }

    T LengthSqr() const { return x * x + y * y + z * z; }
    T Length() const { return std::sqrt(LengthSqr()); }
    T Dot(const vector3& b) const { return x * b.x + y * b.y + z * b.z; }
    vector3 Cross(const vector3& b) const {
        // Order matters, as swapping the operands flips the sign; (1, 0, 0) cross (0, 1, 0) is (0,
        // 0, 1).
        return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x};
    }

    // Unit vector; (1, 0, 0) when the squared length is below 1e-18.
    vector3 Normalized() const {
        const T s = LengthSqr();
        if (s < T(1e-18))
            return {1, 0, 0};
        return *this / std::sqrt(s);
    }

    // Right-handed rotation in place by angle t about an axis through the
    // origin that need not be unit length. The axis length is taken in single
    // precision, which the low bits of the result depend on.
    void ArbRotate(const vector3& axis, T t) {
        // Axis and point are copied before anything is written, so the axis may even be this same
        // vector.
        const double a = axis.x, b = axis.y, c = axis.z;
        const double l2 = a * a + b * b + c * c;
        const double l = double(std::sqrt(float(l2)));
        // The axis must not be zero. Each sum below carries the squared axis length as a factor,
        // which r removes. Turning (1, 0, 0) by 90 degrees about (0, 0, 2) gives l2 = 4 and l = 2,
        // and ny becomes 2 * 1 * 2 * 1 / 4 = 1.
        const double r = 1.0 / l2;
        const double px = x, py = y, pz = z;
        const double d = a * px + b * py + c * pz;
        const double ct = std::cos(double(t)), st = std::sin(double(t));
        const double nx =
            (((-(b * py) - c * pz) * a + (b * b + c * c) * px) * ct + d * a + (b * pz - c * py) * l * st) * r;
        const double ny =
            (((-(a * px) - c * pz) * b + (a * a + c * c) * py) * ct + d * b + (c * px - a * pz) * l * st) * r;
        const double nz =
            (((-(a * px) - b * py) * c + (a * a + b * b) * pz) * ct + d * c + (a * py - b * px) * l * st) * r;
        x = T(nx);
        y = T(ny);
        z = T(nz);
    }
};

// Defined outside the class because the type is still incomplete inside it; being a template
// member, it may stand in a header that several sources include.
template <typename T>
const vector3<T> vector3<T>::Zero(0, 0, 0);

using vector3f = vector3<float>;
using vector3d = vector3<double>;
