#pragma once

#include "core/Vector3.h"

#include <cmath>

// 3x3 matrix stored row by row: element (row r, column c) is cell[3r + c].
// Rotating v gives x' = m[0]x + m[1]y + m[2]z and so on; the transposed
// product takes a vector back into the matrix's own axes.
template <typename T>
struct matrix3x3 {
    T cell[9] = {};

    static const matrix3x3 Identity;

    T& operator[](int i) { return cell[i]; }
    const T& operator[](int i) const { return cell[i]; }

    bool operator==(const matrix3x3& b) const {
        for (int i = 0; i < 9; i++)
            if (cell[i] != b.cell[i])
                return false;
        return true;
    }

    // A·B: D[3i + j] = sum over k of A[3i + k] B[3k + j]; B acts first.
    friend matrix3x3 operator*(const matrix3x3& a, const matrix3x3& b) {
        matrix3x3 d;
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                d.cell[3 * i + j] = a.cell[3 * i] * b.cell[j] + a.cell[3 * i + 1] * b.cell[3 + j] +
                                    a.cell[3 * i + 2] * b.cell[6 + j];
        return d;
    }

    friend vector3<T> operator*(const matrix3x3& m, const vector3<T>& v) {
        return {m.cell[0] * v.x + m.cell[1] * v.y + m.cell[2] * v.z,
                m.cell[3] * v.x + m.cell[4] * v.y + m.cell[5] * v.z,
                m.cell[6] * v.x + m.cell[7] * v.y + m.cell[8] * v.z};
    }

    // v * m is the transposed product: m^T v.
    friend vector3<T> operator*(const vector3<T>& v, const matrix3x3& m) {
        return {m.cell[0] * v.x + m.cell[3] * v.y + m.cell[6] * v.z,
                m.cell[1] * v.x + m.cell[4] * v.y + m.cell[7] * v.z,
                m.cell[2] * v.x + m.cell[5] * v.y + m.cell[8] * v.z};
    }

    matrix3x3 Transpose() const {
        const T* m = cell;
        return {{m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]}};
    }

    // Rotation by angle about a unit axis (not normalised here).
    static matrix3x3 Rotate(T angle, const vector3<T>& axis) {
        const T c = std::cos(angle), s = std::sin(angle), C = 1 - c;
        const T x = axis.x, y = axis.y, z = axis.z;
        return {{x * x * C + c, x * y * C - z * s, x * z * C + y * s, y * x * C + z * s, y * y * C + c,
                 y * z * C - x * s, z * x * C - y * s, z * y * C + x * s, z * z * C + c}};
    }
};

template <typename T>
const matrix3x3<T> matrix3x3<T>::Identity = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};

using matrix3x3f = matrix3x3<float>;
using matrix3x3d = matrix3x3<double>;
