// What a ship adds to its model's drawing, read back from the real GL
// materials: the heat gradient and the heating of a hull flying through air
// (and the damage that heat does), the ships counted in the frame's figures
// and the ECM's light.

#include "ShipInSpaceTest.h"

#include "galaxy/SystemBody.h"
#include "graphics/NameHash.h"
#include "graphics/opengl/MaterialGL.h"
#include "graphics/opengl/Shader.h"
#include "scenegraph/Model.h"
#include "world/Sfx.h"
#include "world/TerrainBody.h"

#include <array>
#include <cmath>

namespace {

// A planet whose air is as thick at every height as at Earth's sea level.
class AirPlanet : public TerrainBody {
public:
    explicit AirPlanet(SystemBody* body) : TerrainBody(body) {}
    PhysicsObjectType GetType() const override { return OBJECT_PLANET; }
    bool IsType(PhysicsObjectType t) const override { return t == OBJECT_PLANET || TerrainBody::IsType(t); }
    void GetAtmosphericState(double, double& pressure, double& density) const override {
        pressure = 1.0;
        density = 1.225;
    }
};

class ShipDrawing : public ShipInSpace {
protected:
    void SetUp() override {
        ShipInSpace::SetUp();
        m_body = std::make_unique<SystemBody>(SystemPath(0, 0, 0, 0, 1), nullptr);
        m_body->type = SystemBodyType::PLANET_TERRESTRIAL;
        m_body->radius = fixed(1, 1);
        m_body->mass = fixed(1, 1);
        m_planet = std::make_unique<AirPlanet>(m_body.get());
    }
    // The planet's rotating frame, at the root's origin, reaching well past
    // the air the ships fly through.
    FrameId AirFrame() {
        const FrameId air = Frame::CreateFrame(m_space->GetRootFrame(), "air", Frame::FLAG_ROTATING, 1e8);
        Frame::GetFrame(air)->SetBody(m_planet.get());
        return air;
    }
    void TearDown() override {
        ShipInSpace::TearDown();
        m_planet.reset();
        m_body.reset();
    }

    static const Graphics::OGL::Material& GL(const SceneGraph::Model& model, unsigned i) {
        return static_cast<const Graphics::OGL::Material&>(*model.GetMaterialByIndex(int(i)));
    }
    // The heating direction (x, y, z) and amount (w) a material holds.
    static std::array<float, 4> Heating(const Graphics::OGL::Material& material) {
        const auto info = material.GetShader()->GetPushConstantInfo(Graphics::NameHash("heatingNormal"));
        std::array<float, 4> out;
        std::memcpy(out.data(), material.GetPushConstantData().data() + info.offset, sizeof out);
        return out;
    }
    static Graphics::Texture* Gradient(const Graphics::OGL::Material& material) {
        const auto info = material.GetShader()->GetTextureBindingInfo(Graphics::NameHash("heatGradient"));
        return material.GetTextures()[info.index];
    }
    // Draws the ship once, seen through a camera turned about an odd axis:
    // the heating must not depend on where the camera looks.
    void Draw(Ship& ship) {
        const matrix4x4d view = matrix4x4d::RotateMatrix(0.7, 0.6, 0.0, -0.8);
        ship.Render(s_renderer, nullptr, vector3d(0, 0, -100), view);
    }

