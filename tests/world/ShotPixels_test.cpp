#include <gtest/gtest.h>

#include <cmath>

#include "ShotFixture.h"
#include "graphics/Graphics.h"
#include "world/HyperspaceCloud.h"
#include "world/Projectile.h"
#include "world/SfxManager.h"

namespace {

constexpr int SIZE = 64;

// Bolts and clouds drawn through the complete renderer into a target read
// back: a camera at the origin looking down -z, 60 degrees high.
class ShotPixels : public ShotTest {
protected:
    void SetUp() override {
        ShotTest::SetUp();
        target = MakePixelTarget(s_renderer, SIZE, SIZE);
        ASSERT_NE(target, nullptr);
    }
    void TearDown() override {
        s_renderer->SetRenderTarget(nullptr);
        s_renderer->FlushCommandBuffers();
        target.reset();
        Projectile::FreeModel();
        HyperspaceCloud::FreeGraphics();
        ShotTest::TearDown();
    }
    PixelImage Draw(Body& b, const vector3d& viewCoords) {
        BeginPixelFrame(s_renderer, target.get(), Color4ub(0, 0, 0, 255));
        s_renderer->SetProjection(Graphics::PerspectiveMatrix(float(M_PI / 3), 1.0f, 0.1f, 1e5f, false));
        b.UpdateInterpTransform(1.0);
        b.Render(s_renderer, nullptr, viewCoords, matrix4x4d::Identity);
        return ReadPixelFrame(s_renderer, target.get());
    }
    std::unique_ptr<Graphics::RenderTarget> target;
};

} // namespace

// Seen from the side, a red bolt shows its lengthwise glow behind its head
// and nothing ahead of it.
TEST_F(ShotPixels, BoltSideOn) {
    Projectile::BuildModel(s_renderer);
    auto* ship = Place(new Target, 0);
    ProjectileData gun;
    gun.lifespan = 10;
    gun.damage = 1;
    gun.length = 12;
    gun.width = 4;
    gun.color = Color4ub(255, 0, 0, 255);
    Projectile bolt(ship, gun, vector3d(0, 0, -50), vector3d(0.0), vector3d(500, 0, 0));
    const PixelImage image = Draw(bolt, vector3d(0, 0, -50));
    const uint8_t* behind = image.At(SIZE / 2 - 4, SIZE / 2);
    const uint8_t* ahead = image.At(SIZE / 2 + 8, SIZE / 2);
    EXPECT_GT(behind[0], 40);
    EXPECT_EQ(behind[1], 0);
    EXPECT_EQ(ahead[0], 0);
}

// A cloud's disc is white at its centre and fades to its rim's colour.
TEST_F(ShotPixels, CloudWhiteCentre) {
    HyperspaceCloud cloud(nullptr, 0, 0, true);
    const PixelImage image = Draw(cloud, vector3d(0, 0, -3000));
    const uint8_t* centre = image.At(SIZE / 2, SIZE / 2);
    EXPECT_GT(centre[0], 230);
    EXPECT_GT(centre[1], 230);
    EXPECT_GT(centre[2], 230);
    const uint8_t* corner = image.At(1, 1);
    EXPECT_EQ(corner[0], 0);
}

// Effects are point sprites sized in pixels: a damage flash (a single
// billboard of the smoke texture) shows grey in the middle of its sprite
// (20 m x 1080 pixels of window height / 2160 m = 10 pixels) and leaves the
// rest of the frame black.
TEST_F(ShotPixels, EffectSprites) {
    Sfx::Init(s_renderer);
    SfxManager* m = SfxManager::AllocSfxInFrame(frame);
    m->Queue(Sfx::TYPE_DAMAGE).emplace_back(vector3d(0, 0, -2160), vector3d(0.0), 200, Sfx::TYPE_DAMAGE);
    BeginPixelFrame(s_renderer, target.get(), Color4ub(0, 0, 0, 255));
    s_renderer->SetProjection(Graphics::PerspectiveMatrix(float(M_PI / 3), 1.0f, 0.1f, 1e5f, false));
    SfxManager::RenderAll(s_renderer, frame, frame);
    const PixelImage image = ReadPixelFrame(s_renderer, target.get());
    Sfx::Uninit();
    const uint8_t* centre = image.At(SIZE / 2, SIZE / 2);
    EXPECT_GT(centre[0], 40);
    EXPECT_EQ(centre[0], centre[1]);
    EXPECT_EQ(image.At(1, 1)[0], 0);
}
