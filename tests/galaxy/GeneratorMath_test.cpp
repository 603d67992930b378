/*
 * Pins the arithmetic and small placement and naming rules of system generation to exact raw 32.32
 * results, so that a change in rounding or in the random draws shows up as a failure. Tests that
 * need a system make an empty GeneratorAPI on the shared test galaxy, add bodies by hand and call
 * a single static generator function on them. The body name source is process-wide, so the test
 * that replaces it also puts it back.
 */
#include "GalaxyTestSetup.h"
#include "core/Random.h"
#include "galaxy/BodyNameGenerator.h"
#include "galaxy/StarSystem.h"
#include "galaxy/StarSystemGenerators.h"

#include <gtest/gtest.h>

namespace {
// 1.0 as a raw 32.32 value: ONE / 2 is 0.5 and 40 * ONE is 40.0.
constexpr int64_t ONE = int64_t(1) << 32;

// Expected values from a separate script with its own lookup3, PCG32 and
// 32.32 arithmetic: star_system_model.py beside this file.
TEST(GeneratorMath, SignedFractionAndRoot) {
    Random rng(1u);
    EXPECT_EQ(GeneratorMath::SFixed(rng).v, -1685560680);
    // Roots are truncated, not rounded: the root of 2 times 2^32 is 6074000999.95 and is kept as
    // 6074000999. A negative input gives 0.
    const struct {
        int64_t in, out;
    } roots[] = {{4 * ONE, 2 * ONE}, {2 * ONE, 6074000999}, {ONE / 2, 3037000499}, {0, 0}, {-ONE, 0}};
    for (const auto& r : roots)
        EXPECT_EQ(GeneratorMath::Sqrt(fixed(r.in)).v, r.out) << r.in;
}

TEST(GeneratorMath, EquilibriumTemperatureOfALoneStar) {
    RefCountedPtr<Galaxy> galaxy = TestGalaxy();
    Random rng;
    RefCountedPtr<StarSystem::GeneratorAPI> system(
        new StarSystem::GeneratorAPI(SystemPath(10, 2, 0, 0), galaxy, nullptr, rng));
    SystemBody* star = system->NewBody();
    star->type = SystemBody::STAR_G;
    system->rootBody.Reset(star);
    system->stars.push_back(star);
    // The fractions are raw too: 0x80000000 is 0.5, 0x55555555 one third and 0xD5555555 five
    // sixths. Doubling the distance in the second row lowers the temperature by about the root of
    // two, from 277 to 197 kelvin.
    const struct {
        int64_t radius;
        int32_t temp;
        int64_t distance, albedo, greenhouse;
        int32_t kelvin;
    } cases[] = {
        {ONE, 5778, ONE, 0, 0, 277},
        {ONE, 5778, 2 * ONE, 0, 0, 197},
        {ONE / 2, 3000, ONE / 10, 0x80000000, 0x55555555, 300},
        {3 * ONE, 10000, 40 * ONE, 0xD5555555, 0, 83},
    };
    for (const auto& c : cases) {
        star->radius = fixed(c.radius);
        star->averageTemp = c.temp;
        EXPECT_EQ(StarSystemLegacyGeneratorBase::EquilibriumTemperature(system.Get(), star, fixed(c.distance),
                                                                        fixed(c.albedo), fixed(c.greenhouse)),
                  c.kelvin);
    }
}

TEST(GeneratorMath, PairSearchEndsWhenNoScaleCanReach) {
    RefCountedPtr<Galaxy> galaxy = TestGalaxy();
    Random rng(7u);
    RefCountedPtr<StarSystem::GeneratorAPI> system(
        new StarSystem::GeneratorAPI(SystemPath(10, 2, 0, 0), galaxy, nullptr, rng));
    SystemBody* a = system->NewBody();
    SystemBody* b = system->NewBody();
    a->type = b->type = SystemBody::STAR_M;
    a->mass = b->mass = fixed::FromInt(1);
    // No doubling of the scale ever reaches this periapsis.
    StarSystemRandomGenerator::PairOrbit(a, b, fixed(INT64_MAX), rng);
    // The pair shares one eccentricity and stands half a turn apart: 0x3243F6A86 is pi in 32.32,
    // two of the smallest units short.
    EXPECT_EQ(a->eccentricity, b->eccentricity);
    EXPECT_EQ(a->orbitalPhase.v, 0);
    EXPECT_EQ(b->orbitalPhase.v, 0x3243F6A86);
}

TEST(GeneratorMath, RepeatingGeneratorStillGivesUniqueNames) {
    RefCountedPtr<Galaxy> galaxy = TestGalaxy();
    Random rng;
    RefCountedPtr<StarSystem::GeneratorAPI> system(
        new StarSystem::GeneratorAPI(SystemPath(10, 2, 0, 0), galaxy, nullptr, rng));
    int calls = 0;
    BodyNameGenerator::SetGenerator([&calls](const SystemBody&, Random&) {
        calls++;
        return std::string("Same");
    });
    std::vector<std::string> names;
    for (int i = 0; i < 3; i++) {
        SystemBody* port = system->NewBody();
        port->type = SystemBody::STARPORT_SURFACE;
        // The name is chosen before the port joins the station list, since it must differ from the
        // names of the stations already there.
        port->name = PopulateStarSystemGenerator::UniqueStationName(port, system.Get(), rng);
        system->AddSpaceStation(port);
        names.push_back(port->name);
    }
    // The lambda holds a reference to the local counter, so it must not stay installed after this
    // test.
    BodyNameGenerator::SetGenerator(nullptr);
    EXPECT_EQ(names, (std::vector<std::string>{"Same", "Same 2", "Same 3"}));
    // The first port takes the first name offered. The second and third each ask 100 times, get
    // only repeats and then fall back to a number.
    EXPECT_EQ(calls, 1 + 100 + 100);
}
} // namespace

