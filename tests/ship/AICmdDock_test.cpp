// Ships docking by autopilot at the shipped stations: the whole approach to
// a surface and an orbital station, the flight from afar, refusals and the
// saved command.

#include "../support/SavedSpace.h"
#include "StationTest.h"

#include "core/SavedGameCorruptException.h"
#include "ship/AICmdDock.h"
#include "ship/AICmdFlyTo.h"

namespace {

// Runs docking commands to their end or one step at a time, with the docking and completion events
// recorded for each test.
class AIDocking : public StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        Record("onShipDocked");
        Record("onAICompleted");
    }
    // Steps until the ship's command ends or the steps run out; answers the
    // steps taken.
    int StepUntilDone(Ship* ship, int maxSteps) {
        // A result equal to maxSteps normally means that the command was still running when the
        // steps ran out, so callers expect fewer.
        int steps = 0;
        while (ship->AIIsActive() && steps < maxSteps) {
            Step(1.0f / 60);
            ++steps;
        }
        // One more step, left out of the count, runs before the caller looks at the recorded
        // events.
        Step(1.0f / 60);
        return steps;
    }
    // Null when the ship has no command as well as when it has one of another kind.
    const AICmdDock* Dock(const Ship* ship) { return dynamic_cast<const AICmdDock*>(ship->GetAICommand()); }
};

TEST_F(AIDocking, AShipDocksAtASurfacePortByAutopilot) {
    SpaceStation* station = AddLoneStation("Tharsis Spaceport");
    ASSERT_NE(station, nullptr);
    StationShip* ship = AddShip("courier", station, vector3d(2000, 3000, 1000));
    ship->AIDock(station);
    // At 60 steps a second the limit is 36000 steps, ten minutes of flight.
    const int steps = StepUntilDone(ship, 60 * 600);
    EXPECT_LT(steps, 60 * 600);
    EXPECT_EQ(ship->GetFlightState(), ShipFlightState::DOCKED);
    EXPECT_EQ(ship->GetDockedWith(), station);
    // Docking is reported before the command's completion, and a success completes with nil where
    // a refusal passes an error name.
    EXPECT_EQ(Seen(1), "onShipDocked 0");
    EXPECT_EQ(Seen(2), "onAICompleted nil");
    EXPECT_EQ(ship->GetPropulsion()->linearThrusterLevels, vector3d(0.0));
}

TEST_F(AIDocking, AShipDocksAtAnOrbitalStationByAutopilot) {
    SpaceStation* station = StationOfType("orbital_hub");
    ASSERT_NE(station, nullptr);
    StationShip* ship = AddShip("courier", station, vector3d(3000, 1000, -2000));
    // Matches the station's motion, so that the approach starts at rest relative to it. The ship's
    // frame is needed for this, hence after AddShip.
    ship->SetVelocity(station->GetVelocityRelTo(ship->GetFrame()));
    ship->AIDock(station);
    const int steps = StepUntilDone(ship, 60 * 900);
    EXPECT_LT(steps, 60 * 900);
    EXPECT_EQ(ship->GetFlightState(), ShipFlightState::DOCKED);
    EXPECT_EQ(ship->GetDockedWith(), station);
}

// The two ships start on either side of the 16 km limit, at 20 and 15 km. Calling AITimeStep
// directly runs their commands once without stepping the whole Space.
TEST_F(AIDocking, FarAwayAFlightTakesOverAndADockedShipIsDoneAtOnce) {
    SpaceStation* station = AddLoneStation("Tharsis Spaceport");
    StationShip* far = AddShip("courier", station, vector3d(0, 20000, 0));
    StationShip* near = AddShip("courier", station, vector3d(0, 15000, 0));
    far->AIDock(station);
    near->AIDock(station);
    EXPECT_FALSE(far->AITimeStep(1.0f / 60));
    EXPECT_FALSE(near->AITimeStep(1.0f / 60));
    ASSERT_NE(Dock(far), nullptr);
    EXPECT_NE(dynamic_cast<const AICmdFlyTo*>(Dock(far)->GetChild()), nullptr);
    char buffer[AICommand::kStatusTextSize];
    far->AIGetStatusText(buffer);
    // rfind with position 0 is a prefix test: it gives 0 when the text starts with "FlyTo: " and
    // npos otherwise. The text is that of the child flight, not of the docking command.
    EXPECT_EQ(std::string(buffer).rfind("FlyTo: ", 0), 0u) << buffer; // 15 km above the pad
    // Within 16 km: clearance, then the flight to the first approach point.
    EXPECT_EQ(Dock(near)->GetState(), 1);
    EXPECT_EQ(station->GetMyDockingPort(near), 0);

    // A flight to a surface port from within 15 km has nowhere to go.
    StationShip* close = AddShip("courier", station, vector3d(0, 10000, 0));
    // True means finished: at 10 km the flight ends on its first step.
    EXPECT_TRUE(AICmdFlyTo(close, station).TimeStepUpdate(StepContext::AtRate(1).length));

    StationShip* docked = AddShip("courier", station, vector3d(0.0));
    // Port 0 is already promised to the ship called near, so this one sits at port 1.
    docked->SetDockedWith(station, 1);
    docked->AIDock(station);
    EXPECT_TRUE(docked->AITimeStep(1.0f / 60));
    EXPECT_EQ(docked->GetAIError(), 0);
}

