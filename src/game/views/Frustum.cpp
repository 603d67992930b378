/*
 * Builds culling planes from a projection matrix and tests spheres against them. Both constructors
 * with arguments end in InitFromMatrix, whose unit normals let a plane's distance be compared with
 * a radius.
 */
#include "game/views/Frustum.h"

#include <cmath>

template <typename T>
FrustumT<T>::FrustumT(float width, float height, float fovRadians, float nearZ, float farZ) {
    const double t = 1.0 / std::tan(double(fovRadians) / 2.0);
    const double aspect = double(width) / double(height);
    const double n = nearZ, f = farZ;
    matrix4x4<T> m;
    m[0] = T(t / aspect);
    m[5] = T(t);
    // Depth falls from 1 at nearZ to 0 at farZ: z = -nearZ gives n / n, z = -farZ gives 0 / f.
    m[10] = T(n / (f - n));
    m[11] = -1;
    m[14] = T(n * f / (f - n));
    InitFromMatrix(m);
}

template <typename T>
void FrustumT<T>::InitFromMatrix(const matrix4x4<T>& m) {
    auto row = [&m](int i) { return Plane{m[i], m[i + 4], m[i + 8], m[i + 12]}; };
    auto combine = [](const Plane& w, const Plane& r, T sign) {
        return Plane{w.a + sign * r.a, w.b + sign * r.b, w.c + sign * r.c, w.d + sign * r.d};
    };
    const Plane w = row(3);
    m_planes[0] = combine(w, row(0), 1);
    m_planes[1] = combine(w, row(0), -1);
    m_planes[2] = combine(w, row(1), -1);
    m_planes[3] = combine(w, row(1), 1);
    m_planes[4] = combine(w, row(2), 1);
    m_planes[5] = combine(w, row(2), -1);
    for (Plane& p : m_planes) {
        const T len = std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c);
        // A plane without a normal stays undivided, which avoids a division by zero.
        if (len > 0)
            p = Plane{p.a / len, p.b / len, p.c / len, p.d / len};
    }
}

template <typename T>
bool FrustumT<T>::IsSphereOutside(const vector3<T>& centre, T radius, int count) const {
    // A count of 4 tests the sides alone. A sphere outside near a corner can still pass, so false
    // does not prove it visible.
    for (int i = 0; i < count && i < 6; i++)
        if (m_planes[i].Distance(centre) + radius < 0)
            return true;
    return false;
}

template <typename T>
bool FrustumT<T>::IsSphereOutside(const vector3<T>& centre, T radius) const {
    return IsSphereOutside(centre, radius, 6);
}

template class FrustumT<double>;
template class FrustumT<float>;
