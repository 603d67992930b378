#include "TerrainGLWindow.h"
#include "TerrainTestBody.h"

#include "../support/TestWorldGame.h"

#include "app/CvGlobals.h"
#include "graphics/Graphics.h"
#include "graphics/Light.h"
#include "terrain/Planet.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

fixed Fixed(double v) {
    return fixed(int64_t(std::llround(v * 4294967296.0)));
}

// A gas giant of 10 Earth radii with rings from 1.25 to 2.5 radii.
std::unique_ptr<SystemBody> RingedBody() {
    auto body = MakeBody(SystemBodyType::PLANET_GAS_GIANT, 42);
    body->radius = Fixed(10.0);
    body->ringsMinRadius = Fixed(1.25);
    body->ringsMaxRadius = Fixed(2.5);
    body->ringsBaseColor = Color4ub(200, 180, 150, 255);
    return body;
}

} // namespace

// Rows of the ring texture against the independent model
// (tests/terrain/ring_model.py): the first texel of each row; all four
// texels of a row are equal.
TEST(PlanetRings, TextureMatchesTheModel) {
    const struct {
        int row;
        int rgba[4];
    } rows[] = {
        {0, {0, 0, 0, 0}},           {1, {153, 138, 115, 240}},   {2, {149, 134, 111, 238}},
        {17, {124, 111, 93, 230}},   {44, {0, 0, 0, 0}},          {64, {141, 127, 106, 236}},
        {100, {154, 139, 115, 240}}, {110, {0, 0, 0, 0}},         {128, {156, 141, 117, 241}},
        {200, {151, 136, 113, 239}}, {254, {168, 151, 126, 245}}, {255, {0, 0, 0, 0}},
    };
    auto body = RingedBody();
    const Planet::RingTexels texels = Planet::MakeRingTexels(*body);
    for (const auto& r : rows)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(texels[size_t(r.row) * 16 + c], r.rgba[c], 1) << "row " << r.row << " channel " << c;
    for (int k = 0; k < 256; ++k)
        for (int i = 1; i < 4; ++i)
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(texels[size_t(k) * 16 + i * 4 + c], texels[size_t(k) * 16 + c]) << k;
    // The same body gives the same texture.
    EXPECT_EQ(texels, Planet::MakeRingTexels(*RingedBody()));
}

// Radii: the physical radius includes the air; the clip radius is the rings'
// even when they lie inside the air.
TEST(Planet, RadiiIncludeAirAndRings) {
    TestWorldGame world; // planets ask it for their (here no) sphere
    auto body = RingedBody();
    const double R = body->GetRadius();
    body->atmosHeight = 2.0 * R;
    Planet ringed(body.get());
    EXPECT_DOUBLE_EQ(ringed.GetAtmosphereRadius(), 3.0 * R);
    EXPECT_DOUBLE_EQ(ringed.GetPhysRadius(), 3.0 * R);
    EXPECT_DOUBLE_EQ(ringed.GetClipRadius(), 2.5 * R);
    EXPECT_TRUE(ringed.IsType(OBJECT_PLANET) && ringed.IsType(OBJECT_TERRAINBODY));
    EXPECT_FALSE(ringed.IsType(OBJECT_STAR));

    auto bare = MakeBody(SystemBodyType::PLANET_TERRESTRIAL, 3);
    Planet plain(bare.get());
    EXPECT_DOUBLE_EQ(plain.GetPhysRadius(), bare->GetRadius() + 1000.0);
    EXPECT_DOUBLE_EQ(plain.GetClipRadius(), plain.GetPhysRadius());
    EXPECT_DOUBLE_EQ(plain.GetSurfaceGravity(), bare->SurfaceGravity());
}

