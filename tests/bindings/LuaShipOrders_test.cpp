// Orders given by a script from its event handlers, one after another, to a
// real ship near the home system's orbital station: fly to the station,
// destroy a ship waiting there, then dock in a bay.

#include "LuaStationTest.h"

#include "bindings/LuaGunManager.h"
#include "ship/GunManager.h"

namespace {

class LuaShipOrders : public LuaStationTest {
protected:
    void SetUp() override {
        // Has to be added before the base SetUp, which registers the classes in this list; later
        // it would be missing from the scripts.
        bindings.classes.push_back(LuaGunManager::Register);
        LuaStationTest::SetUp();
    }
    // Gives the first station in the Space that is not on the ground, or null if there is none,
    // which the test checks before use.
    SpaceStation* OrbitalStation() {
        for (Body* body : m_space->GetBodies())
            if (body->IsType(OBJECT_SPACESTATION) && !static_cast<SpaceStation*>(body)->IsGroundStation())
                return static_cast<SpaceStation*>(body);
        return nullptr;
    }
};

} // namespace

// The first order comes from the script itself, and the rest are given inside onAICompleted. The
// handler ignores other ships, records the finished stage with its result, and moves "stage" on
// before giving the next order, so each completion is recorded under its own name.
TEST_F(LuaShipOrders, FlyToKillAndDockOneAfterAnother) {
    SpaceStation* hub = OrbitalStation();
    ASSERT_NE(hub, nullptr);
    Global("hub", hub);
    Ship* pilot = AddNear("courier", hub, vector3d(0, 20000, 0));
    Global("pilot", pilot);
    // About 8.5 km from the station, while the pilot starts 20 km out and reaches the station's
    // surroundings before it is told to attack.
    Global("target", AddNear("courier", hub, vector3d(0, 8000, 3000)));
    ASSERT_EQ(Run("Weapons = require 'Weapons' "
                  "pilot:SetLabel('Pilot') target:SetLabel('Target') "
                  "Weapons.FitGuns(pilot, Weapons.pulse_laser) "
                  "stage = 'fly' "
                  "Event.Register('onAICompleted', function(ship, err) "
                  "  if ship ~= pilot then return end "
                  "  seen[#seen + 1] = stage .. ' done ' .. tostring(err) "
                  "  if stage == 'fly' then stage = 'kill' pilot:AIKill(target) "
                  "  elseif stage == 'kill' then stage = 'dock' pilot:AIDockWith(hub) end "
                  "end) "
                  "Event.Register('onShipDestroyed', function(ship, by) "
                  "  seen[#seen + 1] = ship:GetLabel() .. ' destroyed by ' .. by:GetLabel() end) "
                  "Event.Register('onShipDocked', function(ship, station) "
                  "  seen[#seen + 1] = ship:GetLabel() .. ' docked ' .. tostring(station == hub) end) "
                  "pilot:AIFlyTo(hub)"),
              "");
    // Allows 108000 steps of 1/60 s, half an hour of game time, and stops as soon as the ship is
    // docked. If an order never finishes, the loop still ends and the checks below fail.
    for (int i = 0; i < 60 * 1800 && pilot->GetFlightState() != ShipFlightState::DOCKED; ++i)
        Step(1.0f / 60);
    for (int i = 0; i < 10; ++i) // the last events
        Step(1.0f / 60);
    EXPECT_EQ(pilot->GetFlightState(), ShipFlightState::DOCKED);
    EXPECT_EQ(pilot->GetDockedWith(), hub);
    // The complete list in order: the target's destruction must arrive before the kill order
    // reports done, and docking before the dock order does. An extra or repeated event fails the
    // test too.
    EXPECT_EQ(Seen(), (std::vector<std::string>{"fly done NONE", "Target destroyed by Pilot",
                                                "kill done NONE", "Pilot docked true", "dock done NONE"}));
}
