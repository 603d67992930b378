#pragma once

#include "core/Vector3.h"

#include <cmath>

// 4x4 matrix stored column by column: element (row r, column c) is
// cell[4c + r]; the translation sits at cell[12..14]. In a product A·B,
// B acts first on a point.
template <typename T>
struct matrix4x4 {
    T cell[16] = {};

    static const matrix4x4 Identity;

    T& operator[](int i) { return cell[i]; }
    const T& operator[](int i) const { return cell[i]; }

    bool operator==(const matrix4x4& b) const {
        for (int i = 0; i < 16; i++)
            if (cell[i] != b.cell[i])
                return false;
        return true;
    }

    // D[4i + j] = sum over k of A[4k + j] B[4i + k].
    friend matrix4x4 operator*(const matrix4x4& a, const matrix4x4& b) {
        matrix4x4 d;
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++)
                d.cell[4 * i + j] = a.cell[j] * b.cell[4 * i] + a.cell[4 + j] * b.cell[4 * i + 1] +
                                    a.cell[8 + j] * b.cell[4 * i + 2] + a.cell[12 + j] * b.cell[4 * i + 3];
        return d;
    }

    // Point transform (rotation, scale and translation; no projection).
    friend vector3<T> operator*(const matrix4x4& m, const vector3<T>& p) {
        const T* c = m.cell;
        return {c[0] * p.x + c[4] * p.y + c[8] * p.z + c[12], c[1] * p.x + c[5] * p.y + c[9] * p.z + c[13],
                c[2] * p.x + c[6] * p.y + c[10] * p.z + c[14]};
    }

    // Direction transform: the 3x3 block only, no translation.
    vector3<T> ApplyRotationOnly(const vector3<T>& v) const {
        const T* c = cell;
        return {c[0] * v.x + c[4] * v.y + c[8] * v.z, c[1] * v.x + c[5] * v.y + c[9] * v.z,
                c[2] * v.x + c[6] * v.y + c[10] * v.z};
    }

    vector3<T> GetTranslate() const { return {cell[12], cell[13], cell[14]}; }
    void SetTranslate(const vector3<T>& t) {
        cell[12] = t.x;
        cell[13] = t.y;
        cell[14] = t.z;
    }

    // Inverse of a rotation plus translation: the transposed 3x3 block and
    // the translation -(R^T t). Scale and projection are not inverted.
    matrix4x4 Inverse() const {
        const T* m = cell;
        const T t0 = m[12], t1 = m[13], t2 = m[14];
        matrix4x4 r;
        r.cell[0] = m[0], r.cell[1] = m[4], r.cell[2] = m[8];
        r.cell[4] = m[1], r.cell[5] = m[5], r.cell[6] = m[9];
        r.cell[8] = m[2], r.cell[9] = m[6], r.cell[10] = m[10];
        r.cell[12] = -(m[0] * t0 + m[1] * t1 + m[2] * t2);
        r.cell[13] = -(m[4] * t0 + m[5] * t1 + m[6] * t2);
        r.cell[14] = -(m[8] * t0 + m[9] * t1 + m[10] * t2);
        r.cell[15] = 1;
        return r;
    }

    // this = this · R, R turning y towards -z by the angle (cosine and sine
    // taken in single precision).
    void RotateX(T angle) {
        const T c = T(std::cos(float(angle))), s = T(std::sin(float(angle)));
        matrix4x4 r = Identity;
        r.cell[5] = c, r.cell[6] = -s, r.cell[9] = s, r.cell[10] = c;
        *this = *this * r;
    }
    // this = this · R, R turning z towards -x by the angle.
    void RotateY(T angle) {
        const T c = T(std::cos(float(angle))), s = T(std::sin(float(angle)));
        matrix4x4 r = Identity;
        r.cell[0] = c, r.cell[2] = s, r.cell[8] = -s, r.cell[10] = c;
        *this = *this * r;
    }

    static matrix4x4 Translation(T x, T y, T z) {
        matrix4x4 m = Identity;
        m.cell[12] = x, m.cell[13] = y, m.cell[14] = z;
        return m;
    }
    static matrix4x4 ScaleMatrix(T x, T y, T z) {
        matrix4x4 m = Identity;
        m.cell[0] = x, m.cell[5] = y, m.cell[10] = z;
        return m;
    }
    // Counter-clockwise rotation by an angle in radians about a unit axis.
    static matrix4x4 RotateMatrix(T angle, T x, T y, T z) {
        const T c = std::cos(angle), s = std::sin(angle), t = 1 - c;
        matrix4x4 m = Identity;
        m.cell[0] = t * x * x + c, m.cell[4] = t * x * y - s * z, m.cell[8] = t * x * z + s * y;
        m.cell[1] = t * x * y + s * z, m.cell[5] = t * y * y + c, m.cell[9] = t * y * z - s * x;
        m.cell[2] = t * x * z - s * y, m.cell[6] = t * y * z + s * x, m.cell[10] = t * z * z + c;
        return m;
    }

    template <typename U>
    static matrix4x4 FromMatrix4x4(const matrix4x4<U>& m) {
        matrix4x4 r;
        for (int i = 0; i < 16; i++)
            r.cell[i] = T(m.cell[i]);
        return r;
    }
    static matrix4x4 FromMatrix4x4f(const matrix4x4<float>& m) { return FromMatrix4x4(m); }
    static matrix4x4 FromMatrix4x4d(const matrix4x4<double>& m) { return FromMatrix4x4(m); }
};

template <typename T>
const matrix4x4<T> matrix4x4<T>::Identity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

using matrix4x4f = matrix4x4<float>;
using matrix4x4d = matrix4x4<double>;
