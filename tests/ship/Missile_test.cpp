// Missiles in a real Space: launch, fuze, blast, ECM, loss of the owner, and
// their save.

#include "../support/SavedSpace.h"
#include "ShipInSpaceTest.h"

#include <cmath>

#include "collision/CollisionContact.h"
#include "core/Lang.h"
#include "core/SavedGameCorruptException.h"
#include "ship/AICmdKamikaze.h"
#include "ship/Missile.h"

namespace {

// A round body that records the damage it takes.
class Target : public Body {
public:
    // The blast measures distance from a body's surface, so this radius sets both how much of the
    // sphere the body covers and how near it counts as being.
    explicit Target(double radius) { SetPhysRadius(radius); }
    // Damage is only noted, never applied, so a full blast leaves the body in place for the checks
    // that follow.
    bool OnDamage(Body* attacker, float damage, const CollisionContact&) override {
        hits.emplace_back(attacker, damage);
        return true;
    }
    void Render(Graphics::Renderer*, const Camera*, const vector3d&, const matrix4x4d&) override {}
    std::vector<std::pair<Body*, float>> hits;
};

// The owner waits 100 km out on +z, far from the missiles the tests place, so a blast near the
// origin does not reach it. Tests change def before launching, since each missile is built from
// it.
class Missiles : public ShipInSpace {
protected:
    void SetUp() override {
        ShipInSpace::SetUp();
        Record("onShipHit");
        owner = Add("courier", vector3d(0, 0, 100000));
        def.shipType = "missile_guided";
    }
    // Builds the missile directly instead of through SpawnMissile, so it starts exactly at pos
    // with no launch offset. The space deletes it when it dies, so the returned pointer must not
    // be used after that step.
    Missile* Launch(const vector3d& pos) {
        auto* missile = new Missile(owner, def);
        missile->SetFrame(m_space->GetRootFrame());
        missile->SetPosition(pos);
        m_space->AddBody(missile);
        return missile;
    }
    // Becomes true when the body is deleted (the end of the step it died in).
    std::shared_ptr<bool> Gone(Body* body) {
        // The lambda holds its own share of the flag, so a test can read the flag after the body
        // and its signal are gone, when asking the body itself would be a use after free.
        auto gone = std::make_shared<bool>(false);
        body->onDelete.connect([gone] { *gone = true; });
        return gone;
    }
    template <typename T>
    T* Place(T* body, const vector3d& pos) {
        body->SetFrame(m_space->GetRootFrame());
        body->SetPosition(pos);
        m_space->AddBody(body);
        return body;
    }

