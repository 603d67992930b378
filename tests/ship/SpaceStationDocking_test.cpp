// Real ships dock at the shipped station models through every stage and
// launch again.

#include "StationTest.h"

#include "scenegraph/NavLights.h"
#include "ship/Propulsion.h"
#include "ship/StationMath.h"

namespace {

using Stage = DockStage;

class StationDocking : public StationTest {
protected:
    // Steps until the bay leaves `stage`, at most `limit` steps; the stages
    // seen on the way are appended to `path`.
    int StepWhile(SpaceStation* station, int bay, Stage stage, int limit, std::vector<Stage>& path) {
        int steps = 0;
        while (station->GetShipDocking()[size_t(bay)].stage == stage && steps < limit) {
            Step(1.0f / 60);
            ++steps;
        }
        path.push_back(station->GetShipDocking()[size_t(bay)].stage);
        return steps;
    }
    // The ship's pose matches its docked pose in the bay.
    void ExpectDockedPose(SpaceStation* station, Ship* ship, int bay, double tolerance) {
        const matrix4x4d d = station->GetDockedBayTransform(bay) *
                             StationMath::Translation(vector3d(0, -ship->GetLandingPosOffset(), 0));
        EXPECT_NEAR((ship->GetPosition() - d.GetTranslate()).Length(), 0.0, tolerance);
        const matrix3x3d r = StationMath::RotationOf(d);
        for (int i = 0; i < 9; i++)
            EXPECT_NEAR(ship->GetOrient()[i], r[i], 1e-6) << i;
    }
};

TEST_F(StationDocking, OrbitalFromThePortThroughEveryStageAndOut) {
    Record("onShipDocked");
    Record("onShipUndocked");
    SpaceStation* station = StationOfType("orbital_hub");
    ASSERT_NE(station, nullptr);
    // Just above the top port's entrance surface, falling onto it.
    StationShip* ship = AddShip("courier", station, vector3d(0, 275, 0));
    ship->SetVelocity(station->GetOrient() * vector3d(0, -5, 0));
    ASSERT_TRUE(station->GetDockingClearance(ship));
    const int bay = station->GetMyDockingPort(ship);
    ASSERT_EQ(bay, 0);
    std::vector<Stage> path;
    StepWhile(station, bay, Stage::CLEARANCE_GRANTED, 600, path);
    ASSERT_EQ(path.back(), Stage::DOCK_ANIMATION_1);
    EXPECT_EQ(ship->GetFlightState(), ShipFlightState::DOCKING);
    // From about 260 m above the stage's locator on the axis at 30 m/s.
    const int first = StepWhile(station, bay, Stage::DOCK_ANIMATION_1, 2000, path);
    EXPECT_NEAR(first / 60.0, 160.0 / 30.0, 0.3);
    // 50 m sideways to the bay's locator at 10 m/s (the ship ends above it,
    // on its gear).
    const int second = StepWhile(station, bay, Stage::DOCK_ANIMATION_2, 2000, path);
    EXPECT_NEAR(second / 60.0, 5.0, 0.1);
    while (station->GetShipDocking()[size_t(bay)].stage != Stage::DOCKED && path.size() < 10)
        StepWhile(station, bay, path.back(), 600, path);
    EXPECT_EQ(path, (std::vector<Stage>{Stage::DOCK_ANIMATION_1, Stage::DOCK_ANIMATION_2, Stage::LEVELING,
                                        Stage::REPOSITION, Stage::DOCKED}))
        << path.size();
    EXPECT_EQ(ship->GetFlightState(), ShipFlightState::DOCKED);
    EXPECT_EQ(ship->GetDockedStation(), station);
    EXPECT_EQ(SeenCount(), 1);
    EXPECT_EQ(Seen(1), "onShipDocked 0");
    // Docked ships turn with the station.
    for (int i = 0; i < 240; i++)
        Step(1.0f / 60);
    // Docked where the last stage's end left it, within millimetres.
    ExpectDockedPose(station, ship, bay, 1e-2);
    EXPECT_NEAR(station->GetDoorAnimationState(), 0.0, 1e-9);

    ASSERT_TRUE(ship->Undock());
    EXPECT_EQ(ship->GetFlightState(), ShipFlightState::UNDOCKING);
    EXPECT_TRUE(station->GetPorts()[0].inUse);
    path.clear();
    const int out = StepWhile(station, bay, Stage::UNDOCK_ANIMATION_1, 2000, path);
    EXPECT_EQ(path.back(), Stage::NONE);
    // Back onto the axis from the docked pose, 50 m less the height on the
    // gear, at 10 m/s.
    EXPECT_NEAR(out / 60.0, 5.0 + ship->GetLandingPosOffset() / 10.0, 0.1);
    EXPECT_EQ(ship->GetFlightState(), ShipFlightState::FLYING);
    EXPECT_FALSE(station->GetPorts()[0].inUse);
    EXPECT_EQ(station->GetShipDocking()[size_t(bay)].ship, nullptr);
    // Full thrust forward, out of the top port: up the station's y axis.
    EXPECT_EQ(ship->GetPropulsion()->linearThrusterLevels.z, -1.0);
    for (int i = 0; i < 120; i++)
        Step(1.0f / 60);
    const vector3d rel = station->GetOrient().Transpose() * (ship->GetPosition() - station->GetPosition());
    EXPECT_GT(rel.y, 110.0);
    EXPECT_EQ(Seen(2), "onShipUndocked 0");
}

TEST_F(StationDocking, SurfaceFromTouchdownThroughEveryStageAndOut) {
    Record("onShipDocked");
    Record("onShipUndocked");
    SpaceStation* station = AddLoneStation("Tharsis Spaceport");
    ASSERT_NE(station, nullptr);
    ASSERT_TRUE(station->IsGroundStation());
    const matrix4x4d pad = station->GetDockedBayTransform(0);
    // Gear down, level, slowly down onto pad 1, 3 m off its centre.
    StationShip* ship = AddShip("courier", station, vector3d(0.0));
    ship->SetPosition(pad * vector3d(3, 4, 0));
    ship->SetVelocity(StationMath::RotationOf(pad) * vector3d(0, -2, 0));
    ship->GearDown();
    ASSERT_TRUE(station->GetDockingClearance(ship));
    ASSERT_EQ(station->GetMyDockingPort(ship), 0);
    std::vector<Stage> path;
    StepWhile(station, 0, Stage::CLEARANCE_GRANTED, 600, path);
    ASSERT_EQ(path.back(), Stage::LEVELING);
    EXPECT_EQ(ship->GetFlightState(), ShipFlightState::DOCKING);
    while (station->GetShipDocking()[0].stage != Stage::DOCKED && path.size() < 10)
        StepWhile(station, 0, path.back(), 600, path);
    EXPECT_EQ(path, (std::vector<Stage>{Stage::LEVELING, Stage::REPOSITION, Stage::DOCKED}));
    EXPECT_EQ(ship->GetFlightState(), ShipFlightState::DOCKED);
    // Docked where it came down: 3 m off centre is within the pad's offset.
    const vector3d local =
        StationMath::RotationOf(pad).Transpose() * (ship->GetPosition() - pad.GetTranslate());
    EXPECT_NEAR(local.x, 3.0, 1e-6);
    EXPECT_NEAR(local.y, -ship->GetLandingPosOffset(), 1e-6);

    ASSERT_TRUE(ship->Undock());
    // No undocking animation: flying in the same call, up at full thrust.
    EXPECT_EQ(ship->GetFlightState(), ShipFlightState::FLYING);
    EXPECT_EQ(ship->GetPropulsion()->linearThrusterLevels.y, 1.0);
    EXPECT_EQ(station->GetShipDocking()[0].stage, Stage::NONE);
    Step(1.0f / 60);
    EXPECT_EQ(Seen(1), "onShipDocked 0");
    EXPECT_EQ(Seen(2), "onShipUndocked 0");
}

TEST_F(StationDocking, ClearanceGrantsAndRefusals) {
    Record("onDockingClearanceGranted");
    Record("onDockingClearanceDenied");
    SpaceStation* station = AddLoneStation("Tharsis Spaceport");
    ASSERT_NE(station, nullptr);
    // The player's ship just beyond 100 km with free bays is too far; at
    // 100 km it is granted, and asking again answers true with a denial.
    StationShip* player = AddShip("courier", station, vector3d(100000.5, 0, 0));
    player->player = true;
    EXPECT_FALSE(station->GetDockingClearance(player));
    player->SetPosition(station->GetPosition() + vector3d(100000, 0, 0));
    EXPECT_TRUE(station->GetDockingClearance(player));
    EXPECT_TRUE(station->GetDockingClearance(player));
    EXPECT_EQ(station->GetMyDockingPort(player), 0);
    // Other ships at any distance, until the four pads are taken.
    for (int i = 1; i < 4; i++)
        EXPECT_TRUE(station->GetDockingClearance(AddShip("freighter", station, vector3d(1e9, 0, 0))));
    EXPECT_EQ(station->NumShipsDocked(), 4);
    StationShip* late = AddShip("courier", station, vector3d(10, 0, 0));
    EXPECT_FALSE(station->GetDockingClearance(late));
    // A full station refuses the far player for want of bays.
    player->SetPosition(station->GetPosition() + vector3d(2e5, 0, 0));
    StationShip* second = AddShip("courier", station, vector3d(2e5, 0, 0));
    second->player = true;
    EXPECT_FALSE(station->GetDockingClearance(second));
    Step(1.0f / 60);
    const std::vector<std::string> expected = {
        "onDockingClearanceDenied TooFarFromStation",
        "onDockingClearanceGranted nil",
        "onDockingClearanceDenied ClearanceAlreadyGranted",
        "onDockingClearanceGranted nil",
        "onDockingClearanceGranted nil",
        "onDockingClearanceGranted nil",
        "onDockingClearanceDenied NoBaysAvailable",
        "onDockingClearanceDenied NoBaysAvailable",
    };
    ASSERT_EQ(SeenCount(), int(expected.size()));
    for (size_t i = 0; i < expected.size(); i++)
        EXPECT_EQ(Seen(int(i) + 1), expected[i]);
    // The bays blink for the ships with clearance.
    const auto& lights = station->GetNavLights()->GetGroups().at(1);
    EXPECT_EQ(lights.front().color, SceneGraph::NavLights::NAVLIGHT_RIGHT_OR_FREE);
    EXPECT_EQ(lights.front().mask, 0x33);
}

TEST_F(StationDocking, FarOffThePadCentreTheShipSlidesInTenthsOfAMetre) {
    SpaceStation* station = AddLoneStation("Tharsis Spaceport");
    const matrix4x4d pad = station->GetDockedBayTransform(0);
    // A courier's size is hypot(4, 8) = 8.944 m: at a 60 m port it may dock
    // max(12, 30 - 8.944)^2 m² off centre, 21.056 m away; it comes down 25 m
    // off, so it slides ceil((25 - 21.056) / 0.1) = 40 steps.
    StationShip* ship = AddShip("courier", station, vector3d(0.0));
    ship->SetPosition(pad * vector3d(25, 3, 0));
    ship->SetVelocity(StationMath::RotationOf(pad) * vector3d(0, -2, 0));
    ship->GearDown();
    ASSERT_TRUE(station->GetDockingClearance(ship));
    std::vector<Stage> path;
    StepWhile(station, 0, Stage::CLEARANCE_GRANTED, 600, path);
    ASSERT_EQ(path.back(), Stage::LEVELING);
    StepWhile(station, 0, Stage::LEVELING, 600, path);
    ASSERT_EQ(path.back(), Stage::REPOSITION);
    const int steps = StepWhile(station, 0, Stage::REPOSITION, 600, path);
    EXPECT_EQ(steps, 41); // 40 moves, then the step that docks
    EXPECT_EQ(path.back(), Stage::DOCKED);
    const vector3d local =
        StationMath::RotationOf(pad).Transpose() * (ship->GetPosition() - pad.GetTranslate());
    EXPECT_NEAR(local.x, 25 - 40 * double(0.1f), 1e-5);
}

TEST_F(StationDocking, ShipsPutStraightInSitOnThePadCentreAndLeavingShipsFreeTheirPort) {
    SpaceStation* station = StationOfType("orbital_hub");
    StationShip* first = AddShip("courier", station, vector3d(0, 400, 0));
    first->SetDockedWith(station, 0);
    ASSERT_TRUE(first->Undock());
    for (int i = 0; i < 60; i++)
        Step(1.0f / 60);
    // Half-way out: the port is in use, another bay of it can't launch.
    StationShip* second = AddShip("courier", station, vector3d(0, 400, 0));
    second->SetDockedWith(station, 1);
    EXPECT_FALSE(second->Undock());
    // The first ship leaves the world while undocking: its port and bay are
    // free again.
    m_space->KillBody(first);
    Step(1.0f / 60);
    EXPECT_FALSE(station->GetPorts()[0].inUse);
    EXPECT_EQ(station->GetShipDocking()[0].stage, Stage::NONE);
    EXPECT_TRUE(second->Undock());
    // Put straight into bay 1, where the first ship's undocking left offsets.
    StationShip* third = AddShip("courier", station, vector3d(0, 400, 0));
    third->SetDockedWith(station, 0);
    Step(1.0f / 60);
    EXPECT_EQ(third->GetFlightState(), ShipFlightState::DOCKED);
    ExpectDockedPose(station, third, 0, 1e-9);
}

} // namespace
