/*
 * Converts rotations between matrices and quaternions, splits and builds 4x4 transforms, and
 * squares up the axes of a float transform. The 3x3 type stores its cells by rows and the 4x4 type
 * by columns, so RotationOf and Compose reorder them on the way. Unit input is up to the caller:
 * MatrixFromQuat gives a rotation only for a unit quaternion.
 */
#include "ship/StationMath.h"

#include <cmath>

namespace StationMath {

Quaterniond QuatFromMatrix(const matrix3x3d& m) {
    // Element (r, c) is m[3r + c].
    const double m00 = m[0], m01 = m[1], m02 = m[2], m10 = m[3], m11 = m[4], m12 = m[5], m20 = m[6],
                 m21 = m[7], m22 = m[8];
    const double trace = m00 + m11 + m22;
    Quaterniond q;
    // Each branch builds on a component that is not near zero, which keeps the divisions accurate.
    // A quarter turn about z has trace 1, so s = 0.354 and w = z = 0.707; a half turn about x has
    // trace -1 and takes the next branch with s = 4, x = 1, w = 0.
    if (trace > 0) {
        const double s = 0.5 / std::sqrt(trace + 1.0);
        q = {0.25 / s, (m21 - m12) * s, (m02 - m20) * s, (m10 - m01) * s};
    } else if (m00 > m11 && m00 > m22) {
        const double s = 2.0 * std::sqrt(1.0 + m00 - m11 - m22);
        q = {(m21 - m12) / s, 0.25 * s, (m01 + m10) / s, (m02 + m20) / s};
    } else if (m11 > m22) {
        const double s = 2.0 * std::sqrt(1.0 + m11 - m00 - m22);
        q = {(m02 - m20) / s, (m01 + m10) / s, 0.25 * s, (m12 + m21) / s};
    } else {
        const double s = 2.0 * std::sqrt(1.0 + m22 - m00 - m11);
        q = {(m10 - m01) / s, (m02 + m20) / s, (m12 + m21) / s, 0.25 * s};
    }
    return q;
}

matrix3x3d MatrixFromQuat(const Quaterniond& q) {
    const double w = q.w, x = q.x, y = q.y, z = q.z;
    return {{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y), 2 * (x * y + w * z),
             1 - 2 * (x * x + z * z), 2 * (y * z - w * x), 2 * (x * z - w * y), 2 * (y * z + w * x),
             1 - 2 * (x * x + y * y)}};
}

// The Hamilton product: the result turns by b first and then by a, so the order of the arguments
// matters.
Quaterniond Multiply(const Quaterniond& a, const Quaterniond& b) {
    return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

double Dot(const Quaterniond& a, const Quaterniond& b) {
    return a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
}

Quaterniond Normalized(const Quaterniond& q) {
    const double len = std::sqrt(Dot(q, q));
    if (len <= 0)
        return Quaterniond::Identity;
    return {q.w / len, q.x / len, q.y / len, q.z / len};
}

Quaterniond FromAxisAngle(const vector3d& axis, double angle) {
    const double s = std::sin(angle * 0.5);
    return {std::cos(angle * 0.5), axis.x * s, axis.y * s, axis.z * s};
}

matrix3x3d RotationOf(const matrix4x4d& m) {
    // 4x4 element (r, c) is cell[4c + r]; 3x3 element (r, c) is cell[3r + c].
    return {{m[0], m[4], m[8], m[1], m[5], m[9], m[2], m[6], m[10]}};
}

matrix4x4d Compose(const matrix3x3d& r, const vector3d& t) {
    return {{r[0], r[3], r[6], 0, r[1], r[4], r[7], 0, r[2], r[5], r[8], 0, t.x, t.y, t.z, 1}};
}

matrix4x4d Translation(const vector3d& t) {
    matrix4x4d m = matrix4x4d::Identity;
    m.SetTranslate(t);
    return m;
}

bool Orthonormalize(matrix4x4f& m) {
    float* c = m.cell;
    // X keeps its direction, Y loses its part along X, and the old Z is ignored: X = (2, 0, 0)
    // with Y = (1, 1, 0) gives Y = (0, 1, 0) and Z = (0, 0, 1).
    vector3f x(c[0], c[4], c[8]);
    const vector3f y(c[1], c[5], c[9]);
    x = x * (1.0f / std::sqrt(x.x * x.x + x.y * x.y + x.z * x.z));
    vector3f z = x.Cross(y);
    z = z * (1.0f / std::sqrt(z.LengthSqr()));
    vector3f y2 = z.Cross(x);
    y2 = y2 * (1.0f / std::sqrt(y2.LengthSqr()));
    c[0] = x.x, c[4] = x.y, c[8] = x.z;
    c[1] = y2.x, c[5] = y2.y, c[9] = y2.z;
    c[2] = z.x, c[6] = z.y, c[10] = z.z;
    // By now m is overwritten, so a caller that gets false no longer has the old axes.
    for (int i = 0; i < 16; i++)
        if (!std::isfinite(c[i]))
            return false;
    return true;
}

} // namespace StationMath
