#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "../support/SavedSpace.h"
#include "ShotFixture.h"
#include "core/Random.h"
#include "core/SavedGameCorruptException.h"
#include "world/Beam.h"
#include "world/CargoBody.h"
#include "world/Projectile.h"
#include "world/ShotShared.h"

namespace {

ProjectileData Gun(float lifespan, float damage) {
    ProjectileData d;
    d.lifespan = lifespan;
    d.damage = damage;
    d.length = 12;
    d.width = 4;
    d.speed = 100;
    d.color = Color4ub(255, 40, 40, 255);
    return d;
}

} // namespace

// A bolt deals baseDam at birth, baseDam x sqrt(0.5) at half its life and
// nothing at its end; it survives a step that leaves its age equal to its
// life span and dies in the next. A life span of 0 deals the full damage.
TEST_F(ShotTest, DamageFallsWithAge) {
    struct Case {
        float lifespan, age, damage;
    };
    const Case cases[] = {
        {2, 0, 100},
        {2, 1, 100 * std::sqrt(0.5f)},
        {2, 2, 0},
        {0, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lifespan << " / " << c.age);
        auto* shooter = Place(new Target, 0);
        auto* target = Place(new Target, 250, 0.1, 0.2);
        auto* bolt = new Projectile(shooter, Gun(c.lifespan, 100), shooter->GetPosition() + vector3d(2, 0, 0),
                                    vector3d(0.0), vector3d(100, 0, 0));
        space->AddBody(bolt);
        bolt->TimeStepUpdate(StepContext{.length = c.age, .space = space.get()});
        space->UpdateBodies();
        ASSERT_TRUE(Contains(bolt));
        EXPECT_EQ(bolt->GetDamage(), c.damage);
        RebuildTrees();
        bolt->StaticUpdate(StepContext{
            .length = 3.0f, .space = space.get()}); // a 300 m ray: reaches the target from every age here
        EXPECT_EQ(target->hits, 1);
        EXPECT_EQ(target->lastDamage, c.damage);
        EXPECT_EQ(target->lastAttacker, shooter);
        space->UpdateBodies();
        EXPECT_FALSE(Contains(bolt)); // a hit ends it
        space->KillBody(shooter);
        space->KillBody(target);
        space->UpdateBodies();
    }
    auto* shooter = Place(new Target, -50);
    auto* bolt =
        new Projectile(shooter, Gun(2, 100), shooter->GetPosition(), vector3d(0.0), vector3d(1, 0, 0));
    space->AddBody(bolt);
    bolt->TimeStepUpdate(StepContext{.length = 2.0f, .space = space.get()});
    space->UpdateBodies();
    EXPECT_TRUE(Contains(bolt));
    bolt->TimeStepUpdate(StepContext{.length = 1e-3f, .space = space.get()});
    space->UpdateBodies();
    EXPECT_FALSE(Contains(bolt));
}

// Fired from inside its own ship, a bolt flies out through it; the next
// body on its path takes the hit. Once the ship is gone, the bolt flies on
// with no parent and hits with a null attacker.
TEST_F(ShotTest, BoltLeavesItsParent) {
    auto* ship = Place(new Target, 0);
    auto* other = Place(new Target, 30, 0.1, 0.2);
    ProjectileData gun = Gun(5, 10);
    Projectile::Add(space.get(), ship, gun, ship->GetPosition(), vector3d(0.0), vector3d(600, 0, 0));
    Projectile* first = static_cast<Projectile*>(space->GetBodies().back());
    Projectile::Add(space.get(), ship, gun, ship->GetPosition(), vector3d(0.0), vector3d(0, 600, 0));
    Projectile* second = static_cast<Projectile*>(space->GetBodies().back());
    ASSERT_EQ(first->GetParent(), ship);
    EXPECT_EQ(first->GetFrame(), ship->GetFrame());
    EXPECT_TRUE(first->GetFlags() & Body::FLAG_DRAW_LAST);
    EXPECT_FLOAT_EQ(float(first->GetPhysRadius()), std::sqrt(12.0f * 12 + 4 * 4));

    space->TimeStep(StepContext::AtRate(1)); // 10 m: still inside the ship's box
    space->FinishStep();
    EXPECT_EQ(ship->hits, 0);
    EXPECT_EQ(other->hits, 0);
    space->TimeStep(StepContext::AtRate(1));
    space->FinishStep();
    space->TimeStep(StepContext::AtRate(1));
    space->FinishStep();
    space->TimeStep(StepContext::AtRate(1)); // 30..40 m: the crate ahead
    space->FinishStep();
    EXPECT_EQ(ship->hits, 0);
    EXPECT_EQ(other->hits, 1);
    EXPECT_FALSE(Contains(first));

    space->KillBody(ship);
    space->UpdateBodies();
    EXPECT_EQ(second->GetParent(), nullptr);
    for (int i = 0; i < 60; i++) {
        space->TimeStep(StepContext::AtRate(1));
        space->FinishStep();
    }
    EXPECT_TRUE(Contains(second)); // flies on until its life ends
}

