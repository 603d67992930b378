// Contact trails and speed lines drawn through the complete renderer and
// read back: a camera at the origin looking down -z, 60 degrees high.

#include "ShipTest.h"

#include "../support/TempFolder.h"

#include <cmath>

#include "graphics/Graphics.h"
#include "ship/HudTrail.h"
#include "ship/SpeedLines.h"

namespace {

constexpr int SIZE = 64;

class HudPixels : public ShipTest {
protected:
    void SetUp() override {
        ShipTest::SetUp();
        Cv::renderer = s_renderer;
        target = MakePixelTarget(s_renderer, SIZE, SIZE);
        ASSERT_NE(target, nullptr);
        BeginPixelFrame(s_renderer, target.get(), Color4ub(0, 0, 0, 255));
        s_renderer->SetProjection(Graphics::PerspectiveMatrix(float(M_PI / 3), 1.0f, 0.1f, 1e5f, false));
    }
    void TearDown() override {
        s_renderer->SetRenderTarget(nullptr);
        s_renderer->FlushCommandBuffers();
        target.reset();
        Cv::renderer = nullptr;
        ShipTest::TearDown();
    }
    std::unique_ptr<Graphics::RenderTarget> target;
};

bool Black(const uint8_t* p) {
    return p[0] == 0 && p[1] == 0 && p[2] == 0;
}

// The brighter of the two rows a line along the centre may fall on.
const uint8_t* CentreRow(const PixelImage& image, int x, int channel) {
    const uint8_t* a = image.At(x, SIZE / 2);
    const uint8_t* b = image.At(x, SIZE / 2 - 1);
    return a[channel] >= b[channel] ? a : b;
}

} // namespace

// A ship that flew left to right for a second leaves a red trail that is
// brightest at its newest point and fades towards its oldest.
TEST_F(HudPixels, TrailFadesFromTheNewestPoint) {
    Ship ship("courier");
    ship.SetFrame(Frame::CreateFrame(FrameId::Invalid, "root", 0, 1e10));
    HudTrail trail(&ship, Color4ub(255, 0, 0, 255));
    for (int i = 0; i <= 20; i++) {
        ship.SetPosition(vector3d(-400 + 20 * i, 0, 0));
        ship.UpdateInterpTransform(1.0);
        trail.Update(0.06f); // a point every second call: 0.12 s > 0.1
    }
    ASSERT_EQ(trail.GetPoints().size(), 10u);
    EXPECT_EQ(trail.GetPoints().back(), vector3d(-20, 0, 0)); // the body at 0 is the head
    // The trail's frame is 1000 m in front of the camera.
    matrix4x4d toCamera = matrix4x4d::Identity;
    toCamera.SetTranslate(vector3d(0, 0, -1000));
    trail.SetTransform(toCamera);
    trail.Render(s_renderer);
    const PixelImage image = ReadPixelFrame(s_renderer, target.get());
    // 577 m of half height at 1000 m are 32 pixels: 18 m a pixel. The line
    // runs from the head (0 m, alpha 0) through the newest point (-20 m,
    // alpha 229) to the second oldest (-340 m, alpha 25).
    const uint8_t* nearNewest = CentreRow(image, SIZE / 2 - 3, 0);
    const uint8_t* nearOldest = CentreRow(image, SIZE / 2 - 17, 0);
    EXPECT_GT(nearNewest[0], 180);
    EXPECT_EQ(nearNewest[1], 0);
    EXPECT_GT(nearOldest[0], 10);
    EXPECT_LT(nearOldest[0], 80);
    EXPECT_TRUE(Black(CentreRow(image, SIZE / 2 - 21, 0))); // the oldest point is not drawn
    EXPECT_TRUE(Black(image.At(SIZE / 2, SIZE / 2 + 10)));
    EXPECT_TRUE(Black(image.At(SIZE / 2 + 10, SIZE / 2))); // ahead of the ship
}

// Two points draw the head and one point of alpha int(0.5 * 255); one point
// draws nothing; a reset empties the trail.
TEST_F(HudPixels, TrailOfTwoPoints) {
    Ship ship("courier");
    ship.SetFrame(Frame::CreateFrame(FrameId::Invalid, "root", 0, 1e10));
    HudTrail trail(&ship, Color4ub(0, 255, 0, 255));
    trail.Update(0.2f);
    matrix4x4d toCamera = matrix4x4d::Identity;
    toCamera.SetTranslate(vector3d(0, 0, -1000));
    trail.SetTransform(toCamera);
    trail.Render(s_renderer);
    EXPECT_TRUE(Black(ReadPixelFrame(s_renderer, target.get()).At(SIZE / 2, SIZE / 2)));
    ship.SetPosition(vector3d(100, 0, 0));
    ship.UpdateInterpTransform(1.0);
    trail.Update(0.2f);
    ASSERT_EQ(trail.GetPoints().size(), 2u);
    ship.SetPosition(vector3d(200, 0, 0));
    ship.UpdateInterpTransform(1.0);
    BeginPixelFrame(s_renderer, target.get(), Color4ub(0, 0, 0, 255));
    trail.Render(s_renderer);
    const PixelImage image = ReadPixelFrame(s_renderer, target.get());
    // The only segment runs from the head (alpha 0) at 200 m, 11 pixels
    // right of the centre, to the newer point (alpha 127) at 100 m, 5.5
    // pixels right; the older point at 0 is not drawn.
    const uint8_t* newer = CentreRow(image, SIZE / 2 + 6, 1);
    const uint8_t* head = CentreRow(image, SIZE / 2 + 10, 1);
    EXPECT_GT(newer[1], 60);
    EXPECT_LE(newer[1], 127);
    EXPECT_LT(head[1], newer[1]);
    EXPECT_TRUE(Black(CentreRow(image, SIZE / 2 + 2, 1)));
    trail.Reset(FrameId::Invalid);
    EXPECT_TRUE(trail.GetPoints().empty());
}