// Pressure and density: zero at the top of the air and above, the surface
// values below the radius, the body's profile between.
TEST(Planet, AtmosphericStateByHeight) {
    TestWorldGame world; // planets ask it for their (here no) sphere
    auto body = MakeBody(SystemBodyType::PLANET_TERRESTRIAL, 3);
    body->atmosDensity = Fixed(1.2);
    body->atmosPressure = 1.0;
    body->atmosHeight = 80000.0;
    const double R = body->GetRadius();
    Planet planet(body.get());
    const struct {
        double dist;
        double pressure;
        double density;
    } cases[] = {
        {R + 80000.0, 0.0, 0.0},
        {R + 1e9, 0.0, 0.0},
        {R - 1.0, 1.0, Fixed(1.2).AsDouble()},
        {R + 1000.0, body->GetAtmPressure(1000.0), body->GetAtmDensity(1000.0, body->GetAtmPressure(1000.0))},
    };
    for (const auto& c : cases) {
        double p = -1, d = -1;
        planet.GetAtmosphericState(c.dist, p, d);
        EXPECT_DOUBLE_EQ(p, c.pressure) << c.dist - R;
        EXPECT_DOUBLE_EQ(d, c.density) << c.dist - R;
    }
    // Without air, nothing at or above the radius.
    auto airless = MakeBody(SystemBodyType::PLANET_TERRESTRIAL, 4);
    Planet rock(airless.get());
    EXPECT_DOUBLE_EQ(rock.GetAtmosphereRadius(), airless->GetRadius());
    double p = -1, d = -1;
    rock.GetAtmosphericState(airless->GetRadius(), p, d);
    EXPECT_EQ(p, 0.0);
    EXPECT_EQ(d, 0.0);
}

// Seen from above, the rings fill an annulus round the (undrawn) body: the
// hole and the corners stay black. A body without rings makes nothing.
TEST(PlanetRings, DrawnFromAboveAsAnAnnulus) {
    TestWorldGame world; // planets ask it for their (here no) sphere
    Graphics::RendererOGL* renderer = TerrainGLWindow::Get().renderer;
    ASSERT_TRUE(renderer);
    constexpr int kSize = TerrainGLWindow::kSize;
    auto target = MakePixelTarget(renderer, kSize, kSize);
    ASSERT_TRUE(target);
    auto body = RingedBody();
    Planet planet(body.get());
    EXPECT_FALSE(planet.HasRingResources());

    // The camera 6 radii above the ring plane, looking down.
    matrix4x4d view = matrix4x4d::Identity;
    view.RotateX(M_PI / 2);
    matrix4x4d move = matrix4x4d::Identity;
    move.SetTranslate(vector3d(0, 0, -6));
    const matrix4x4d modelView = move * view;
    renderer->SetPerspectiveProjection(60.0f, 1.0f, 0.5f, 20.0f);
    const Graphics::Light sun(Graphics::Light::LIGHT_DIRECTIONAL, vector3f(0.0f, 1.0f, 0.0f),
                              Color4ub(255, 255, 255, 255), Color4ub(255, 255, 255, 255));
    renderer->SetLights(1, &sun);
    BeginPixelFrame(renderer, target.get(), Color4ub(0, 0, 0, 255));
    planet.SubRender(renderer, modelView, vector3d(0, 6, 0));
    const PixelImage image = ReadPixelFrame(renderer, target.get());
    EXPECT_TRUE(planet.HasRingResources());

    auto sum = [&](int x, int y) { return image.At(x, y)[0] + image.At(x, y)[1] + image.At(x, y)[2]; };
    EXPECT_LT(sum(kSize / 2, kSize / 2), 8);
    EXPECT_LT(sum(1, 1), 8);
    // Half a window is 6 tan 30 = 3.46 radii: the ring lies 11.5 to 23 pixels out.
    int bright = 0, samples = 0;
    for (int r = 14; r <= 21; ++r) {
        for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            bright += sum(kSize / 2 + dx * r, kSize / 2 + dy * r) > 150 ? 1 : 0;
            ++samples;
        }
    }
    EXPECT_GT(bright, samples * 2 / 3);
    const uint8_t* px = image.At(kSize / 2 + 18, kSize / 2);
    EXPECT_GT(px[0], px[2]);

    auto plain = MakeBody(SystemBodyType::PLANET_TERRESTRIAL, 3);
    Planet rock(plain.get());
    rock.SubRender(renderer, modelView, vector3d(0, 6, 0));
    EXPECT_FALSE(rock.HasRingResources());
}