// A beam damages the first body on its ray once, with full damage, stays
// until its age passes 0.1 s (the seventh 1/60 s step) and ignores its parent.
TEST_F(ShotTest, BeamHitsOnce) {
    auto* ship = Place(new Target, 0);
    auto* target = Place(new Target, 60, 0.1, 0.2);
    ProjectileData gun = Gun(1, 25);
    gun.length = 100;
    gun.beam = true;
    Beam::Add(space.get(), ship, gun, ship->GetPosition(), vector3d(0.0), vector3d(1, 0, 0));
    auto* beam = static_cast<Beam*>(space->GetBodies().back());
    EXPECT_EQ(beam->GetType(), OBJECT_PROJECTILE);
    EXPECT_EQ(beam->GetPhysRadius(), 100);
    RebuildTrees();
    for (int step = 1; step <= 7; step++) {
        ASSERT_TRUE(Contains(beam)) << step;
        space->TimeStep(StepContext::AtRate(1));
        space->FinishStep();
        EXPECT_EQ(target->hits, 1) << step;
        EXPECT_EQ(ship->hits, 0);
        if (step < 7) {
            EXPECT_FALSE(beam->IsActive());
        }
    }
    EXPECT_EQ(target->lastDamage, 25.0f);
    EXPECT_FALSE(Contains(beam));
}

// The container's velocity from its three draws, against the independent
// model in mining_model.py (its output pasted here).
TEST_F(ShotTest, MiningContainerVelocity) {
    struct Case {
        vector3d pos;
        uint32_t draws[3];
        vector3d velocity;
    };
    const Case cases[] = {
        {{0.0, 0.0, 1000.0}, {0u, 0u, 0u}, {-47.942553860420304, 0, 87.758256189037269}},
        {{3.0, 4.0, 0.0},
         {2147483648u, 2147483648u, 4294967295u},
         {119.99999998603016, 159.99999998137355, 0}},
        {{-200.0, 50.0, 125.0},
         {1000000000u, 3000000000u, 123456789u},
         {-75.612117711534808, 18.414640263945518, 66.180424014177234}},
        {{10000000.0, -2500000.0, 4000000.0},
         {4294967295u, 1u, 2863311530u},
         {150.7385438516088, -4.1642163618550816, 70.981183908556829}},
    };
    for (const Case& c : cases) {
        const double k = 1.0 / 4294967296.0;
        const vector3d v = MiningContainerVelocity(c.pos, c.draws[0] * k, c.draws[1] * k, c.draws[2] * k);
        EXPECT_NEAR(v.x, c.velocity.x, 1e-9);
        EXPECT_NEAR(v.y, c.velocity.y, 1e-9);
        EXPECT_NEAR(v.z, c.velocity.z, 1e-9);
    }

    // Spawning takes the cargo from the game's MiningCargo and the next three draws.
    MineOre();
    Cv::rng.seed(2024);
    Random copy = Cv::rng;
    const vector3d at(20, 3, 4);
    SpawnMiningContainer(*space, frame, nullptr, at);
    auto* cargo = dynamic_cast<CargoBody*>(space->GetBodies().back());
    ASSERT_NE(cargo, nullptr);
    const double r1 = copy.NextUnit(), r2 = copy.NextUnit(), r3 = copy.NextUnit();
    EXPECT_EQ(cargo->GetVelocity(), MiningContainerVelocity(at, r1, r2, r3));
    EXPECT_EQ(cargo->GetPosition(), at);
    EXPECT_EQ(cargo->GetLabel(), "Ore");
    EXPECT_EQ(cargo->GetSelfDestructTimer(), 86400.0f);
    EXPECT_EQ(cargo->GetQuantity(), 1);
    EXPECT_EQ(Cv::rng.Int32(), copy.Int32());
}

