#include "graphics/Graphics.h"

#include "GLTestContext.h"

#include <cmath>

using namespace Graphics;

TEST(Graphics, FovFactorIsTwiceTheTangentOfHalfTheAngle) {
    EXPECT_FLOAT_EQ(SetFov(90.0f), 2.0f);
    EXPECT_FLOAT_EQ(GetFovFactor(), 2.0f);
    // 2 tan(30 degrees) = 1.1547005
    EXPECT_NEAR(SetFov(60.0f), 1.1547005f, 1e-6f);
    EXPECT_NEAR(GetFovFactor(), 1.1547005f, 1e-6f);
}

// Hand-worked values: with near 1 and far 100, column 2 is
// (0, 0, 1/99, -1) and column 3 (0, 0, 100/99, 0).
TEST(Graphics, PerspectiveMatrixMapsNearToOneAndFarToZero) {
    const float fov = 2.0f * std::atan(0.5f); // tan(fov / 2) = 0.5, so t = 2
    const matrix4x4f vertical = PerspectiveMatrix(fov, 2.0f, 1.0f, 100.0f, false);
    EXPECT_FLOAT_EQ(vertical[0], 1.0f);
    EXPECT_FLOAT_EQ(vertical[5], 2.0f);
    EXPECT_FLOAT_EQ(vertical[10], 1.0f / 99.0f);
    EXPECT_FLOAT_EQ(vertical[11], -1.0f);
    EXPECT_FLOAT_EQ(vertical[14], 100.0f / 99.0f);
    EXPECT_FLOAT_EQ(vertical[15], 0.0f);
    const matrix4x4f horizontal = PerspectiveMatrix(fov, 2.0f, 1.0f, 100.0f, true);
    EXPECT_FLOAT_EQ(horizontal[0], 2.0f);
    EXPECT_FLOAT_EQ(horizontal[5], 4.0f);

    struct Case {
        vector3f point;
        vector3f expected;
    };
    const Case cases[] = {
        {{0, 0, -1}, {0.5f, 0.5f, -1.0f}},  // near plane, straight ahead
        {{0, 0, -100}, {0.5f, 0.5f, 0.0f}}, // far plane
        {{2, 1, -2}, {1.0f, 1.0f, 0.0f}},   // x 1*2/2 and y 2*1/2 reach the right and top edges
    };
    for (const Case& c : cases) {
        const vector3f p = ProjectNormalized(c.point, vertical);
        EXPECT_NEAR(p.x, c.expected.x, 1e-6f);
        EXPECT_NEAR(p.y, c.expected.y, 1e-6f);
    }
    EXPECT_NEAR(ProjectNormalized({0, 0, -1}, vertical).z, -1.0f, 1e-6f);
    EXPECT_NEAR(ProjectNormalized({0, 0, -100}, vertical).z, 0.0f, 1e-6f);
    // Depth at eye distance 2: -(-2/99 + 100/99) / 2 = -49/99.
    EXPECT_NEAR(ProjectNormalized({2, 1, -2}, vertical).z, -49.0f / 99.0f, 1e-6f);
}

using GraphicsGL = GLTest;

// The test display is one Xvfb screen of 1280 x 720.
TEST_F(GraphicsGL, VideoModesListTheDisplaySizeOnce) {
    const std::vector<VideoMode> modes = GetAvailableVideoModes();
    ASSERT_FALSE(modes.empty());
    EXPECT_EQ(modes.front(), (VideoMode{1280, 720}));
    for (size_t i = 0; i < modes.size(); i++)
        for (size_t j = i + 1; j < modes.size(); j++)
            EXPECT_FALSE(modes[i] == modes[j]);
}