    Ship* owner = nullptr;
    MissileDef def;
};

TEST_F(Missiles, TheFuzeWorksOnlyWhenArmed) {
    Ship* ship = Add("courier");
    Missile* missile = Launch(vector3d(0, 0, -5));
    auto gone = Gone(missile);
    EXPECT_EQ(missile->GetLabel(), std::string(Lang::MISSILE));
    EXPECT_EQ(missile->GetMass(), 1000);
    Step(1.0f / 60);
    Step(1.0f / 60);
    EXPECT_FALSE(*gone);
    missile->Arm();
    EXPECT_EQ(std::get<bool>(missile->properties.GetEntry(StringName("isArmed").hash()).value), true);
    Step(1.0f / 60);
    EXPECT_TRUE(*gone);
    EXPECT_EQ(Seen(1).rfind("onShipHit ", 0), 0u) << Seen(1);
    EXPECT_LT(ship->GetHullMassLeft(), 20);

    // 40 m away, inside the 50 m fuze: only a body coming at it sets it off.
    Ship* other = Add("courier", vector3d(5000, 0, 0));
    Missile* second = Launch(vector3d(5000, 0, -40));
    auto secondGone = Gone(second);
    // In both steps below the gap stays near 40 m and is closing, at 0.5 m/s in the first and 1.5
    // m/s in the second. What changes is the other ship's direction against the missile's, so
    // closing alone is not enough.
    second->SetVelocity(vector3d(0, 0, 1));
    second->Arm();
    other->SetVelocity(vector3d(0, 0, 0.5)); // the same way: no
    Step(1.0f / 60);
    EXPECT_FALSE(*secondGone);
    other->SetVelocity(vector3d(0, 0, -0.5)); // against it: yes
    Step(1.0f / 60);
    EXPECT_TRUE(*secondGone);
}

TEST_F(Missiles, TheBlastSharesDamageByTheCoveredPartOfTheSphere) {
    def.warheadSize = 100;
    def.chargeEffectiveness = 4;
    // Each body's share is pi g^2 / (4 pi l^2), l the distance from its
    // surface; damage = 100 * min(1, share) * 4.184 * 16.18033 (67.697 per
    // unit of warhead share).
    const double full = 100 * 4.184 * 16.18033;
    // Worked cases: radius 10 at 60 leaves l = 50, a share of 100 / 10000 = 0.01, or 0.04 for the
    // target, about 271 damage. At 20, l = 10 gives 0.25, and times four just reaches the cap.
    // Radius 1 at 101 gives about 0.17, under the minimum of 5. Radius 1000 at 2500 would give
    // about 752, so only the range limit can explain its zero.
    struct Case {
        const char* what;
        double radius, distance;
        bool target;
        double damage; // 0: untouched
    } cases[] = {
        {"a tenth of a full share", 10, 60, false, full * 100 / (4 * 2500.0)},
        {"the target takes four times as much", 10, 60, true, full * 4 * 100 / (4 * 2500.0)},
        {"until the cap of one share", 10, 20, true, full},
        {"at contact a full share", 10, 5, false, full},
        {"below 5 nothing", 1, 101, false, 0},
        {"beyond the effective radius nothing", 1000, 2500, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // At z = 1e6 the pair is 900 km from the owner, which leaves the new body as the one thing
        // for the blast to hit.
        auto* body = Place(new Target(c.radius), vector3d(c.distance, 0, 1e6));
        Missile* missile = Launch(vector3d(0, 0, 1e6));
        Step(1.0f / 60); // the near finder sees both
        // The order is given after the step, so guidance has no time to move the missile and the
        // distance in the table stays exact. It also marks the body as the target, which
        // multiplies its share by chargeEffectiveness.
        if (c.target)
            missile->AIKamikaze(body);
        missile->Detonate();
        if (c.damage == 0) {
            EXPECT_TRUE(body->hits.empty());
        } else {
            ASSERT_EQ(body->hits.size(), 1u);
            // The hit is credited to the ship that launched the missile, not to the missile.
            EXPECT_EQ(body->hits[0].first, owner);
            EXPECT_NEAR(body->hits[0].second, c.damage, c.damage * 1e-6);
        }
        // Clears the body before the next case, so that a later blast cannot reach it.
        m_space->KillBody(body);
        Step(1.0f / 60);
    }
}

TEST_F(Missiles, ECMStrongerThanThePowerDestroysIt) {
    def.ecmResist = 2;
    Missile* missile = Launch(vector3d(0, 0, -3000));
    Step(1.0f / 60);
    // An attack equal to the resistance is survived; it has to be greater. No step runs after the
    // kill, so the missile can still be asked whether it is dead.
    missile->ECMAttack(2);
    EXPECT_FALSE(missile->IsDead());
    missile->ECMAttack(3);
    EXPECT_TRUE(missile->IsDead());
}

// The missile is never armed, so the fuze plays no part in its end. It takes two steps: the first
// removes the owner and clears the pointer, the second finds no owner and detonates.
TEST_F(Missiles, AMissileWhoseOwnerLeavesDetonatesAtItsNextStep) {
    Missile* missile = Launch(vector3d(0, 0, -3000));
    auto gone = Gone(missile);
    Step(1.0f / 60);
    m_space->KillBody(owner);
    Step(1.0f / 60); // the owner's removal reaches the missile
    EXPECT_EQ(missile->GetOwner(), nullptr);
    Step(1.0f / 60);
    EXPECT_TRUE(*gone);
}

TEST_F(Missiles, AShipLaunchesBelowItsNoseAndTheMissileRamsUntilItHits) {
    Ship* target = Add("freighter", vector3d(0, 0, -3000));
    // A definition that is not a missile type, or that holds a negative value, throws. A ship that
    // merely cannot launch now, as when landed at the end of this test, returns null instead.
    EXPECT_THROW(owner->SpawnMissile(MissileDef{"courier"}, target), std::invalid_argument);
    EXPECT_THROW(owner->SpawnMissile(MissileDef{"missile_guided", -1}, target), std::invalid_argument);
    // With the owner at the origin and not turned, its mesh box can be compared directly with
    // world positions.
    owner->SetPosition(vector3d(0.0));
    owner->SetVelocity(vector3d(10, 0, 0));
    Missile* missile = owner->SpawnMissile(def, target);
    ASSERT_NE(missile, nullptr);
    const Aabb& box = owner->GetCollMesh()->GetAabb();
    // The start is 10 m under the bottom of the box, level with its front face, as -z is forward.
    // The velocity is the ship's own (10, 0, 0) plus 40 m/s forward.
    EXPECT_EQ(missile->GetPosition(), vector3d(0, box.min.y - 10, box.min.z));
    EXPECT_EQ(missile->GetVelocity(), vector3d(10, 0, -40));
    EXPECT_EQ(missile->GetOwner(), owner);
    ASSERT_NE(missile->GetGuidance(), nullptr);
    EXPECT_EQ(missile->GetGuidance()->GetType(), ShipAICmdName::CMD_KAMIKAZE);
    missile->Arm();
    auto gone = Gone(missile);
    int steps = 0;
    // The limit of 6000 steps is 100 seconds of flight, so a missile that misses fails the test
    // instead of hanging it.
    while (SeenCount() == 0 && steps < 6000) {
        Step(1.0f / 60);
        ++steps;
    }
    EXPECT_TRUE(*gone);
    EXPECT_EQ(SeenCount(), 1);
    EXPECT_LT(target->GetHullPercent(), 100);
    EXPECT_LT(steps, 6000);

    owner->SetFlightState(ShipFlightState::LANDED);
    EXPECT_EQ(owner->SpawnMissile(def, target), nullptr);
}

TEST_F(Missiles, SavedMissilesComeBackAndBadOnesAreCorrupt) {
    // The old space is destroyed before the new one is made, and it takes the fixture's owner with
    // it, so the owner is added again below.
    m_space.reset();
    m_space = std::make_unique<Space>(nullptr, TestGalaxy(), SystemPath(0, 0, 0, 0), 0.0);
    // Bodies the space made itself come first, so the owner is at first, the target at first + 1
    // and the missile at first + 2. Adding bodies in another order would break the indices below.
    const size_t first = m_space->GetNumBodies();
    owner = Add("courier", vector3d(0, 0, 100000));
    owner->SetLabel("KX-1234");
    Ship* target = Add("courier", vector3d(0, 0, -3000));
    def.fuzeRadius = 30;
    def.ecmResist = 3;
    Missile* missile = Launch(vector3d(0, 0, 2000));
    missile->AIKamikaze(target);
    missile->Arm();
    nlohmann::json doc = SavedSpace(*m_space);
    nlohmann::json& saved = doc["space"]["bodies"][first + 2];
    // Saved references count from one while the array counts from zero: first + 1 names the owner
    // at first, and first + 2 the target at first + 1.
    EXPECT_EQ(saved["missile"]["index_for_body"], first + 1);
    EXPECT_EQ(saved["missile"]["fuze_radius"], 30.0);
    EXPECT_EQ(saved["missile"]["ai_command"]["index_for_target"], first + 2);
    m_space.reset();
    {
        Space loaded(nullptr, TestGalaxy(), doc, 0.0);
        auto* back = static_cast<Missile*>(loaded.GetBodies()[first + 2]);
        EXPECT_TRUE(back->IsArmed());
        EXPECT_EQ(back->GetOwner(), loaded.GetBodies()[first]);
        EXPECT_EQ(back->GetDefinition().ecmResist, 3);
        EXPECT_EQ(back->GetFiredBy().label, "KX-1234");
        EXPECT_EQ(back->GetFiredBy().shipId, "courier");
        nlohmann::json again = SavedSpace(loaded);
        // Comparing the whole second save also covers the fields not checked one by one above.
        EXPECT_EQ(again, doc);
    }
    {
        // Saves from before missiles kept their firer load without one.
        nlohmann::json older = doc;
        older["space"]["bodies"][first + 2]["missile"].erase("fired_by");
        older["space"]["bodies"][first + 2]["missile"].erase("fired_by_ship_id");
        Space loaded(nullptr, TestGalaxy(), older, 0.0);
        auto* back = static_cast<Missile*>(loaded.GetBodies()[first + 2]);
        EXPECT_EQ(back->GetFiredBy().label, "");
        EXPECT_EQ(back->GetFiredBy().shipId, "");
    }
    using Edit = std::function<void(nlohmann::json&)>;
    // Each edit spoils one field of an otherwise good missile, so the exception can come only from
    // that field. A missing armed flag is corrupt, whereas a missing firer, as above, is accepted.
    const std::vector<std::pair<const char*, Edit>> corrupt = {
        {"unknown type", [](nlohmann::json& m) { m["ship_type_id"] = "nonesuch"; }},
        {"not a missile type", [](nlohmann::json& m) { m["ship_type_id"] = "courier"; }},
        {"negative radius", [](nlohmann::json& m) { m["effective_radius"] = -5; }},
        {"number as text", [](nlohmann::json& m) { m["power"] = "strong"; }},
        {"ai_message out of range", [](nlohmann::json& m) { m["ai_message"] = 9; }},
        // Would be taken as 1 if cut to 32 bits.
        {"ai_message 2^32 + 1", [](nlohmann::json& m) { m["ai_message"] = (uint64_t(1) << 32) + 1; }},
        {"guidance that flies a ship's order",
         [](nlohmann::json& m) { m["ai_command"]["common_ai_command"]["command_name"] = 4; }},
        {"no armed flag", [](nlohmann::json& m) { m.erase("armed"); }},
        {"firer's label as a number", [](nlohmann::json& m) { m["fired_by"] = 7; }},
    };
    for (const auto& [name, edit] : corrupt) {
        SCOPED_TRACE(name);
        // Each case edits a fresh copy, so the damage does not add up from one to the next.
        nlohmann::json bad = doc;
        edit(bad["space"]["bodies"][first + 2]["missile"]);
        EXPECT_THROW(Space(nullptr, TestGalaxy(), bad, 0.0), SavedGameCorruptException);
    }
    // Leaves the fixture with a live space again, as the other tests do.
    m_space = std::make_unique<Space>(nullptr, TestGalaxy(), SystemPath(0, 0, 0, 0), 0.0);
}

} // namespace