// A mining bolt below a rock's surface leaves its container 5 m above the
// surface straight over the bolt, whether the bolt flies in the rock's own
// frame, which turns with it, or in the still frame round it (as the bolts
// of a ship in orbit do), a quarter turn of the rock apart here.
TEST_F(ShotTest, MiningContainerRisesOverTheBolt) {
    space.reset();
    worldGame.makePlanet = TestPlanet::Sized;
    space = std::make_unique<Space>(nullptr, TestGalaxy(), SystemPath(0, 0, 0, 0), 0.0);
    Body* rock = nullptr;
    for (Body* b : space->GetBodies())
        if (!rock && b->IsType(OBJECT_PLANET) && Shot::Asteroid(b))
            rock = b;
    ASSERT_NE(rock, nullptr);
    const FrameId turning = rock->GetFrame();
    const FrameId still = Frame::GetFrame(turning)->GetParent();
    Frame::UpdateOrbitRails(0.5 * M_PI / Frame::GetFrame(turning)->GetAngSpeed(), 1.0 / 60);
    const vector3d dir = vector3d(1, 0.3, 0.5).Normalized();
    ASSERT_GT((Frame::GetFrame(still)->GetOrientRelTo(turning) * dir - dir).Length(), 1.0);
    MineOre();
    ProjectileData gun = Gun(5, 10);
    gun.mining = true;
    for (const FrameId boltFrame : {turning, still}) {
        SCOPED_TRACE(boltFrame == turning ? "turning frame" : "still frame");
        auto* shooter = new Target;
        shooter->SetFrame(boltFrame);
        space->AddBody(shooter);
        auto* bolt =
            new Projectile(shooter, gun, dir * (0.5 * rock->GetPhysRadius()), vector3d(0.0), vector3d(0.0));
        space->AddBody(bolt);
        bolt->StaticUpdate(StepContext{.length = 1.0f / 60, .space = space.get()});
        auto* cargo = dynamic_cast<CargoBody*>(space->GetBodies().back());
        ASSERT_NE(cargo, nullptr);
        EXPECT_EQ(cargo->GetFrame(), turning);
        EXPECT_NEAR((cargo->GetPositionRelTo(boltFrame).Normalized() - dir).Length(), 0, 1e-9);
        const vector3d at = cargo->GetPosition();
        EXPECT_NEAR(at.Length(), static_cast<TerrainBody*>(rock)->GetTerrainHeight(at.Normalized()) + 5,
                    1e-6);
        space->KillBody(cargo);
        space->KillBody(shooter);
        space->UpdateBodies();
        EXPECT_FALSE(Contains(bolt));
    }
}

// Bolts and beams come back from a save with their parents, and with what
// named the parent when they were fired (its label, its ship type) where
// the parent is gone; a beam's record (no "life_span") restores a beam.
TEST_F(ShotTest, SaveLoadSave) {
    auto* ship = Place(new Target, 0);
    ship->SetLabel("KX-1234");
    ship->properties.Set("shipId", std::string("courier"));
    auto* target = Place(new Target, 1000);
    ProjectileData gun = Gun(3, 7);
    gun.mining = true;
    Projectile::Add(space.get(), ship, gun, ship->GetPosition(), vector3d(1, 2, 3), vector3d(600, 0, 0));
    gun.beam = true;
    Beam::Add(space.get(), target, gun, target->GetPosition(), vector3d(0.0), vector3d(0, 1, 0));
    Projectile::Add(space.get(), ship, gun, ship->GetPosition(), vector3d(0.0), vector3d(0, 0, 600));
    space->KillBody(ship); // the second bolt's parent is gone
    space->UpdateBodies();
    space->TimeStep(StepContext::AtRate(1));
    space->FinishStep();
    auto [first, second] = RoundTrip();
    EXPECT_EQ(first, second);
    int bolts = 0, beams = 0;
    for (Body* b : space->GetBodies()) {
        if (auto* p = dynamic_cast<Projectile*>(b)) {
            bolts++;
            EXPECT_EQ(p->GetParent(), nullptr);
            EXPECT_EQ(p->GetFiredByLabel(), "KX-1234");
            EXPECT_EQ(p->GetFiredByShipId(), "courier");
            EXPECT_FLOAT_EQ(p->GetAge(), 1.0f / 60);
        } else if (auto* beam = dynamic_cast<Beam*>(b)) {
            beams++;
            ASSERT_NE(beam->GetParent(), nullptr);
            EXPECT_EQ(beam->GetParent()->GetPosition(), vector3d(1000, 0, 0));
        }
    }
    EXPECT_EQ(bolts, 2);
    EXPECT_EQ(beams, 1);
}