    std::unique_ptr<SystemBody> m_body;
    std::unique_ptr<AirPlanet> m_planet;
};

// Every material of every ship's model takes the heat gradient, again after a
// change of type (whose model has materials of its own).
TEST_F(ShipDrawing, EveryMaterialHasTheHeatGradient) {
    Graphics::Texture* gradient =
        Graphics::TextureBuilder::Model("textures/heat_gradient.dds").GetOrCreateTexture(s_renderer, "model");
    Ship* ship = Add("courier");
    for (const char* type : {"courier", "freighter"}) {
        if (ship->GetShipType()->id != type)
            ship->SetShipType(type);
        const SceneGraph::Model& model = *ship->GetModel();
        ASSERT_GT(model.GetNumMaterials(), 0u) << type;
        for (unsigned i = 0; i < model.GetNumMaterials(); ++i)
            EXPECT_EQ(Gradient(GL(model, i)), gradient) << type << " material " << i;
    }
}

// Flying fast through the air, the hull heats on the side that meets it: the
// direction of flight in the model's own axes, whatever the camera, and the
// hull temperature as the amount. The directions are worked out by hand from
// the turns given.
TEST_F(ShipDrawing, AHullInTheAirHeatsOnTheSideItFliesInto) {
    const struct {
        const char* what;
        matrix3x3d orient;
        vector3d velocity;
        vector3f expected;
    } cases[] = {
        {"nose first", matrix3x3d::Identity, {0, 0, -3000}, {0, 0, -1}},
        // A quarter turn about y: the model's +x points along the frame's -z.
        {"side first", matrix3x3d::Rotate(M_PI / 2, vector3d(0, 1, 0)), {0, 0, -3000}, {1, 0, 0}},
        // Half a turn about x: the model's -y points along the frame's +y.
        {"belly up, climbing", matrix3x3d::Rotate(M_PI, vector3d(1, 0, 0)), {0, 2500, 0}, {0, -1, 0}},
    };
    const FrameId air = AirFrame();
    const double altitude = m_body->GetRadius() + 20000;
    for (const auto& c : cases) {
        Ship* ship = Add("courier");
        ship->SetInvulnerable(true);
        ship->SetFrame(air);
        ship->SetPosition(vector3d(0, altitude, 0));
        for (int i = 0; i < 60; ++i) {
            ship->SetOrient(c.orient);
            ship->SetVelocity(c.velocity);
            ship->SetAngVelocity(vector3d(0.0));
            Step(1.0f / 60.0f);
        }
        // The heat of the last step, in the turn and course the case gives.
        ship->SetOrient(c.orient);
        ship->SetVelocity(c.velocity);
        ship->UpdateInterpTransform(1.0);
        const double temperature = ship->GetHullTemperature();
        EXPECT_GT(temperature, 0.05) << c.what;
        Draw(*ship);
        const SceneGraph::Model& model = *ship->GetModel();
        for (unsigned i = 0; i < model.GetNumMaterials(); ++i) {
            const std::array<float, 4> h = Heating(GL(model, i));
            EXPECT_NEAR(h[0], c.expected.x, 1e-5) << c.what << " material " << i;
            EXPECT_NEAR(h[1], c.expected.y, 1e-5) << c.what << " material " << i;
            EXPECT_NEAR(h[2], c.expected.z, 1e-5) << c.what << " material " << i;
            EXPECT_FLOAT_EQ(h[3], float(std::min(temperature, 1.0))) << c.what << " material " << i;
        }
        m_space->KillBody(ship);
        Step(1.0f / 60.0f);
    }
}

// Held fast through the air, the hull heats past what it bears and loses
// mass; the same course out in space costs it nothing.
TEST_F(ShipDrawing, OnlyAHullInTheAirTakesHeatDamage) {
    const FrameId air = AirFrame();
    // Out in space is beyond the reach of the planet's frame.
    const struct {
        const char* what;
        bool inAir;
        double height;
    } cases[] = {{"in the air", true, m_body->GetRadius() + 20000}, {"in space", false, 3e8}};
    for (const auto& c : cases) {
        Ship* ship = Add("courier");
        if (c.inAir)
            ship->SetFrame(air);
        ship->SetPosition(vector3d(0, c.height, 0));
        const float hull = ship->GetHullPercent();
        // The air's push grows by the ship's weight in 1/9.81 s a step: past
        // the 45 g a hull without shield bears after 441 steps.
        for (int i = 0; i < 900; ++i) {
            ship->SetOrient(matrix3x3d::Identity);
            ship->SetVelocity(vector3d(0, 0, -6000));
            ship->SetAngVelocity(vector3d(0.0));
            Step(1.0f / 60.0f);
        }
        if (c.inAir)
            EXPECT_LT(ship->GetHullPercent(), hull) << c.what;
        else
            EXPECT_EQ(ship->GetHullPercent(), hull) << c.what;
        m_space->KillBody(ship);
        Step(1.0f / 60.0f);
    }
}

// The same course out in space: no air, no heat.
TEST_F(ShipDrawing, NoHeatOutOfTheAir) {
    Ship* ship = Add("courier", vector3d(0, 0, -100));
    for (int i = 0; i < 60; ++i) {
        ship->SetVelocity(vector3d(0, 0, -3000));
        Step(1.0f / 60.0f);
    }
    Draw(*ship);
    const SceneGraph::Model& model = *ship->GetModel();
    for (unsigned i = 0; i < model.GetNumMaterials(); ++i) {
        const std::array<float, 4> h = Heating(GL(model, i));
        EXPECT_NEAR(h[2], -1.0f, 1e-5);
        EXPECT_EQ(h[3], 0.0f) << "material " << i;
    }
}

// Each ship drawn counts once in the frame's figures. After an ECM use, 100
// points of its light are drawn at the ship's radius round it, 50 pixels
// across, fading as it recharges: alpha = recharge left / recharge time x 255
// (whole when the recharge time is not above 0).
TEST_F(ShipDrawing, ShipsAreCountedAndTheEcmShinesWhileItRecharges) {
    Sfx::Init(s_renderer);
    Ship* ship = Add("courier", vector3d(0, 0, -100));
    ship->properties.Set("ecm_power_cap", 1.0);
    ship->properties.Set("ecm_recharge_cap", 10.0);
    const float radius = float(ship->GetPhysRadius());
    ASSERT_GT(radius, 0.0f);
    Graphics::Stats& stats = s_renderer->GetStats();
    // The ECM's points of one draw of the ship, and the colour they took.
    const auto ecm = [&](Color4ub& colour) {
        s_renderer->arrays.clear();
        const int32_t ships = stats.GetStatCount(Graphics::Stats::STAT_SHIPS);
        Draw(*ship);
        EXPECT_EQ(stats.GetStatCount(Graphics::Stats::STAT_SHIPS), ships + 1);
        size_t points = 0;
        for (const auto& drawn : s_renderer->arrays) {
            if (drawn.material != Sfx::s_ecmMaterial)
                continue;
            points += drawn.positions.size();
            colour = drawn.diffuse;
            for (size_t i = 0; i < drawn.positions.size(); ++i) {
                EXPECT_NEAR(drawn.positions[i].Length(), radius, radius * 1e-5f);
                EXPECT_EQ(drawn.normals[i], vector3f(0.0f, 0.0f, 50.0f));
            }
        }
        return points;
    };
    Color4ub colour;
    EXPECT_EQ(ecm(colour), 0u) << "no ECM light before a use";
    ASSERT_EQ(ship->UseECM(), Ship::ECM_ACTIVATED);

    const struct {
        float stepped;
        double rechargeTime;
        int alpha;
    } cases[] = {
        {0.0f, 10.0, 255}, // just used: 10 s of 10 left
        {5.0f, 10.0, 127}, // 5 of 10: 127.5, taken whole
        {0.0f, 20.0, 63},  // 5 of 20: 63.75
        {0.0f, -1.0, 255}, // no recharge time: whole
        {0.0f, 0.0, 255},
    };
    for (const auto& c : cases) {
        for (float t = 0; t < c.stepped; t += 0.5f)
            Step(0.5f);
        ship->properties.Set("ecm_recharge_cap", c.rechargeTime);
        EXPECT_EQ(ecm(colour), 100u) << c.stepped << " " << c.rechargeTime;
        EXPECT_EQ(colour, Color4ub(128, 128, 255, uint8_t(c.alpha))) << c.stepped << " " << c.rechargeTime;
    }
    Step(5.0f); // recharged
    EXPECT_EQ(ecm(colour), 0u) << "recharged: no light";

    // A dead ship is neither drawn nor counted.
    m_space->KillBody(ship);
    const int32_t ships = stats.GetStatCount(Graphics::Stats::STAT_SHIPS);
    Draw(*ship);
    EXPECT_EQ(stats.GetStatCount(Graphics::Stats::STAT_SHIPS), ships);
    Sfx::Uninit();
}

} // namespace
