#pragma once

#include "core/Matrix3x3.h"
#include "core/Matrix4x4.h"
#include "core/Quaternion.h"
#include "core/Vector3.h"

#include <algorithm>
#include <cmath>

// Small maths shared by the views, their cameras and camera controllers.

// Moves value towards target by (d x rate + step) x min(1, frameTime), d the
// distance left and step the minimum step in d's direction; never overshoots.
template <typename T>
void ApproachValue(T& value, T target, float frameTime, T rate, T minStep) {
    if (value == target)
        return;
    const T d = target - value;
    const T m = d < 0 ? -minStep : minStep;
    const T next = value + (d * rate + m) * T(std::min(1.0f, frameTime));
    if ((d > 0 && next > target) || (d < 0 && next < target))
        value = target;
    else
        value = next;
}

// Infinite perspective with reversed depth (1 at the near plane, 0 at
// infinity): [0] = t / aspect, [5] = t, [11] = -1, [14] = near, t = 1 / tan(f/2).
inline matrix4x4f InfinitePerspective(float fovRadians, float aspect, float nearZ) {
    const float t = 1.0f / std::tan(fovRadians * 0.5f);
    matrix4x4f m;
    m[0] = t / aspect;
    m[5] = t;
    m[11] = -1.0f;
    m[14] = nearZ;
    return m;
}

// Rotations about the axes (column vectors): RotX turns y towards z.
inline matrix3x3d RotX(double a) {
    const double c = std::cos(a), s = std::sin(a);
    return {{1, 0, 0, 0, c, -s, 0, s, c}};
}
inline matrix3x3d RotY(double a) {
    const double c = std::cos(a), s = std::sin(a);
    return {{c, 0, s, 0, 1, 0, -s, 0, c}};
}

inline vector3d Column(const matrix3x3d& m, int c) {
    return {m[c], m[3 + c], m[6 + c]};
}
inline matrix3x3d FromColumns(const vector3d& a, const vector3d& b, const vector3d& c) {
    return {{a.x, b.x, c.x, a.y, b.y, c.y, a.z, b.z, c.z}};
}

// Keeps the first column's direction; the second becomes normalise(c3 x c1)
// and the third c1 x c2.
inline matrix3x3d Orthonormalize(const matrix3x3d& m) {
    const vector3d x = Column(m, 0).Normalized();
    const vector3d y = Column(m, 2).Cross(x).Normalized();
    const vector3d z = x.Cross(y);
    return FromColumns(x, y, z);
}

inline matrix4x4d ToMatrix4x4(const matrix3x3d& r, const vector3d& t) {
    matrix4x4d m;
    for (int row = 0; row < 3; row++)
        for (int col = 0; col < 3; col++)
            m[4 * col + row] = r[3 * row + col];
    m[12] = t.x, m[13] = t.y, m[14] = t.z, m[15] = 1;
    return m;
}

// Rotation matrix to quaternion by the largest-diagonal method.
inline Quaternionf QuaternionFromMatrix(const matrix3x3d& md) {
    float m[9];
    for (int i = 0; i < 9; i++)
        m[i] = float(md[i]);
    Quaternionf q;
    const float trace = m[0] + m[4] + m[8];
    if (trace > 0) {
        const float s = std::sqrt(trace + 1.0f);
        q.w = s * 0.5f, q.x = (m[7] - m[5]) / (2 * s), q.y = (m[2] - m[6]) / (2 * s),
        q.z = (m[3] - m[1]) / (2 * s);
    } else if (m[0] > m[4] && m[8] < m[0]) {
        const float s = std::sqrt(m[0] - m[4] - m[8] + 1.0f);
        q.x = s * 0.5f, q.y = (m[3] + m[1]) / (2 * s), q.z = (m[6] + m[2]) / (2 * s),
        q.w = (m[7] - m[5]) / (2 * s);
    } else if (m[8] < m[4]) {
        const float s = std::sqrt(m[4] - m[0] - m[8] + 1.0f);
        q.y = s * 0.5f, q.x = (m[1] + m[3]) / (2 * s), q.z = (m[5] + m[7]) / (2 * s),
        q.w = (m[2] - m[6]) / (2 * s);
    } else {
        const float s = std::sqrt(m[8] - m[0] - m[4] + 1.0f);
        q.z = s * 0.5f, q.x = (m[6] + m[2]) / (2 * s), q.y = (m[5] + m[7]) / (2 * s),
        q.w = (m[3] - m[1]) / (2 * s);
    }
    return q;
}

inline Quaternionf operator*(const Quaternionf& a, const Quaternionf& b) {
    return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}
inline Quaternionf Conjugate(const Quaternionf& q) {
    return {q.w, -q.x, -q.y, -q.z};
}

// The rotation matrix of a unit quaternion.
inline matrix3x3d MatrixFromQuaternion(const Quaternionf& qf) {
    const double w = qf.w, x = qf.x, y = qf.y, z = qf.z;
    return {{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y), 2 * (x * y + w * z),
             1 - 2 * (x * x + z * z), 2 * (y * z - w * x), 2 * (x * z - w * y), 2 * (y * z + w * x),
             1 - 2 * (x * x + y * y)}};
}

// Spherical interpolation from q towards target by t, renormalised.
inline Quaternionf NormalizedSlerp(const Quaternionf& q, const Quaternionf& target, float t) {
    Quaternionf r = Slerp(q, target, t);
    const float len = std::sqrt(r.w * r.w + r.x * r.x + r.y * r.y + r.z * r.z);
    if (len > 0)
        r = {r.w / len, r.x / len, r.y / len, r.z / len};
    return r;
}
