// The script class "Missile" and the Ship method SpawnMissile: a missile
// launched by a script flies, arms and hits, or falls to the target's ECM.

#include "LuaShipTest.h"

#include <algorithm>

#include "bindings/LuaMissile.h"
#include "ship/AICommand.h"
#include "ship/Missile.h"

namespace {

const vector3d kAway(0, 3e10, 0);

class LuaMissileTest : public LuaShipTest {
protected:
    void SetUp() override {
        bindings.classes.push_back(LuaMissile::Register);
        LuaShipTest::SetUp();
        // Far above the home star, where nothing else flies.
        owner = Add("courier", kAway);
        target = Add("freighter", kAway + vector3d(0, 0, -3000));
        Global("owner", owner);
        Global("target", target);
        ASSERT_EQ(Run("Weapons = require 'Weapons' record('onShipHit') record('onShipDestroyed') "
                      "owner:SetLabel('Launcher') target:SetLabel('Target')"),
                  "");
    }
    Missile* OnlyMissile() {
        Missile* found = nullptr;
        for (Body* b : m_space->GetBodies())
            if (b->IsType(OBJECT_MISSILE))
                found = static_cast<Missile*>(b);
        return found;
    }
    int MissileCount() {
        int n = 0;
        for (Body* b : m_space->GetBodies())
            n += b->IsType(OBJECT_MISSILE) && !b->IsDead();
        return n;
    }

    Ship* owner = nullptr;
    Ship* target = nullptr;
};

} // namespace

TEST_F(LuaMissileTest, SpawnMissileReadsItsTableAndRefusesBadOnes) {
    ExpectAll({
        {"owner:SpawnMissile()", "error: table expected"},
        {"owner:SpawnMissile({})",
         "error: Ship:SpawnMissile() is missing a shipType value in the passed missile table!"},
        {"owner:SpawnMissile({shipType = 'courier'})",
         "error: Ship type 'courier' is not a valid missile type"},
        {"owner:SpawnMissile({shipType = 'nothing'})",
         "error: Ship type 'nothing' is not a valid missile type"},
        {"owner:SpawnMissile({shipType = {}})", "error: shipType must be a string"},
        {"owner:SpawnMissile(Weapons.missile_launcher, 'far')", "error: userdata expected, got string"},
        {"owner:SpawnMissile({shipType = 'missile_guided', fuzeRadius = -1})",
         "error: fuzeRadius must be finite and not negative"},
        {"owner:SpawnMissile({shipType = 'missile_guided', ecmResist = 0/0})",
         "error: ecmResist must be finite and not negative"},
        {"owner:SpawnMissile({shipType = 'missile_guided', warheadSize = 1/0})",
         "error: warheadSize must be finite and not negative"},
        {"owner:SpawnMissile({shipType = 'missile_guided', effectiveRadius = 'wide'})",
         "error: number expected for effectiveRadius"},
    });
    EXPECT_EQ(MissileCount(), 0);

    // The keys left out keep their defaults; a launch without a target
    // has no guidance.
    EXPECT_EQ(Eval("owner:SpawnMissile({shipType = 'missile_guided', fuzeRadius = 30, ecmResist = "
                   "2.5}):isa('Missile')"),
              "true");
    Missile* missile = OnlyMissile();
    ASSERT_NE(missile, nullptr);
    const MissileDef& def = missile->GetDefinition();
    EXPECT_EQ(def.fuzeRadius, 30.0f);
    EXPECT_EQ(def.ecmResist, 2.5f);
    EXPECT_EQ(def.warheadSize, 100.0f);
    EXPECT_EQ(def.effectiveRadius, 2000.0f);
    EXPECT_EQ(def.chargeEffectiveness, 4.0f);
    EXPECT_EQ(missile->GetGuidance(), nullptr);
    EXPECT_EQ(missile->GetOwner(), owner);

    owner->SetFlightState(ShipFlightState::DOCKED);
    EXPECT_EQ(Eval("owner:SpawnMissile(Weapons.missile_launcher, target)"), "nil");
    owner->SetFlightState(ShipFlightState::HYPERSPACE);
    EXPECT_NE(Eval("owner:SpawnMissile(Weapons.missile_launcher)")
                  .find("Ship:SpawnMissile() cannot be called on a ship in hyperspace"),
              std::string::npos);
    EXPECT_EQ(MissileCount(), 1);
}

