#include <gtest/gtest.h>

#include "../scenegraph/SceneGraphTest.h"
#include "../support/TestWorldGame.h"
#include "core/TerminateSignal.h"
#include "galaxy/SystemBody.h"
#include "world/Star.h"

#include <csignal>
#include <cstdlib>

namespace {

RefCountedPtr<SystemBody> MakeStar(SystemBodyType::BodyType type, Color4ub color) {
    RefCountedPtr<SystemBody> s(new SystemBody(SystemPath(0, 0, 0, 0, 0), nullptr));
    s->type = type;
    s->radius = fixed::FromInt(1);
    s->mass = fixed::FromInt(1);
    s->starColor = color;
    return s;
}

// Stars are terrain bodies, which ask the game for their (here no) sphere.
class StarTest : public SceneGraphTest {
protected:
    TestWorldGame worldGame;
};

} // namespace

TEST_F(StarTest, WolfRayetGlowIsAHundredTimesLarger) {
    RefCountedPtr<SystemBody> g = MakeStar(SystemBodyType::STAR_G, Color4ub(255, 255, 200, 255));
    RefCountedPtr<SystemBody> wr = MakeStar(SystemBodyType::STAR_O_WF, Color4ub(200, 200, 255, 255));
    Star sun(g.Get()), bright(wr.Get());
    EXPECT_DOUBLE_EQ(sun.GetClipRadius(), SystemBody::SOL_RADIUS * 8);
    EXPECT_DOUBLE_EQ(bright.GetClipRadius(), sun.GetClipRadius() * 100);
    // Without a terrain sphere the surface is the plain radius.
    EXPECT_DOUBLE_EQ(sun.GetPhysRadius(), SystemBody::SOL_RADIUS);
    EXPECT_DOUBLE_EQ(sun.GetTerrainHeight(vector3d(0, 0, 1)), SystemBody::SOL_RADIUS);
}

TEST_F(StarTest, GlowFacesTheCameraWithin1000Metres) {
    RefCountedPtr<SystemBody> g = MakeStar(SystemBodyType::STAR_G, Color4ub(255, 255, 200, 255));
    Star sun(g.Get());
    s_renderer->draws.clear();
    sun.Render(s_renderer, nullptr, vector3d(0, 0, -5000), matrix4x4d::Identity);
    ASSERT_EQ(s_renderer->draws.size(), 1u); // the glow; no sphere without the terrain library
    const matrix4x4f& m = s_renderer->draws[0].transform;
    // 5000 m is brought to 312.5 m by two quarterings, the glow with it.
    EXPECT_FLOAT_EQ(m[14], -312.5f);
    const float size = float(sun.GetClipRadius() / 16);
    EXPECT_NEAR(std::sqrt(m[8] * m[8] + m[9] * m[9] + m[10] * m[10]), size, size * 1e-6f);
    EXPECT_NEAR(m[10], -size, size * 1e-6f); // the fan's z axis points away from the camera
    const Graphics::RenderStateDesc state = s_renderer->GetMaterialRenderState(s_renderer->draws[0].material);
    EXPECT_EQ(state.blendMode, Graphics::BLEND_ALPHA);
    EXPECT_EQ(state.primitiveType, Graphics::PRIMITIVE_TRIANGLE_FAN);
    EXPECT_FALSE(state.depthWrite);
    // The mesh is made once.
    Graphics::MeshObject* mesh = s_renderer->draws[0].mesh;
    sun.Render(s_renderer, nullptr, vector3d(0, 0, -5000), matrix4x4d::Identity);
    EXPECT_EQ(s_renderer->draws.back().mesh, mesh);
}

// Priming, before any draw, makes the glow and draws its own material once
// on a triangle of no area; the glow's draws after it use that material.
TEST_F(StarTest, PrimingDrawsTheGlowsMaterialWhereNothingShows) {
    RefCountedPtr<SystemBody> g = MakeStar(SystemBodyType::STAR_M, Color4ub(255, 160, 120, 255));
    Star dwarf(g.Get());
    s_renderer->arrays.clear();
    dwarf.PrimeHalo(s_renderer);
    ASSERT_EQ(s_renderer->arrays.size(), 1u);
    const std::vector<vector3f>& p = s_renderer->arrays[0].positions;
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ((p[1] - p[0]).Cross(p[2] - p[0]), vector3f(0.0f, 0.0f, 0.0f));
    s_renderer->draws.clear();
    dwarf.Render(s_renderer, nullptr, vector3d(0, 0, -5000), matrix4x4d::Identity);
    ASSERT_EQ(s_renderer->draws.size(), 1u);
    EXPECT_EQ(s_renderer->draws[0].material, s_renderer->arrays[0].material);
}

// Once a terminate signal came no frame will use a primed material: nothing
// is drawn, as the driver building its shader would hold the ordered end up.
// In a process of its own, which the signal is for; its status is the count
// of primings drawn, one star's before the signal and one's after.
TEST_F(StarTest, NothingIsPrimedOnceATerminateSignalCame) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TerminateSignal::Catch({std::chrono::minutes(10), std::chrono::minutes(10)});
            RefCountedPtr<SystemBody> g = MakeStar(SystemBodyType::STAR_M, Color4ub(255, 160, 120, 255));
            Star before(g.Get());
            Star after(g.Get());
            s_renderer->arrays.clear();
            before.PrimeHalo(s_renderer);
            ::raise(SIGTERM);
            after.PrimeHalo(s_renderer);
            std::_Exit(int(s_renderer->arrays.size()));
        },
        testing::ExitedWithCode(1), "");
}
