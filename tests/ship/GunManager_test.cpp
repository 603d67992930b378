/*
 * Exercises a GunManager from mounting to saving: weapons sit on mounts and belong to numbered
 * groups, which carry the target and the firing state, and StaticUpdate fires them for a given
 * time and step length. The shots land in a real Space, where the tests count them and read their
 * velocity. The fixture shares that Space, one owner and the time now, which tests move on by hand
 * before a step. Removing weapons or groups shifts the indices, so several tests check that each
 * weapon's group and each group's weapon set still agree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "../galaxy/GalaxyTestSetup.h"
#include "../support/BareDynamicBody.h"
#include "../support/TestGameClock.h"
#include "../support/TestShipGame.h"
#include "../support/TestWorldGame.h"
#include "SpaceShots.h"
#include "core/SavedGameCorruptException.h"
#include "core/SyncJobQueue.h"
#include "galaxy/GalaxyObjectCache.h"
#include "ship/GunManager.h"
#include "world/Beam.h"
#include "world/DynamicBody.h"
#include "world/Frame.h"
#include "world/Projectile.h"

namespace {

using nlohmann::json;

// The defaults keep the sums simple: 600 rpm is a shot every 60 / 600 = 0.1 s, and at 0.01 heat a
// shot it takes 100 uncooled shots to reach the overheat of 1.
GunManager::WeaponData Laser(float rpm = 600, uint8_t barrels = 1, bool stagger = false) {
    GunManager::WeaponData d;
    d.rpm = rpm;
    d.heatPerShot = 0.01f;
    d.cooling = 0.1f;
    d.overheat = 1.0f;
    d.numBarrels = barrels;
    d.staggerBarrels = stagger;
    d.projectile.speed = 1000;
    d.projectile.lifespan = 5;
    d.projectile.damage = 100;
    return d;
}

// An owner in the root frame of a Space, a clock the test sets, and the
// shots the guns add to that Space.
class GunTest : public testing::Test {
protected:
    void SetUp() override {
        // Static, because SetQueue is handed its address, which has to stay good after SetUp
        // returns.
        static SyncJobQueue jobs;
        GalaxyCacheJobs::SetQueue(&jobs);
        m_space = std::make_unique<Space>(nullptr, TestGalaxy(), nullptr);
        // Looks up the Space at each call, so it follows m_space and gives null once TearDown has
        // reset it.
        m_worldGame.currentSpace = [this] { return m_space.get(); };
        for (BareDynamicBody* body : {&ship, &target, &other}) {
            body->SetFrame(m_space->GetRootFrame());
            body->SetMass(1000);
        }
        m_clock.Run(now);
        guns.Init(&ship);
    }
    void TearDown() override {
        m_space.reset();
        Frame::DeleteFrames();
    }
    // The shots fired since the last ClearShots, in firing order.
    std::vector<ShotBody*> Shots() const { return ShotsIn(*m_space); }
    void ClearShots() {
        for (ShotBody* shot : Shots())
            m_space->KillBody(shot);
        m_space->UpdateBodies();
    }
    // One mount per id with a gimbal of (limit, limit) degrees and a weapon on it.
    void Mount(const char* id, const GunManager::WeaponData& data, float limit = 10) {
        ASSERT_TRUE(guns.AddWeaponMount(id, "none", vector2f(limit, limit)));
        ASSERT_TRUE(guns.MountWeapon(id, data));
    }

    TestGameClock m_clock;
    TestWorldGame m_worldGame;
    std::unique_ptr<TestShipGame> m_shipGame = std::make_unique<TestShipGame>();
    std::unique_ptr<Space> m_space;
    double now = 0;
    BareDynamicBody ship, target, other;
    // Declared last and so destroyed first, while the ship and the targets it points to still
    // exist.
    GunManager guns;
};

TEST_F(GunTest, RateOfFireCatchesUpWithinAStepAndMakesNothingUpForAPause) {
    Mount("nose", Laser(600));
    guns.SetGroupFireWithoutTargeting(0, true);
    guns.SetGroupFiring(0, true);
    now = 0;
    // 1/60 s steps: a shot at 0, 0.1, 0.2 ... 0.5 is 6 shots in 31 steps.
    for (int i = 0; i <= 30; ++i, now = i / 60.0)
        guns.StaticUpdate(StepContext{1 / 60.f, now, 1, m_space.get()});
    EXPECT_EQ(Shots().size(), 6u);

    // One step of 1 s at t = nextFireTime: floor(1 / 0.1) + 1 = 11 shots.
    ClearShots();
    // About 0.6 s by now: the sixth shot was due at 0.5 and the interval is 0.1.
    const double next = guns.GetWeapons()[0].nextFireTime;
    now = next;
    guns.StaticUpdate(StepContext{1.0f, now, 1, m_space.get()});
    EXPECT_EQ(Shots().size(), 11u);
    // Shots fall due at next, next + 0.1 and so on up to next + 1.0, the end of the step; the
    // twelfth waits until next + 1.1.
    EXPECT_NEAR(guns.GetWeapons()[0].nextFireTime, next + 1.1, 1e-9);
    EXPECT_TRUE(guns.GetFiredThisUpdate().test(0));

    // Stopped for 10 s: restarting fires at once, once.
    guns.SetGroupFiring(0, false);
    now += 10;
    guns.StaticUpdate(StepContext{1 / 60.f, now, 1, m_space.get()});
    EXPECT_TRUE(guns.GetStoppedFiring().test(0));
    ClearShots();
    guns.SetGroupFiring(0, true);
    guns.StaticUpdate(StepContext{1 / 60.f, now, 1, m_space.get()});
    EXPECT_EQ(Shots().size(), 1u);
    // The schedule restarts from now, not from the old nextFireTime, so the 100 intervals of the
    // pause are not owed, and a step of 1/60 s is too short for a second shot.
    EXPECT_DOUBLE_EQ(guns.GetWeapons()[0].nextFireTime, now + 0.1);
}

// A weapon is in the fired set for the step it fired in and in the stopped
// set for the step after its group stopped, then in neither, also when it
// was unmounted meanwhile.
TEST_F(GunTest, FiredAndStoppedSetsLastOneStepEach) {
    Mount("nose", Laser(600));
    guns.SetGroupFireWithoutTargeting(0, true);
    const struct {
        const char* what;
        int firing; // -1 leaves the group as it is
        bool unmount;
        double wait; // seconds before the step; 0.1 s between shots
        bool fired, stopped;
    } steps[] = {
        {"idle", -1, false, 0.01, false, false},
        {"starts", 1, false, 0.01, true, false},
        {"between shots", -1, false, 0.01, false, false},
        {"stops", 0, false, 0.01, false, true},
        {"after stopping", -1, false, 0.01, false, false},
        {"starts again", 1, false, 0.2, true, false},
        {"stops and is unmounted", 0, true, 0.01, false, true},
        {"unarmed", -1, false, 0.01, false, false},
    };
    for (const auto& s : steps) {
        if (s.firing >= 0)
            guns.SetGroupFiring(0, s.firing == 1);
        // The group stops before the weapon goes, and the row that does both still expects the
        // stop to be reported.
        if (s.unmount)
            guns.UnmountWeapon("nose");
        now += s.wait;
        guns.StaticUpdate(StepContext{float(s.wait), now, 1, m_space.get()});
        EXPECT_EQ(guns.GetFiredThisUpdate().any(), s.fired) << s.what;
        EXPECT_EQ(guns.AnyFiredThisUpdate(), s.fired) << s.what;
        EXPECT_EQ(guns.GetStoppedFiring().any(), s.stopped) << s.what;
    }
}

TEST_F(GunTest, HeatBarrelsAndCoolingBoost) {
    Mount("a", Laser(600, 2, false));
    Mount("b", Laser(600, 2, true));
    guns.SetGroupFireWithoutTargeting(0, true);
    guns.SetGroupFiring(0, true);
    // A step of 0 s fires what is due now but cools nothing, which leaves the exact heat of the
    // shots to read.
    guns.StaticUpdate(StepContext{0.0f, now, 1, m_space.get()});
    // Two projectiles and twice the heat for the unstaggered pair; one for the staggered.
    EXPECT_EQ(Shots().size(), 3u);
    EXPECT_FLOAT_EQ(guns.GetWeapons()[0].temperature, 0.02f);
    EXPECT_FLOAT_EQ(guns.GetWeapons()[1].temperature, 0.01f);
    EXPECT_EQ(guns.GetWeapons()[1].lastBarrel, 1);
    // The group reports the mean of its weapons: (0.02 + 0.01) / 2.
    EXPECT_FLOAT_EQ(guns.GetGunTemperature(0), 0.015f);

    // Overheated: no shot until cooling brings it below; a boost of 2 cools twice as fast.
    guns.SetGroupFiring(0, false);
    GunManager hot;
    hot.Init(&ship);
    // At 60 rpm a shot falls due each second, and the steps at 1.0 and 2.0 s come when one is due,
    // so heat alone decides whether it goes off.
    GunManager::WeaponData data = Laser(60);
    data.heatPerShot = 1.0f;
    data.cooling = 0.25f;
    ASSERT_TRUE(hot.AddWeaponMount("m", "", vector2f(10, 10)));
    ASSERT_TRUE(hot.MountWeapon("m", data));
    hot.SetGroupFireWithoutTargeting(0, true);
    hot.SetGroupFiring(0, true);
    ClearShots();
    hot.StaticUpdate(StepContext{0.0f, now, 1, m_space.get()}); // fires, temperature 1 = overheat
    hot.SetCoolingBoost(2);
    now = 1.0;
    // Cooling has to come before the heat check: at the temperature of 1 left by the first shot
    // the weapon would hold.
    hot.StaticUpdate(StepContext{0.5f, now, 1, m_space.get()}); // 1 - 0.25 * 2 * 0.5 = 0.75: fires again
    EXPECT_EQ(Shots().size(), 2u);
    now = 2.0;
    hot.StaticUpdate(StepContext{0.0f, now, 1, m_space.get()}); // 1.75 >= 1: holds
    EXPECT_EQ(Shots().size(), 2u);
}

TEST_F(GunTest, GimbalDecidesWhetherATargetedGroupFires) {
    Mount("nose", Laser(60));
    guns.SetGroupTarget(0, &target);
    guns.SetGroupFiring(0, true);
    target.SetPosition(vector3d(0, 0, 1000)); // straight ahead of +z
    guns.StaticUpdate(StepContext{1 / 60.f, now, 1, m_space.get()});
    ASSERT_EQ(Shots().size(), 1u);
    EXPECT_TRUE(guns.GetWeapons()[0].withinGimbal);
    EXPECT_NEAR(FlightVelocity(Shots()[0]).z, 1000.0, 1e-3); // speed times the unit direction

    // 15 degrees off the axis, x = 267.9 m, against a gimbal limit of 10.
    const double off = std::tan(15 * M_PI / 180) * 1000;
    target.SetPosition(vector3d(off, 0, 1000));
    // Past the 1 s interval, so the gimbal alone can hold the shot back.
    now = 2;
    guns.StaticUpdate(StepContext{1 / 60.f, now, 1, m_space.get()});
    EXPECT_FALSE(guns.GetWeapons()[0].withinGimbal);
    EXPECT_EQ(Shots().size(), 1u);
    // The target is still out of reach, but the group may now fire unaimed, and the shot held back
    // goes at once.
    guns.SetGroupFireWithoutTargeting(0, true);
    guns.StaticUpdate(StepContext{1 / 60.f, now, 1, m_space.get()}); // nextFireTime was held at now
    ASSERT_EQ(Shots().size(), 2u);
    EXPECT_EQ(FlightVelocity(Shots()[1]), vector3d(0, 0, 1000)); // along the mount's +z
}

TEST_F(GunTest, EachKindOfWeaponAddsItsShotToTheCurrentSpace) {
    GunManager::WeaponData beam = Laser();
    beam.projectile.beam = true;
    Mount("bolt", Laser());
    Mount("ray", beam);
    guns.SetGroupFireWithoutTargeting(0, true);
    guns.SetGroupFiring(0, true);
    guns.StaticUpdate(StepContext{1 / 60.f, now, 1, m_space.get()});
    const std::vector<ShotBody*> shots = Shots();
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_NE(dynamic_cast<Projectile*>(shots[0]), nullptr);
    EXPECT_NE(dynamic_cast<Beam*>(shots[1]), nullptr);
    for (ShotBody* shot : shots) {
        EXPECT_EQ(shot->GetParent(), &ship);
        EXPECT_EQ(shot->GetFrame(), ship.GetFrame());
    }
}

TEST_F(GunTest, LeadPointsMatchTheIndependentSolution) {
    // From gun_lead.py: p, v (relative to the ship), a, speed, lifespan -> lead.
    struct Case {
        vector3d p, v, a;
        float speed, lifespan;
        vector3d lead;
    };
    // The lead is p + v t + a t^2 / 2, with t the time a shot needs to get there. In the second
    // row t = 3.3456 s: y = 200 + 33.456 + 22.386 = 255.842. The third target recedes at 600 m/s
    // from a 500 m/s shot, and the fourth is 9 s away for a shot that lasts 5 s; both give the
    // target's own position.
    const Case cases[] = {
        {{100, 0, 1000}, {50, 0, 0}, {0, 0, 0}, 1000, 5, {150.563559, 0, 1000}},
        {{0, 200, 3000}, {-20, 10, -100}, {0, 4, 0}, 800, 5, {-66.9120171, 255.842099, 2665.43991}},
        {{0, 0, 1000}, {0, 0, 600}, {0, 0, 0}, 500, 5, {0, 0, 1000}},
        {{0, 0, 9000}, {0, 0, 0}, {0, 0, 0}, 1000, 5, {0, 0, 9000}},
    };
    for (const Case& c : cases) {
        GunManager g;
        g.Init(&ship);
        GunManager::WeaponData data = Laser();
        data.projectile.speed = c.speed;
        data.projectile.lifespan = c.lifespan;
        ASSERT_TRUE(g.AddWeaponMount("m", "", vector2f(45, 45)));
        ASSERT_TRUE(g.MountWeapon("m", data));
        g.SetGroupTarget(0, &target);
        target.SetPosition(c.p);
        target.SetVelocity(c.v);
        target.AddForce(c.a * target.GetMass());
        target.TimeStepUpdate(StepContext{}); // the force becomes the last step's
        // Put back in case the step above moved the target.
        target.SetPosition(c.p);
        // The group is not firing: having a target is enough for the lead to be worked out.
        g.StaticUpdate(StepContext{1 / 60.f, now, 1, m_space.get()});
        const vector3d lead = g.GetWeapons()[0].leadPosition;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR((&lead.x)[i], (&c.lead.x)[i], 1e-4) << c.p.z;
        EXPECT_EQ(g.GetGroupPosition(0), lead);
    }
}

TEST_F(GunTest, MountsAndWeaponsRefuseWhatTheyCannotHold) {
    EXPECT_TRUE(guns.AddWeaponMount("m", "", vector2f(5, 5)));
    EXPECT_FALSE(guns.AddWeaponMount("m", "", vector2f(5, 5)));
    // The mount exists but is unarmed; the largest 32-bit value stands for no weapon.
    EXPECT_EQ(guns.GetWeaponIndexForHardpoint("m"), 0xFFFFFFFFu);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The interval is 60 / rpm, so 0 and values that are not finite give no usable one, and at 1e9
    // rpm a step of 1 s would owe some 16.7 million shots. Zero barrels leave nothing to shoot
    // from.
    for (GunManager::WeaponData bad :
         {Laser(0), Laser(-5), Laser(nan), Laser(inf), Laser(1e9f), Laser(60, 0)})
        EXPECT_FALSE(guns.MountWeapon("m", bad)) << bad.rpm << " " << int(bad.numBarrels);
    EXPECT_FALSE(guns.MountWeapon("missing", Laser()));
    EXPECT_TRUE(guns.MountWeapon("m", Laser()));
    EXPECT_FALSE(guns.MountWeapon("m", Laser()));
    EXPECT_FALSE(guns.RemoveWeaponMount("m"));
    guns.UnmountWeapon("m");
    EXPECT_TRUE(guns.RemoveWeaponMount("m"));

    // Weapon indices run from 0 to 255; the 257th mount is accepted below, but its weapon is not.
    for (int i = 0; i < 256; ++i) {
        const std::string id = "w" + std::to_string(i);
        ASSERT_TRUE(guns.AddWeaponMount(id, "", vector2f(5, 5)));
        ASSERT_TRUE(guns.MountWeapon(id, Laser()));
    }
    ASSERT_TRUE(guns.AddWeaponMount("extra", "", vector2f(5, 5)));
    EXPECT_FALSE(guns.MountWeapon("extra", Laser()));
    // The arguments are weapon, then group. Group 256 is past the last allowed index, so nothing
    // is created.
    guns.AssignWeaponToGroup(3, 256);
    EXPECT_EQ(guns.GetGroups().size(), 1u);
    // Naming a group that does not exist yet creates it and those before it: from 1 group to 256.
    guns.AssignWeaponToGroup(255, 255);
    EXPECT_EQ(guns.GetGroups().size(), 256u);
    EXPECT_EQ(guns.GetWeapons()[255].group, 255);
}

TEST_F(GunTest, GroupsRenumberAndFollowTheirWeapons) {
    Mount("a", Laser());
    Mount("b", Laser());
    Mount("c", Laser());
    guns.AssignWeaponToGroup(1, 1);
    guns.AssignWeaponToGroup(2, 2);
    // Unmounting weapon 1: the former weapon 2 becomes weapon 1, the sets follow.
    guns.UnmountWeapon("b");
    ASSERT_EQ(guns.GetNumWeapons(), 2u);
    EXPECT_EQ(guns.GetWeaponIndexForHardpoint("c"), 1u);
    EXPECT_TRUE(guns.GetGroups()[2].weapons.test(1));
    EXPECT_TRUE(guns.GetGroups()[1].weapons.none());
    EXPECT_EQ(guns.GetGroups().size(), 3u); // not removed when emptied

    // The only weapon of group 1 to group 2: group 1 goes, and the weapon
    // is in the group formerly numbered 2, now 1.
    guns.RemoveGroup(1);
    ASSERT_EQ(guns.GetGroups().size(), 2u); // 0 {a}, 1 {c}
    // Group 2 does not exist at this point, so it is created, while group 1, emptied by the move,
    // is dropped and 2 becomes 1. Unlike unmounting, moving a weapon removes the group it empties.
    guns.AssignWeaponToGroup(1, 2);
    EXPECT_EQ(guns.GetGroups().size(), 2u);
    EXPECT_EQ(guns.GetWeapons()[1].group, 1);
    EXPECT_TRUE(guns.GetGroups()[1].weapons.test(1));
    EXPECT_TRUE(guns.GetGroups()[0].weapons.test(0));

    // Default groups: one group 0 of every weapon, whose indices agree.
    guns.SetupDefaultGroups();
    ASSERT_EQ(guns.GetGroups().size(), 1u);
    EXPECT_EQ(guns.GetGroups()[0].weapons.count(), 2u);
    for (const GunManager::Weapon& w : guns.GetWeapons())
        EXPECT_EQ(w.group, 0);
    // Groups without weapons ignore targets and firing.
    guns.AssignWeaponToGroup(5, 4); // weapon out of range: nothing
    EXPECT_EQ(guns.GetGroups().size(), 1u);
    EXPECT_FALSE(guns.GetGroupFiring(7));
}

// Which group each weapon is in, by the weapons' own records; the sets of
// the groups must agree with them.
std::vector<int> GroupOfEachWeapon(const GunManager& guns) {
    std::vector<int> groups;
    for (uint32_t i = 0; i < guns.GetNumWeapons(); ++i) {
        const int g = guns.GetWeapons()[i].group;
        EXPECT_TRUE(guns.GetGroups()[g].weapons.test(i)) << "weapon " << i;
        // Holds because each case below starts with every weapon in a group of its own, and a
        // switch only trades places.
        EXPECT_EQ(guns.GetGroups()[g].weapons.count(), 1u) << "group " << g;
        groups.push_back(g);
    }
    return groups;
}

TEST_F(GunTest, TheWeaponSwitchTakesTheFrontGroupsInTurnAndLeavesTheRear) {
    struct Case {
        const char* what;
        std::vector<int> start;              // each weapon's group
        // In the last case the front weapon goes to group 3, the highest, while 2 comes to the
        // front and 3 moves down to 2. Three such turns through groups 0, 2 and 3 bring the start
        // back.
        std::vector<std::vector<int>> turns; // after each switch
    } cases[] = {
        {"one group: nothing", {0}, {{0}}},
        {"front and rear: nothing", {0, 1}, {{0, 1}}},
        {"front and a stowed one swap", {0, 2}, {{2, 0}, {0, 2}}},
        {"the rear stays", {0, 1, 2, 3}, {{3, 1, 0, 2}, {2, 1, 3, 0}, {0, 1, 2, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GunManager cycled;
        cycled.Init(&ship);
        for (size_t i = 0; i < c.start.size(); ++i) {
            const std::string id = std::to_string(i);
            ASSERT_TRUE(cycled.AddWeaponMount(id, "none", vector2f(5, 5)));
            ASSERT_TRUE(cycled.MountWeapon(id, Laser()));
            // A newly mounted weapon is in group 0 until moved. Weapon 0 stays there, so group 0
            // is never emptied and no group is renumbered while the start is set up.
            cycled.AssignWeaponToGroup(uint32_t(i), uint32_t(c.start[i]));
        }
        cycled.SetGroupFireWithoutTargeting(0, true);
        ASSERT_EQ(GroupOfEachWeapon(cycled), c.start);
        for (const std::vector<int>& turn : c.turns) {
            cycled.CycleFrontGroup();
            EXPECT_EQ(GroupOfEachWeapon(cycled), turn);
            // The weapons change places, but the front group's setting stays with the front.
            EXPECT_TRUE(cycled.GetGroups()[0].fireWithoutTargeting);
        }
    }
}

TEST_F(GunTest, DeletingATargetClearsExactlyTheGroupsAimingAtIt) {
    Mount("a", Laser());
    Mount("b", Laser());
    Mount("c", Laser());
    // On the heap, so that it can be deleted while guns still aims at it.
    auto doomed = std::make_unique<BareDynamicBody>();
    guns.AssignWeaponToGroup(1, 1);
    guns.AssignWeaponToGroup(2, 2);
    guns.SetGroupTarget(0, &other);
    guns.SetGroupTarget(1, &target);
    guns.SetGroupTarget(2, doomed.get());
    // Group 1 goes: the doomed body's group is renumbered to 1.
    guns.RemoveGroup(1);
    ASSERT_EQ(guns.GetGroupTarget(1), doomed.get());
    // The deletion has to find the group under its new number 1; going by the old number 2 would
    // leave a dangling pointer in the group.
    doomed.reset();
    EXPECT_EQ(guns.GetGroupTarget(1), nullptr);
    EXPECT_EQ(guns.GetGroupTarget(0), &other);
    // A gun manager gone before its target leaves no slot behind.
    {
        GunManager brief;
        brief.Init(&ship);
        ASSERT_TRUE(brief.AddWeaponMount("m", "", vector2f(5, 5)));
        ASSERT_TRUE(brief.MountWeapon("m", Laser()));
        brief.SetGroupTarget(0, &target);
    }
    // Group 1 of guns aimed at target too, so this also shows that RemoveGroup withdrew its
    // callback.
    EXPECT_EQ(target.onDelete.size(), 0u);
}

TEST_F(GunTest, SaveLoadSaveGivesTheSameObject) {
    Mount("a", Laser(600, 2, false));
    // Values unlike those of weapon a, so that a field lost in loading shows up as a difference
    // between the two saves.
    GunManager::WeaponData beam = Laser(120);
    beam.type = 1;
    beam.projectile.beam = true;
    beam.projectile.color = Color4ub(10, 20, 30, 40);
    beam.modelPath = "models/beam";
    beam.name = "Beam laser";
    Mount("b", beam, 20);
    ASSERT_TRUE(guns.AddWeaponMount("empty", "", vector2f(1, 2)));
    guns.AssignWeaponToGroup(1, 1);
    guns.SetGroupFireWithoutTargeting(1, true);
    guns.SetGroupFiring(1, true);
    guns.SetCoolingBoost(1.5f);
    json first;
    guns.SaveToJson(first, nullptr);
    // An empty tag is still written, while an unset name or model path is left out.
    EXPECT_EQ(first["mounts"]["empty"]["tag"], "");
    EXPECT_FALSE(first["weapons"][0]["data"].contains("modelPath"));
    EXPECT_FALSE(first["weapons"][0]["data"].contains("name"));
    EXPECT_EQ(first["weapons"][1]["data"]["name"], "Beam laser");

    GunManager loaded;
    loaded.Init(&ship);
    loaded.LoadFromJson(first, nullptr);
    json second;
    loaded.SaveToJson(second, nullptr);
    EXPECT_EQ(first, second);

    // A weapon naming a missing mount loads on an empty mount of that id.
    json orphan = first;
    orphan["mounts"].erase("b");
    GunManager fromOrphan;
    fromOrphan.LoadFromJson(orphan, nullptr);
    EXPECT_TRUE(fromOrphan.IsWeaponMounted("b"));
}

TEST_F(GunTest, CorruptSavesAreRefused) {
    Mount("a", Laser());
    Mount("b", Laser());
    guns.AssignWeaponToGroup(1, 1);
    json good;
    guns.SaveToJson(good, nullptr);
    struct Case {
        const char* name;
        const char* pointer;
        json value;
    };
    // Each row changes one value of a good save in which weapon 0 is in group 0 and weapon 1 in
    // group 1. An index of 256 is worth its own rows because, cut to eight bits, it would read as
    // 0. The rows on weapon sets break the rule that every weapon is listed in exactly one group,
    // the one it names.
    const Case cases[] = {
        {"no barrels", "/weapons/0/data/numBarrels", 0},
        {"rpm zero", "/weapons/0/data/rpm", 0},
        {"rpm huge", "/weapons/0/data/rpm", 1e12},
        {"group missing", "/weapons/1/group", 5},
        {"group index 256", "/weapons/1/group", 256},
        {"weapon index 256 in a group", "/groups/1/weapons", json::array({1, 256})},
        {"weapon in two groups", "/groups/0/weapons", json::array({0, 1})},
        {"weapon past the list", "/groups/1/weapons", json::array({1, 2})},
        {"weapon in no group", "/groups/1/weapons", json::array()},
    };
    for (const Case& c : cases) {
        json bad = good;
        bad[json::json_pointer(c.pointer)] = c.value;
        // A new manager for each row, so that nothing a refused load left behind reaches the next.
        GunManager g;
        EXPECT_THROW(g.LoadFromJson(bad, nullptr), SavedGameCorruptException) << c.name;
    }
    json many = good;
    many["weapons"] = json::array();
    for (int i = 0; i < 257; ++i)
        many["weapons"].push_back(good["weapons"][0]);
    GunManager g;
    EXPECT_THROW(g.LoadFromJson(many, nullptr), SavedGameCorruptException);
    json badTag = good;
    // A tag of the wrong type is reported by the JSON library, hence its exception and not the
    // game's.
    badTag["mounts"]["a"]["tag"] = 5;
    GunManager h;
    EXPECT_THROW(h.LoadFromJson(badTag, nullptr), nlohmann::json::exception);
}

} // namespace