// Each corrupt bolt or beam fails the load as a corrupt save and leaves no
// frame behind.
TEST_F(ShotTest, CorruptRecordsFailTheLoad) {
    auto* ship = Place(new Target, 0);
    ProjectileData gun = Gun(3, 7);
    Projectile::Add(space.get(), ship, gun, ship->GetPosition(), vector3d(0.0), vector3d(600, 0, 0));
    gun.beam = true;
    Beam::Add(space.get(), ship, gun, ship->GetPosition(), vector3d(0.0), vector3d(0, 1, 0));
    nlohmann::json valid = SavedSpace(*space);
    space.reset();
    const size_t n = valid["space"]["bodies"].size();
    nlohmann::json& boltEntry = valid["space"]["bodies"][n - 2];
    ASSERT_TRUE(boltEntry["projectile"].contains("life_span"));
    ASSERT_FALSE(valid["space"]["bodies"][n - 1]["projectile"].contains("life_span"));
    using Edit = std::function<void(nlohmann::json&)>;
    const std::vector<std::tuple<const char*, size_t, Edit>> cases = {
        {"bolt age a string", n - 2, [](nlohmann::json& p) { p["age"] = "old"; }},
        {"bolt without damage", n - 2, [](nlohmann::json& p) { p.erase("base_dam"); }},
        {"bolt mining a number", n - 2, [](nlohmann::json& p) { p["mining"] = 1; }},
        {"bolt colour short", n - 2,
         [](nlohmann::json& p) {
             p["color"] = {1, 2};
         }},
        {"bolt parent a string", n - 2, [](nlohmann::json& p) { p["index_for_body"] = "ship"; }},
        {"bolt firer's label a number", n - 2, [](nlohmann::json& p) { p["fired_by"] = 7; }},
        {"bolt firer's ship type an array", n - 2,
         [](nlohmann::json& p) { p["fired_by_ship_id"] = nlohmann::json::array(); }},
        {"beam without length", n - 1, [](nlohmann::json& p) { p.erase("length"); }},
        {"beam damage an object", n - 1, [](nlohmann::json& p) { p["base_dam"] = nlohmann::json::object(); }},
        {"not an object", n - 1, [](nlohmann::json& p) { p = 3; }},
    };
    for (const auto& [name, index, edit] : cases) {
        SCOPED_TRACE(name);
        nlohmann::json doc = valid;
        edit(doc["space"]["bodies"][index]["projectile"]);
        EXPECT_THROW(Space(nullptr, TestGalaxy(), doc, 0.0), SavedGameCorruptException);
        EXPECT_EQ(Frame::GetFrameCount(), 0u);
    }
    Space(nullptr, TestGalaxy(), valid, 0.0);
}

// A bolt saved before shots kept their firer's name loads with none.
TEST_F(ShotTest, BoltSavedWithoutItsFirersNameLoads) {
    auto* ship = Place(new Target, 0);
    ship->SetLabel("KX-1234");
    Projectile::Add(space.get(), ship, Gun(3, 7), ship->GetPosition(), vector3d(0.0), vector3d(600, 0, 0));
    nlohmann::json saved = SavedSpace(*space);
    space.reset();
    nlohmann::json& bolt = saved["space"]["bodies"].back()["projectile"];
    ASSERT_EQ(bolt["fired_by"], "KX-1234");
    bolt.erase("fired_by");
    space = std::make_unique<Space>(nullptr, TestGalaxy(), saved, 0.0);
    const auto* loaded = dynamic_cast<const Projectile*>(space->GetBodies().back());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetFiredByLabel(), "");
    EXPECT_EQ(loaded->GetFiredByShipId(), "");
}
