#include "terrain/HorizonSphere.h"

bool HorizonSphere::IsVisibleFrom(const vector3d& camera, const HorizonSphere& s) const {
    const vector3d toOccluder = centre - camera;
    const double occluderDist = toOccluder.Length();
    const vector3d toSphere = s.centre - camera;
    const double sphereDist = toSphere.Length();
    // A camera at the occluder's centre or at the sample's sees no horizon
    // between them (and the test below would divide by zero).
    if (!(occluderDist > 0.0) || !(sphereDist > 0.0))
        return true;
    const vector3d u = toOccluder / occluderDist;
    const double a = radius / occluderDist;
    const double b = s.radius / sphereDist;
    const double k = (toSphere / sphereDist).Dot(u);
    if (k <= a * b)
        return true;
    if (a * a - 2.0 * k * a * b + b * b < 1.0 - k * k)
        return true;
    const vector3d h = centre - u * (radius * radius / occluderDist);
    return (s.centre - h).Dot(-u) > s.radius;
}