TEST_F(LuaMissileTest, ArmDisarmAndRetarget) {
    ASSERT_EQ(Run("missile = owner:SpawnMissile(Weapons.missile_launcher, target)"), "");
    Missile* missile = OnlyMissile();
    ASSERT_NE(missile, nullptr);
    ExpectAll({
        {"missile:isa('Missile'), missile:isa('ModelBody'), missile:IsMissile()", "true true true"},
        {"missile.isArmed", "false"},
        {"missile:Arm() or missile.isArmed", "true"},
        {"missile:Disarm() or missile.isArmed", "false"},
        {"missile:Arm() or missile.isArmed", "true"},
        {"missile:AIKamikaze(nil)", "false"},
        {"missile:AIKamikaze(missile)", "false"},
        {"missile:AIKamikaze(CargoValue.New('ore'))", "false"},
        {"missile:AIKamikaze(owner)", "true"},
        {"missile.Arm(owner)", "error: can not be used as type Missile"},
    });
    EXPECT_TRUE(missile->IsArmed());
    ASSERT_NE(missile->GetGuidance(), nullptr);
    EXPECT_EQ(missile->GetGuidance()->GetType(), ShipAICmdName::CMD_KAMIKAZE);
    // A dead ship is no target: the guidance stays on the owner.
    Ship* dead = Add("courier", kAway + vector3d(0, 0, 5000));
    Global("dead", dead);
    m_space->KillBody(dead);
    EXPECT_EQ(Eval("missile:AIKamikaze(dead)"), "false");
}

// Fired from 3 km without a target, sent at the freighter by AIKamikaze and
// armed by the script once clear of the launcher, the missile rams it:
// "onShipHit" reaches the script with the target and the launcher.
TEST_F(LuaMissileTest, AScriptedMissileArmsFliesAndHits) {
    ASSERT_EQ(Run("missile = owner:SpawnMissile(Weapons.missile_launcher)"), "");
    ASSERT_EQ(Eval("missile:AIKamikaze(target)"), "true");
    for (int i = 0; i < 120; ++i)
        Step(1.0f / 60);
    ASSERT_EQ(Run("missile:Arm()"), "");
    ASSERT_TRUE(Seen().empty());
    const std::string hit = "onShipHit Target " + Eval("owner");
    for (int i = 0; i < 60 * 120 && Seen().empty(); ++i)
        Step(1.0f / 60);
    ASSERT_FALSE(Seen().empty());
    EXPECT_EQ(Seen().front(), hit);
    EXPECT_EQ(MissileCount(), 0);
    Step(1.0f / 60);
    EXPECT_EQ(Eval("missile:exists()"), "false");
}

// The target's ECM, stronger than the missile's power, destroys it on its
// way: the target is not hit (the blast still reaches whatever is near,
// the launcher too). A pulse reaches a missile at distance d with the
// chance 1 - d / 4000, so the target pulses while the missile comes.
TEST_F(LuaMissileTest, AnEcmStrongerThanTheMissileDestroysIt) {
    ASSERT_EQ(Run("target:setprop('ecm_power_cap', 2) target:setprop('ecm_recharge_cap', 0.5) "
                  "missile = owner:SpawnMissile(Weapons.missile_launcher, target)"),
              "");
    for (int i = 0; i < 120; ++i)
        Step(1.0f / 60);
    ASSERT_EQ(Run("missile:Arm()"), "");
    int pulses = 0;
    bool endedByPulse = false;
    for (int i = 0; i < 60 * 120 && MissileCount() > 0; ++i) {
        Step(1.0f / 60);
        if (MissileCount() > 0 && Eval("target:IsECMReady()") == "true") {
            ASSERT_EQ(Eval("target:UseECM()"), "true 0.5");
            ++pulses;
            endedByPulse = MissileCount() == 0;
        }
    }
    EXPECT_TRUE(endedByPulse);
    EXPECT_GE(pulses, 1);
    EXPECT_EQ(std::count(m_shipGame->sounds.begin(), m_shipGame->sounds.end(), std::string("ECM")), pulses);
    Step(1.0f / 60); // the dead missile leaves the Space
    EXPECT_EQ(Eval("missile:exists()"), "false");
    EXPECT_EQ(target->GetHullPercent(), 100);
    for (const std::string& event : Seen())
        EXPECT_EQ(event.find("onShipHit Target"), std::string::npos) << event;
}
