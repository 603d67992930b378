/*
 * Checks the projection matrix, the frustum planes and the temporary camera frame that
 * CameraContext keeps, and Frustum by itself. Expected values come from outside calculation, from
 * a second context built with the wanted angle, or from points placed at known distances from a
 * plane. The last test works on the global tree of frames, so it empties the tree before it starts
 * and again when it ends.
 */
#include "../support/TestGameClock.h"
#include "game/views/CameraContext.h"
#include "game/views/Frustum.h"
#include "world/Frame.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// 1 / tan(32.5 degrees) and that over 1280 / 720, from Python's math module.
constexpr double kT65 = 1.5696855771174902;
constexpr double kT65OverAspect = 0.8829481371285883;

TEST(CameraContext, ProjectionCellsOfAWideScreen) {
    CameraContext c(1280, 720, 65, 1, 1e6);
    const matrix4x4f& m = c.GetProjectionMatrix();
    struct Cell {
        int index;
        double value;
    };
    // Read by columns: cell 11 makes w the distance ahead, -z, and cells 10 and 14 make the depth
    // near / distance. With the near plane at 1, depth is 1 there, 0.1 at distance 10, and falls
    // towards 0 far away.
    const Cell cells[] = {
        {0, kT65OverAspect}, {5, kT65}, {11, -1}, {14, 1}, {10, 0}, {15, 0}, {1, 0}, {8, 0}};
    for (const Cell& cell : cells)
        EXPECT_NEAR(m[cell.index], cell.value, 1e-6) << "cell " << cell.index;
}

TEST(CameraContext, SetFieldOfViewMatchesANewContext) {
    CameraContext a(800, 600, 65, 0.5f, 1000), b(800, 600, 40, 0.5f, 1000);
    a.SetFieldOfView(40);
    EXPECT_EQ(a.GetProjectionMatrix(), b.GetProjectionMatrix());
    // The planes must follow the new angle as well as the matrix; otherwise bodies would be culled
    // against the old view.
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(a.GetFrustum().GetPlane(i).a, b.GetFrustum().GetPlane(i).a);
        EXPECT_EQ(a.GetFrustum().GetPlane(i).d, b.GetFrustum().GetPlane(i).d);
    }
}

// The setting's fallback 0, an absurd angle and an empty window must still
// give finite projections.
TEST(CameraContext, DegenerateFieldOfViewAndHeightStayFinite) {
    struct Case {
        float width, height, fov, expectedFov;
    };
    // Angles are held within 10 to 170 degrees. NaN fails every comparison, so a plain clamp need
    // not catch it; it has to come out as 65.
    const Case cases[] = {
        {1280, 720, 0, 10}, {1280, 720, 500, 170}, {1280, 0, 65, 65}, {0, 0, 65, 65}, {1280, 720, NAN, 65}};
    for (const Case& k : cases) {
        CameraContext c(k.width, k.height, k.fov, 1, 1000);
        EXPECT_EQ(c.GetFieldOfView(), k.expectedFov);
        // A height of 0 must be raised to at least 1 before it divides the width.
        EXPECT_GE(c.GetHeight(), 1.0f);
        for (int i = 0; i < 16; i++)
            EXPECT_TRUE(std::isfinite(c.GetProjectionMatrix()[i])) << "fov " << k.fov << " cell " << i;
        for (int i = 0; i < 6; i++)
            EXPECT_TRUE(std::isfinite(c.GetFrustum().GetPlane(i).d));
    }
}

TEST(Frustum, SidePlanesPassThroughTheEyeAndFaceInwards) {
    // Frustum takes its angle in radians, while CameraContext takes degrees.
    const Frustum f(1280, 720, float(65 * M_PI / 180), 1, 1000);
    for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(f.GetPlane(i).d, 0.0, 1e-12) << i;
        EXPECT_GT(f.GetPlane(i).Distance(vector3d(0, 0, -10)), 0.0) << i;
    }
    // A point straight ahead is inside, one behind the eye is not.
    EXPECT_FALSE(f.IsSphereOutside(vector3d(0, 0, -10), 0));
    EXPECT_TRUE(f.IsSphereOutside(vector3d(0, 0, 10), 1));
    // Just behind the left plane by less than the radius: not outside.
    const auto& left = f.GetPlane(0);
    // Solves a * x + c * z = 0 for z = -10, which gives x = 10 * c / a; y is 0, so b plays no
    // part.
    const vector3d onPlane(-10 * (-left.c / left.a), 0, -10);
    // Half a unit back along the plane's unit normal puts the centre at distance -0.5. A sphere of
    // radius 1 still reaches inside, one of radius 0.4 does not.
    const vector3d behind = onPlane - vector3d(left.a, left.b, left.c) * 0.5;
    EXPECT_FALSE(f.IsSphereOutside(behind, 1.0));
    EXPECT_TRUE(f.IsSphereOutside(behind, 0.4));
}

TEST(CameraContext, CameraFrameComesAndGoesWithoutTrace) {
    TestGameClock clock; // the context reads the game's clock
    Frame::DeleteFrames();
    const FrameId root = Frame::CreateFrame(FrameId::Invalid, "root", Frame::FLAG_DEFAULT, 1e9);
    CameraContext c(640, 480, 65, 1, 1000);
    EXPECT_FALSE(c.IsAttached());
    // Detaching with nothing attached must leave the tree alone: the root is still the one frame.
    c.DetachCameraFrame();
    EXPECT_EQ(Frame::GetFrameCount(), 1u);

    c.SetCameraFrame(root);
    c.SetCameraPos(vector3d(10, 20, 30));
    c.AttachCameraFrame();
    ASSERT_TRUE(c.IsAttached());
    EXPECT_EQ(Frame::GetFrameCount(), 2u);
    const vector3d p = Frame::GetFrame(c.GetTempFrame())->GetPositionRelTo(root);
    EXPECT_EQ(p, vector3d(10, 20, 30));
    c.DetachCameraFrame();
    EXPECT_EQ(Frame::GetFrameCount(), 1u);
    // The count alone would miss a root that still lists the deleted frame as its child.
    EXPECT_TRUE(Frame::GetFrame(root)->GetChildren().empty());
    Frame::DeleteFrames();
}

} // namespace
