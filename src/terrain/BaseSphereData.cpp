/*
 * Packs a draw's transform, atmosphere and shadows into the float block the sphere shaders read,
 * with the body centre scaled to body radii, colours to 0..1 and at most three shadows.
 */
#include "terrain/BaseSphereData.h"

#include <algorithm>
#include <cstring>

BaseSphereData MakeBaseSphereData(const matrix4x4d& transform, float radius,
                                  const std::vector<TerrainSphere::Shadow>& shadows,
                                  const AtmosphereParameters& ap) {
    BaseSphereData d;
    // Zeroes the padding and the shadow lanes that stay unfilled as well, so no stray bytes are
    // handed on.
    std::memset(&d, 0, sizeof(d));
    const vector3d t = transform.GetTranslate();
    // Turns metres into body radii: a centre 12,742,000 m away on a body of radius 6,371,000 m
    // comes out at about 2. radius must not be 0.
    const float inverse = float(1.0 / radius);
    d.centre[0] = float(t.x) * inverse;
    d.centre[1] = float(t.y) * inverse;
    d.centre[2] = float(t.z) * inverse;
    d.surfaceRadius = ap.planetRadius;
    d.inverseRadius = 1.0f / radius;
    d.outerRadius = ap.outerRadius;
    d.density = ap.density;
    d.inverseScaleHeight = ap.invScaleHeight;
    d.colour[0] = ap.color.r / 255.0f;
    d.colour[1] = ap.color.g / 255.0f;
    d.colour[2] = ap.color.b / 255.0f;
    d.colour[3] = ap.color.a / 255.0f;
    for (int i = 0; i < 3; ++i) {
        d.rayleigh[i] = ap.rayleighCoefficients[i];
        d.mie[i] = ap.mieCoefficients[i];
    }
    d.rayleighScaleHeight = ap.rayleighScaleHeight;
    d.mieScaleHeight = ap.mieScaleHeight;
    const size_t count = std::min(shadows.size(), kMaxBlockShadows);
    for (size_t i = 0; i < count; ++i) {
        const TerrainSphere::Shadow& s = shadows[i];
        d.shadowCentreX[i] = float(s.centre.x);
        d.shadowCentreY[i] = float(s.centre.y);
        d.shadowCentreZ[i] = float(s.centre.z);
        d.occluderRadius[i] = s.srad;
        d.lightRadius[i] = s.lrad;
        d.occluderOverLight[i] = s.lrad > 0 ? s.srad / s.lrad : 0.0f;
    }
    return d;
}
