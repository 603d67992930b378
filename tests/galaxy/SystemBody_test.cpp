/*
 * Checks how bodies in a star system are classified, derive their physical values and orbits, load
 * from JSON and outlive their system. The fixture gives each test a fresh system, and Body()
 * builds the tree in it by hand. A test fills in a body's fields first and then calls the method
 * that derives values from them; a field changed later needs another call to
 * SetOrbitFromParameters or SetAtmFromParameters. The colour and JSON tests work on a bare
 * SystemBodyData and need no tree.
 */
#include "GalaxyTestSetup.h"
#include "core/EnumStrings.h"
#include "core/Lang.h"
#include "core/Random.h"
#include "galaxy/StarSystem.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>

namespace {
class SystemBodyTest : public testing::Test {
protected:
    void SetUp() override {
        EnumStrings::Init();
        galaxy = TestGalaxy();
        Lang::MakeCore(Lang::GetResource("core", "en"));
        Random rng;
        system.Reset(new StarSystem::GeneratorAPI(SystemPath(10, 2, 0, 0), galaxy, nullptr, rng));
    }
    // Links both ways: the parent pointer on the child and the child in the parent's list. Without
    // a parent the body becomes the system's root and replaces an earlier one, so tests that need
    // several bodies hang the later ones under the first.
    SystemBody* Body(SystemBodyType::BodyType type, SystemBody* parent = nullptr) {
        SystemBody* b = system->NewBody();
        b->type = type;
        b->parent = parent;
        if (parent)
            parent->children.push_back(b);
        else
            system->rootBody.Reset(b);
        return b;
    }
    // Declared before the system, so it is destroyed after it.
    RefCountedPtr<Galaxy> galaxy;
    RefCountedPtr<StarSystem::GeneratorAPI> system;
};

TEST_F(SystemBodyTest, SuperTypes) {
    // One body serves for every range, as only its type is overwritten.
    SystemBody* b = Body(SystemBody::GRAVPOINT);
    const struct {
        int from, to;
        BodySuperType super;
    } ranges[] = {{0, 0, SUPERTYPE_NONE},        {1, 36, SUPERTYPE_STAR},
                  {37, 37, SUPERTYPE_GAS_GIANT}, {38, 39, SUPERTYPE_ROCKY_PLANET},
                  {40, 41, SUPERTYPE_STARPORT},  {42, 42, SUPERTYPE_NONE},
                  {-1, -1, SUPERTYPE_NONE}};
    // Both ends of a range are included. The -1 row covers the value that loading gives to an
    // unknown type name.
    for (const auto& r : ranges)
        for (int t = r.from; t <= r.to; t++) {
            b->type = SystemBodyType::BodyType(t);
            EXPECT_EQ(b->GetSuperType(), r.super) << t;
        }
}

TEST_F(SystemBodyTest, PhysicalValues) {
    // Reference values worked out separately from the constants
    // (body_physics_model.py beside this file).
    SystemBody* earth = Body(SystemBody::PLANET_TERRESTRIAL);
    earth->radius = fixed::FromInt(1);
    earth->mass = fixed::FromInt(1);
    EXPECT_NEAR(earth->SurfaceGravity(), 9.801595261222761, 1e-9);
    EXPECT_NEAR(earth->CalcEscapeVelocity(), 11181.761738781508, 1e-6);
    EXPECT_NEAR(earth->CalcMeanDensity(), 5496.801148638794, 1e-6);
    earth->aspectRatio = fixed::FromInt(2); // ignored for planets
    EXPECT_DOUBLE_EQ(earth->GetRadius(), 6378135.0);

    // The parent here only keeps earth as the root; the values checked below are the star's own.
    SystemBody* star = Body(SystemBody::STAR_G, earth);
    star->radius = fixed::FromInt(1);
    // A star's radius is divided by its aspect ratio: 6.955e8 / 2 = 3.4775e8 m. A ratio of zero
    // means a round star and must not end in a division by zero.
    star->aspectRatio = fixed::FromInt(2);
    EXPECT_DOUBLE_EQ(star->GetRadius(), 3.4775e8);
    star->aspectRatio = fixed();
    EXPECT_DOUBLE_EQ(star->GetRadius(), 6.955e8);

    // The radius is left unset, so gravity, escape velocity and density would all divide by zero.
    // They have to answer exactly 0 instead.
    SystemBody* dust = Body(SystemBody::PLANET_ASTEROID, earth);
    dust->mass = fixed::FromInt(1);
    EXPECT_EQ(dust->SurfaceGravity(), 0.0);
    EXPECT_EQ(dust->CalcEscapeVelocity(), 0.0);
    EXPECT_EQ(dust->CalcMeanDensity(), 0.0);
}

TEST_F(SystemBodyTest, AtmosphereStaysFinite) {
    SystemBody* earth = Body(SystemBody::PLANET_TERRESTRIAL);
    earth->radius = earth->mass = fixed::FromInt(1);
    earth->averageTemp = 288;
    earth->atmosDensity = fixed(1225, 1000);
    earth->SetAtmFromParameters();
    EXPECT_NEAR(earth->atmosPressure, 0.9993040023894649, 1e-8);
    EXPECT_NEAR(earth->atmosHeight, 25344.236386972767, 1e-3);
    // At altitude 0 the pressure function has to agree with the stored surface pressure, and
    // higher up it must fall.
    EXPECT_NEAR(earth->GetAtmPressure(0.0), earth->atmosPressure, 1e-12);
    EXPECT_LT(earth->GetAtmPressure(10000.0), earth->atmosPressure);

    // 0.0019 atm: no atmosphere height.
    earth->atmosDensity = fixed::FromDouble(1.225 * 0.0019 / 0.9993040023894649);
    earth->SetAtmFromParameters();
    EXPECT_EQ(earth->atmosHeight, 0.0);

    // No radius, no mass or no warmth: finite answers everywhere.
    for (int variant = 0; variant < 3; variant++) {
        // Variant 0 has no radius, variant 1 no mass and variant 2 a temperature of 0. The other
        // two values stay normal, so a failure printed with its variant points at one input.
        SystemBody* odd = Body(SystemBody::PLANET_TERRESTRIAL, earth);
        odd->radius = variant == 0 ? fixed() : fixed::FromInt(1);
        odd->mass = variant == 1 ? fixed() : fixed::FromInt(1);
        odd->averageTemp = variant == 2 ? 0 : 288;
        // A density above zero gives each variant an atmosphere to work out, in spite of the
        // missing value.
        odd->atmosDensity = fixed::FromInt(1);
        odd->SetAtmFromParameters();
        EXPECT_TRUE(std::isfinite(odd->atmosPressure) && std::isfinite(odd->atmosHeight)) << variant;
        EXPECT_TRUE(std::isfinite(odd->GetAtmPressure(1000.0))) << variant;
        EXPECT_TRUE(std::isfinite(odd->GetAtmDensity(1000.0, 1.0))) << variant;
        const AtmosphereParameters p = odd->ComputeAtmosphere();
        EXPECT_TRUE(std::isfinite(p.outerRadius) && std::isfinite(p.invScaleHeight)) << variant;
        EXPECT_TRUE(std::isfinite(p.rayleighCoefficients[0]) && std::isfinite(p.mieCoefficients[2]))
            << variant;
    }
}

// The oxidizing share must be above 0.30 and at most 0.55. Adding 1 to the raw value v makes the
// smallest possible step past a limit, so the cases catch a swap of < and <=.
TEST_F(SystemBodyTest, FuelScoopingEdges) {
    SystemBody* b = Body(SystemBody::PLANET_TERRESTRIAL);
    b->atmosDensity = fixed::FromInt(1);
    const struct {
        fixed oxidizing;
        bool scoop;
    } cases[] = {{fixed(3, 10), false},
                 {fixed(fixed(3, 10).v + 1), true},
                 {fixed(55, 100), true},
                 {fixed(fixed(55, 100).v + 1), false}};
    for (const auto& c : cases) {
        b->atmosOxidizing = c.oxidizing;
        EXPECT_EQ(b->CanScoopFuel(), c.scoop) << c.oxidizing.v;
    }
    // The share is still the last case's, just above 0.55, which was refused for the terrestrial
    // planet. The gas giant type alone makes the answer true.
    b->type = SystemBody::PLANET_GAS_GIANT;
    EXPECT_TRUE(b->CanScoopFuel());
}

TEST_F(SystemBodyTest, StarColours) {
    // From star_colour_model.py, over the published colour-matching table.
    const struct {
        int temp;
        Color4ub colour;
    } cases[] = {{0, {0, 0, 0, 255}},          {2000, {255, 65, 2, 255}},     {3500, {255, 145, 66, 255}},
                 {5800, {255, 226, 214, 255}}, {10000, {144, 171, 255, 255}}, {30000, {73, 111, 255, 255}}};
    // One object is reused, so CalcStarColor must set the whole colour anew from averageTemp,
    // including opaque black at 0.
    SystemBodyData d;
    for (const auto& c : cases) {
        d.averageTemp = c.temp;
        d.CalcStarColor();
        EXPECT_EQ(d.starColor, c.colour) << c.temp;
    }
}

TEST_F(SystemBodyTest, JsonRoundTripAndDefaults) {
    SystemBodyData a;
    a.name = "Ringworld";
    a.type = SystemBodyType::PLANET_GAS_GIANT;
    // Above 2147483647, so the seed survives only if it is saved and read as unsigned.
    a.seed = 4000000000u;
    // A raw fixed-point value, compared exactly below: a rounding on the way through JSON would
    // show.
    a.radius = fixed(123456789);
    a.mass = fixed::FromInt(300);
    a.averageTemp = 150;
    a.DecideRings(true);
    a.heightMapFilename = "heightmaps/ring.hmap";
    a.heightMapFractal = 1;
    nlohmann::json j = nlohmann::json::object();
    a.SaveToJson(j);
    SystemBodyData b;
    b.LoadFromJson(j);
    EXPECT_EQ(b.name, a.name);
    EXPECT_EQ(b.type, a.type);
    EXPECT_EQ(b.seed, a.seed);
    EXPECT_EQ(b.radius, a.radius);
    EXPECT_EQ(b.mass, a.mass);
    EXPECT_EQ(b.ringsMinRadius, a.ringsMinRadius);
    EXPECT_EQ(b.ringsMaxRadius, a.ringsMaxRadius);
    EXPECT_EQ(b.ringsBaseColor, a.ringsBaseColor);
    EXPECT_EQ(b.heightMapFilename, a.heightMapFilename);
    // The colour is worked out on a only now, after the save, so b must have reached the same
    // colour for 150 degrees by loading.
    a.CalcStarColor();
    EXPECT_EQ(b.starColor, a.starColor);

    // A missing aspect ratio loads as 1, a height map path that climbs with ".." is dropped, and a
    // fractal number of -3 ends up as 1.
    SystemBodyData c;
    c.LoadFromJson(nlohmann::json::parse(
        R"({"type": "STAR_G", "radius": 1, "heightMapFilename": "../../etc/passwd", "heightMapFractal": -3})"));
    EXPECT_EQ(c.aspectRatio, fixed::FromInt(1));
    EXPECT_TRUE(c.heightMapFilename.empty());
    EXPECT_EQ(c.heightMapFractal, 1u);
    // An unknown type name does not throw but gives -1, and an absolute height map path is dropped
    // too. A value of the wrong JSON type, such as text for a temperature, does throw.
    SystemBodyData unknown;
    unknown.LoadFromJson(nlohmann::json::parse(R"({"type": "STAR_Q", "heightMapFilename": "/abs"})"));
    EXPECT_EQ(int(unknown.type), -1);
    EXPECT_TRUE(unknown.heightMapFilename.empty());
    EXPECT_THROW(unknown.LoadFromJson(nlohmann::json::parse(R"({"averageTemp": "hot"})")),
                 nlohmann::json::exception);
}

TEST_F(SystemBodyTest, OrbitFromParameters) {
    SystemBody* sun = Body(SystemBody::STAR_G);
    sun->mass = fixed::FromInt(1);
    // A root has nothing to circle, so its orbit is static and its distances are zero.
    sun->SetOrbitFromParameters();
    EXPECT_TRUE(sun->GetOrbit().IsStatic());
    EXPECT_EQ(sun->orbMax.v, 0);

    SystemBody* planet = Body(SystemBody::PLANET_TERRESTRIAL, sun);
    planet->semiMajorAxis = fixed::FromInt(1);
    planet->eccentricity = fixed(1, 4);
    planet->SetOrbitFromParameters();
    // Nearest and farthest distance are a(1-e) and a(1+e): with a = 1 and e = 1/4 that is 3/4 and
    // 5/4.
    EXPECT_EQ(planet->orbMin, fixed(3, 4));
    EXPECT_EQ(planet->orbMax, fixed(5, 4));
    // With no tilt the orbit lies in the xz plane: X(-pi/2) takes own-frame
    // y to +z. Periapsis (-a(1-e), 0, 0) at time 0.
    const double a = 1.49598e11;
    const vector3d start = planet->GetOrbit().PositionAtTime(0.0);
    EXPECT_NEAR(start.x, -0.75 * a, 1.0);
    EXPECT_NEAR(start.y, 0.0, 1.0);
    const vector3d later = planet->GetOrbit().PositionAtTime(planet->GetOrbit().Period() / 4);
    EXPECT_NEAR(later.y, 0.0, 1.0);
    // A quarter period after periapsis the planet is at about z = 0.94 a. The loose limit is there
    // to check the direction of travel, not the exact place.
    EXPECT_GT(later.z, 0.1 * a);
}

TEST_F(SystemBodyTest, NearestJumpable) {
    SystemBody* pair = Body(SystemBody::GRAVPOINT);
    SystemBody* stars[2];
    for (int i = 0; i < 2; i++) {
        stars[i] = Body(SystemBody::STAR_G, pair);
        stars[i]->mass = fixed::FromInt(1);
    }
    pair->mass = fixed::FromInt(2);
    // Star 0 at (-1 AU, 0, 0), star 1 turned half a circle to (+1 AU, 0, 0),
    // the planet at (-3 AU, 0, 0): all at time 0, with the orbits upright.
    const fixed upright = fixed::FromDouble(3.141592653589793 / 2);
    for (int i = 0; i < 2; i++) {
        stars[i]->semiMajorAxis = fixed::FromInt(1);
        stars[i]->inclination = upright;
        // Read with 32 fractional bits this raw value is about 3.14159265, half a turn in radians.
        stars[i]->orbitalOffset = i ? fixed(0x3243F6A86) : fixed();
        stars[i]->SetOrbitFromParameters();
    }
    SystemBody* planet = Body(SystemBody::PLANET_TERRESTRIAL, pair);
    planet->semiMajorAxis = fixed::FromInt(3);
    planet->inclination = upright;
    planet->SetOrbitFromParameters();
    EXPECT_NEAR(planet->GetOrbit().PositionAtTime(0).x, -3 * 1.49598e11, 1e3);
    // Star 0 is 2 AU away and star 1 is 4 AU away. After the half turn the planet is at +3 AU and
    // the distances swap.
    EXPECT_EQ(planet->GetNearestJumpable(0.0), stars[0]);
    planet->orbitalOffset = fixed(0x3243F6A86);
    planet->SetOrbitFromParameters();
    EXPECT_EQ(planet->GetNearestJumpable(0.0), stars[1]);
    SystemBody* moon = Body(SystemBody::PLANET_ASTEROID, stars[0]);
    SystemBody* moonOfMoon = Body(SystemBody::PLANET_ASTEROID, moon);
    // The search has to climb past the moon, which is no star, up to the star above it.
    EXPECT_EQ(moonOfMoon->GetNearestJumpable(0.0), stars[0]);
}

TEST_F(SystemBodyTest, BodiesOutlivingTheirSystemAreUnlinked) {
    SystemBody* root = Body(SystemBody::STAR_G);
    SystemBody* planet = Body(SystemBody::PLANET_TERRESTRIAL, root);
    // This reference keeps the planet alive through the Reset below. The test holds none on root,
    // so that pointer must not be used afterwards.
    RefCountedPtr<SystemBody> held(planet);
    system.Reset();
    EXPECT_EQ(held->parent, nullptr);
    EXPECT_EQ(held->GetStarSystem(), nullptr);
    EXPECT_TRUE(held->children.empty());
}
} // namespace
