#pragma once

#include "core/Matrix4x4.h"
#include "core/Vector3.h"

// Six culling planes in camera space, in the order left, right, top, bottom
// and the two depth planes; a point p is inside a plane when
// a p.x + b p.y + c p.z + d > 0. A plain value; T is float or double.
template <typename T>
class FrustumT {
public:
    struct Plane {
        T a = 0, b = 0, c = 0, d = 0;
        T Distance(const vector3<T>& p) const { return a * p.x + b * p.y + c * p.z + d; }
    };

    FrustumT() = default;
    // A finite reversed-depth perspective (radians, metres).
    FrustumT(float width, float height, float fovRadians, float nearZ, float farZ);
    explicit FrustumT(const matrix4x4<T>& m) { InitFromMatrix(m); }

    // Planes from a (column-major) projection matrix, each divided by the
    // length of its normal.
    void InitFromMatrix(const matrix4x4<T>& m);
    // True when the sphere lies wholly outside some plane.
    bool IsSphereOutside(const vector3<T>& centre, T radius) const;
    // The same test on the first `count` planes only.
    bool IsSphereOutside(const vector3<T>& centre, T radius, int count) const;

    const Plane& GetPlane(int i) const { return m_planes[i]; }

private:
    Plane m_planes[6];
};

using Frustum = FrustumT<double>;
using Frustumf = FrustumT<float>;
