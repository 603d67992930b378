/*
 * Checks the data the base sphere's shaders are given, and the rotation that turns its atmosphere
 * sphere. The first test pins field offsets, since a moved field would still compile here while
 * the shaders read other bytes. The second builds whole blocks with MakeBaseSphereData for a small
 * and a planet-sized body from the same shadows and atmosphere, and the last checks
 * BaseSphere::FacingRotation for several camera positions. No renderer or window is needed.
 */
#include "terrain/BaseSphere.h"
#include "terrain/BaseSphereData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

// The block's byte layout is what the shaders' std140 declaration reads.
TEST(BaseSphereData, Std140Offsets) {
    // A three-float centre fills bytes 0 to 11, so this scalar takes the last four bytes of the
    // same 16-byte slot.
    EXPECT_EQ(offsetof(BaseSphereData, surfaceRadius), 12u);
    EXPECT_EQ(offsetof(BaseSphereData, inverseRadius), 16u);
    EXPECT_EQ(offsetof(BaseSphereData, inverseScaleHeight), 28u);
    EXPECT_EQ(offsetof(BaseSphereData, colour), 32u);
    EXPECT_EQ(offsetof(BaseSphereData, rayleigh), 48u);
    EXPECT_EQ(offsetof(BaseSphereData, mie), 64u);
    EXPECT_EQ(offsetof(BaseSphereData, rayleighScaleHeight), 80u);
    EXPECT_EQ(offsetof(BaseSphereData, shadowCentreX), 96u);
    // Five lanes of four floats lie between 96 and here: 96 + 5 * 16 = 176.
    EXPECT_EQ(offsetof(BaseSphereData, occluderOverLight), 176u);
}

// Four shadows: three lanes written, the fourth zero; the centre is in body
// radii whatever the body's size.
TEST(BaseSphereData, CentreInRadiiAndThreeShadowLanes) {
    AtmosphereParameters ap;
    ap.planetRadius = 6.4e6f;
    ap.outerRadius = 1.02f;
    ap.density = 1.2e-5f;
    ap.color = Color4ub(51, 102, 255, 255);
    ap.rayleighCoefficients[2] = 3e-5f;
    std::vector<TerrainSphere::Shadow> shadows(4);
    for (int i = 0; i < 4; ++i) {
        shadows[i].centre = vector3d(i + 1, -(i + 1), 0.5 * i);
        shadows[i].srad = 0.5f * float(i + 1);
        shadows[i].lrad = 2.0f;
    }
    for (double radius : {1000.0, 6.4e6}) {
        matrix4x4d t = matrix4x4d::Identity;
        // Three radii away at either size: for radius 1000 the offset is 3000, and 3000 / 1000 =
        // 3.
        t.SetTranslate(vector3d(0, 0, -3 * radius));
        const BaseSphereData d = MakeBaseSphereData(t, float(radius), shadows, ap);
        EXPECT_NEAR(
            std::sqrt(d.centre[0] * d.centre[0] + d.centre[1] * d.centre[1] + d.centre[2] * d.centre[2]), 3.0,
            1e-5);
        EXPECT_FLOAT_EQ(d.inverseRadius, float(1.0 / radius));
        // The green byte as a fraction: 102 / 255 = 0.4.
        EXPECT_FLOAT_EQ(d.colour[1], 0.4f);
        EXPECT_FLOAT_EQ(d.rayleigh[2], 3e-5f);
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(d.shadowCentreX[i], float(i + 1));
            EXPECT_FLOAT_EQ(d.shadowCentreY[i], -float(i + 1));
            EXPECT_FLOAT_EQ(d.occluderRadius[i], 0.5f * float(i + 1));
            EXPECT_FLOAT_EQ(d.lightRadius[i], 2.0f);
            // Occluder radius over light radius: for i = 2, 1.5 / 2 = 0.75.
            EXPECT_FLOAT_EQ(d.occluderOverLight[i], 0.25f * float(i + 1));
        }
        // The fourth shadow's inputs are all nonzero (centre x 4, both radii 2), so zeros here
        // show that it was dropped, not copied.
        EXPECT_EQ(d.shadowCentreX[3], 0.0f);
        EXPECT_EQ(d.shadowCentreZ[3], 0.0f);
        EXPECT_EQ(d.occluderRadius[3], 0.0f);
        EXPECT_EQ(d.lightRadius[3], 0.0f);
        EXPECT_EQ(d.occluderOverLight[3], 0.0f);
        EXPECT_EQ(d.pad0, 0.0f);
        EXPECT_EQ(d.pad1, 0.0f);
    }
}

// The atmosphere sphere's y axis points at the camera from any side,
// including straight along the x axis.
TEST(BaseSphereData, FacingRotationIsOrthonormalTowardsCamera) {
    // Lengths differ from 1, so the rotation must normalise the direction.
    const vector3d cameras[] = {{0, 0, 3}, {3, 0, 0}, {-2, 0, 0}, {1, 2, -3}, {0, -5, 0}};
    for (const vector3d& c : cameras) {
        const matrix4x4d m = BaseSphere::FacingRotation(c);
        const vector3d x(m[0], m[1], m[2]), y(m[4], m[5], m[6]), z(m[8], m[9], m[10]);
        const vector3d d = c.Normalized();
        EXPECT_NEAR((y - d).Length(), 0.0, 1e-12);
        EXPECT_NEAR(x.Length(), 1.0, 1e-12);
        EXPECT_NEAR(z.Length(), 1.0, 1e-12);
        EXPECT_NEAR(x.Dot(y), 0.0, 1e-12);
        EXPECT_NEAR(x.Dot(z), 0.0, 1e-12);
        EXPECT_NEAR(y.Dot(z), 0.0, 1e-12);
        // Right-handed: x = y cross z.
        EXPECT_NEAR((y.Cross(z) - x).Length(), 0.0, 1e-12);
    }
}