namespace {
// Latitude and longitude from the port's own seed, redrawn once when the
// latitude lies too close to one already used (values from the script).
TEST(GeneratorMath, SurfacePortPlacement) {
    RefCountedPtr<Galaxy> galaxy = TestGalaxy();
    Random rng;
    RefCountedPtr<StarSystem::GeneratorAPI> system(
        new StarSystem::GeneratorAPI(SystemPath(10, 2, 0, 0), galaxy, nullptr, rng));
    SystemBody* world = system->NewBody();
    world->type = SystemBody::PLANET_TERRESTRIAL;
    system->rootBody.Reset(world);
    // Seed 7 first draws a latitude of about 0.056, which keys as 0. With 0 already in the list it
    // draws again and gets about -0.977; that keys as 0 as well but is kept, because there is only
    // one redraw.
    const struct {
        uint32_t seed;
        std::vector<int64_t> keys;
        int64_t latitude, longitude;
    } cases[] = {
        {12345, {}, -277542876, 20048134776},
        {7, {}, 240110779, 19214838860},
        {7, {0}, -4195359577, 9694001880},
    };
    for (const auto& c : cases) {
        SystemBody* port = system->NewBody();
        port->type = SystemBody::STARPORT_SURFACE;
        port->parent = world;
        port->seed = c.seed;
        // The call appends the new key, so it works on a copy and the row keeps its size for the
        // check below.
        std::vector<int64_t> keys = c.keys;
        PopulateStarSystemGenerator::PlaceOnSurface(port, keys);
        EXPECT_EQ(port->inclination.v, c.latitude) << c.seed;
        EXPECT_EQ(port->orbitalOffset.v, c.longitude) << c.seed;
        EXPECT_EQ(keys.size(), c.keys.size() + 1);
        EXPECT_EQ(keys.back(), 0); // every latitude inside (-1, 1) keys as 0
    }
}
} // namespace