// Flying sideways at 2000 m/s, the streaks lie along the flight and show
// grey; they move by v dt each update; below 100 m/s nothing is drawn.
TEST_F(HudPixels, SpeedLinesAlongTheFlight) {
    Ship ship("courier");
    ship.SetVelocity(vector3d(2000, 0, 0));
    SpeedLines lines(&ship);
    ASSERT_EQ(lines.GetPoints().size(), 512u);
    lines.Update(1.0f / 60);
    ASSERT_TRUE(lines.IsVisible());
    EXPECT_FLOAT_EQ(lines.GetLineLength(), 100.0f);
    EXPECT_EQ(lines.GetDirection(), vector3f(1, 0, 0));
    lines.SetTransform(matrix4x4d::Identity);
    lines.Render(s_renderer);
    const PixelImage image = ReadPixelFrame(s_renderer, target.get());
    // The streak of (0, 0, -750) crosses the centre horizontally, about 7
    // pixels each side.
    const uint8_t* centre = image.At(SIZE / 2 + 3, SIZE / 2);
    EXPECT_GT(centre[0], 40);
    EXPECT_EQ(centre[0], centre[1]);
    EXPECT_EQ(centre[1], centre[2]);
    EXPECT_TRUE(Black(image.At(SIZE / 2, SIZE / 2 + 12)));

    ship.SetVelocity(vector3d(99, 0, 0));
    lines.Update(1.0f / 60);
    EXPECT_FALSE(lines.IsVisible());
    BeginPixelFrame(s_renderer, target.get(), Color4ub(0, 0, 0, 255));
    lines.Render(s_renderer);
    const PixelImage none = ReadPixelFrame(s_renderer, target.get());
    for (int y = 0; y < SIZE; y++)
        for (int x = 0; x < SIZE; x++)
            ASSERT_TRUE(Black(none.At(x, y))) << x << "," << y;
}

// The grid follows "depth" (clamped to 1 .. 32): 1 gives no points, 2
// gives 8 at -1 .. 0 times the spacing. Each update moves the grid by
// v dt g (g = 0.1 above 5000 m/s, 0.01 above 10000), at most "max_vel"
// metres, and wraps a coordinate past "bounds" by twice the bounds.
TEST_F(HudPixels, SpeedLineGridAndMove) {
    Ship ship("courier");
    TempFolder folder;
    FileSystem::FileSourceFS files(folder.Path().string());
    FileSystem::gameDataFiles.PrependSource(&files);
    struct Grid {
        const char* ini;
        size_t points;
    } grids[] = {{"depth=1\n", 0}, {"depth=2\n", 8}, {"depth=99\nbounds=x\n", 32768}, {"depth=0\n", 0}};
    for (const Grid& g : grids) {
        folder.Write("configs/SpeedLines.ini", g.ini);
        SpeedLines lines(&ship);
        EXPECT_EQ(lines.GetPoints().size(), g.points) << g.ini;
        EXPECT_EQ(SpeedLines::GetSettings().bounds, 2000.0f);
        if (g.points == 8) {
            EXPECT_EQ(lines.GetPoints().front(), vector3f(-750, -750, -750));
            EXPECT_EQ(lines.GetPoints().back(), vector3f(0, 0, 0));
        }
    }
    FileSystem::gameDataFiles.RemoveSource(&files);
    SpeedLines::Init();

    SpeedLines lines(&ship);
    const size_t at = ((4 * 8) + 4) * 8 + 3; // (0, 0, -1) x 750
    ASSERT_EQ(lines.GetPoints()[at], vector3f(0, 0, -750));
    struct Move {
        double speed;
        float dt;
        float moved;
    } moves[] = {
        {2000, 1.0f / 60, 2000.0f / 60},     // 33 m, below the cap
        {6000, 1.0f / 60, 10.0f},            // g = 0.1
        {10000, 1.0f / 60, 10000.0f / 600},  // not above 10000: still 0.1
        {20000, 1.0f / 60, 20000.0f / 6000}, // g = 0.01
        {5000, 1.0f / 30, 100.0f},           // 167 m capped at max_vel
    };
    for (const Move& m : moves) {
        ship.SetVelocity(vector3d(0, 0, -m.speed));
        const float z = lines.GetPoints()[at].z;
        lines.Update(m.dt);
        EXPECT_NEAR(lines.GetPoints()[at].z - z, m.moved, 1e-3) << m.speed;
    }
    // Past -bounds... the point at z = -3000 wrapped to the far side.
    EXPECT_GT(lines.GetPoints()[0].z, 0.0f);
}