TEST_F(AIDocking, NoFreeBayIsARefusal) {
    SpaceStation* station = AddLoneStation("Tharsis Spaceport");
    std::vector<StationShip*> others;
    // One ship for each port takes a clearance, placed 100 m apart, which leaves none for the ship
    // that follows.
    for (int i = 0; i < station->GetStationType()->numDockingPorts; ++i) {
        others.push_back(AddShip("courier", station, vector3d(100.0 * i, 5000, 0)));
        ASSERT_TRUE(station->GetDockingClearance(others.back()));
    }
    // The handler keeps the error in a Lua global and has to be registered before the command
    // ends.
    ASSERT_EQ(luaL_dostring(L, "Event.Register('onAICompleted', function(ship, e) err = e end)"), LUA_OK);
    StationShip* ship = AddShip("courier", station, vector3d(0, 8000, 0));
    ship->AIDock(station);
    // The refusal ends the command on its first step rather than leaving the ship waiting.
    EXPECT_TRUE(ship->AITimeStep(1.0f / 60));
    Step(1.0f / 60);
    lua_getglobal(L, "err");
    EXPECT_STREQ(lua_tostring(L, -1), "REFUSED_PERM");
    lua_pop(L, 1);
}

TEST_F(AIDocking, ADockingShipSavedWithItsFlightComesBack) {
    SpaceStation* station = AddLoneStation("Tharsis Spaceport");
    StationShip* ship = AddShip("courier", station, vector3d(0, 8000, 0));
    ship->AIDock(station);
    Step(1.0f / 60);
    // At 8 km the ship is inside the 16 km limit, so a single step gets it a clearance and a child
    // flight to save.
    ASSERT_EQ(Dock(ship)->GetState(), 1);
    nlohmann::json doc = SavedSpace(*m_space);
    // Points into doc, so the edit made through it further down changes doc itself.
    nlohmann::json* saved = nullptr;
    for (auto& b : doc["space"]["bodies"])
        if (b.contains("ship"))
            saved = &b["ship"];
    ASSERT_NE(saved, nullptr);
    const nlohmann::json& dock = (*saved)["ai_command"];
    EXPECT_EQ(dock["state"], 1);
    // The nested command is the flight, saved under the number 2.
    EXPECT_EQ(dock["common_ai_command"]["ai_command"]["common_ai_command"]["command_name"], 2);
    // The saved Space is destroyed before its copy is loaded, so the two never exist together.
    m_space.reset();
    {
        Space loaded(nullptr, TestGalaxy(), doc, m_time);
        nlohmann::json again = SavedSpace(loaded);
        EXPECT_EQ(again, doc);
    }
    // A docking target that is not a station: the ship itself.
    nlohmann::json& command = (*saved)["ai_command"];
    // The index is valid but names a ship, so loading must fail on the kind of body and not on its
    // range.
    command["index_for_target"] = command["common_ai_command"]["index_for_body"];
    const nlohmann::json bad = doc;
    EXPECT_THROW(Space(nullptr, TestGalaxy(), bad, m_time), SavedGameCorruptException);
    // The fixture has had no Space since the reset above, so it gets a new one before the test
    // ends.
    m_space = std::make_unique<Space>(nullptr, TestGalaxy(), SystemPath(0, 0, 0, 0));
}

} // namespace
