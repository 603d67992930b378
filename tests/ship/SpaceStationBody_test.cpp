// The station as a body: parking slots, interior light, spin and its
// drawing-time turn back, the target indicator of the player's bay.

#include "StationTest.h"

#include <cmath>

namespace {

using StationBody = StationTest;

TEST_F(StationBody, ParkingSlotsOnlyAroundOrbitalStations) {
    SpaceStation* hub = StationOfType("orbital_hub");
    SpaceStation* port = StationOfType("surface_port");
    ASSERT_NE(hub, nullptr);
    ASSERT_NE(port, nullptr);
    int slot = -1;
    for (int expected = 0; expected < 4; expected++) {
        ASSERT_TRUE(hub->AllocateStaticSlot(slot));
        EXPECT_EQ(slot, expected);
    }
    slot = 7;
    EXPECT_FALSE(hub->AllocateStaticSlot(slot));
    EXPECT_FALSE(port->AllocateStaticSlot(slot));
    EXPECT_EQ(slot, 7);
}

TEST_F(StationBody, InteriorLightFadesOverThirtyMetresFromTheBound) {
    SpaceStation* hub = StationOfType("orbital_hub");
    // The hub's "interior" capsule runs 150 m up and down its axis, 120 m
    // wide: 130 m off the axis is 10 m outside it.
    struct Case {
        double offAxis;
        bool lit;
        double intensity;
    };
    for (const Case& c : {Case{130, true, 20.0 / 30}, Case{100, true, 1.0}, Case{149.99, true, 0.01 / 30},
                          Case{150, false, 0}, Case{400, false, 0}}) {
        SCOPED_TRACE(c.offAxis);
        StationShip* ship = AddShip("courier", hub, vector3d(0.0));
        ship->SetPosition(hub->GetPosition() + vector3d(c.offAxis, 20, 0));
        Color4ub colour(1, 2, 3, 4);
        double intensity = -1;
        EXPECT_EQ(hub->CalcInteriorLighting(ship, colour, intensity), c.lit);
        if (c.lit) {
            EXPECT_EQ(colour, Color4ub(128, 128, 128, 255));
            EXPECT_NEAR(intensity, c.intensity, 1e-4);
        } else {
            EXPECT_EQ(colour, Color4ub(1, 2, 3, 4));
            EXPECT_EQ(intensity, -1);
        }
        m_space->KillBody(ship);
    }
}

TEST_F(StationBody, SpinsAboutItsYAxisAndDrawsTurnedBack) {
    SpaceStation* hub = StationOfType("orbital_hub");
    EXPECT_EQ(hub->GetAngVelocity(), vector3d(0, double(0.02f), 0)); // kept in single precision
    const matrix3x3d before = hub->GetOrient();
    Step(0.5f);
    // Turned by 0.01 rad about y: x goes towards -z.
    const matrix3x3d turn = hub->GetOrient() * before.Transpose();
    const double a = double(0.5f * 0.02f);
    EXPECT_NEAR(turn[0], std::cos(a), 1e-12);
    EXPECT_NEAR(turn[2], std::sin(a), 1e-12);
    EXPECT_NEAR(turn[6], -std::sin(a), 1e-12);
    EXPECT_NEAR(turn[4], 1.0, 1e-12);
    // Drawn a quarter of the way through the next step: turned back by
    // three quarters of the last turn.
    hub->UpdateInterpTransform(0.25);
    const matrix3x3d drawn = hub->GetInterpOrient() * before.Transpose();
    EXPECT_NEAR(drawn[2], std::sin(0.25 * a), 1e-12);
}

TEST_F(StationBody, ThePlayersTargetIsItsBayUntilItArrives) {
    SpaceStation* hub = StationOfType("orbital_hub");
    StationShip* player = AddShip("courier", hub, vector3d(0, 3000, 0));
    player->player = true;
    EXPECT_EQ(hub->GetTargetIndicatorPosition(), vector3d(0.0));
    ASSERT_TRUE(hub->GetDockingClearance(player));
    const vector3d target = hub->GetTargetIndicatorPosition();
    EXPECT_NEAR(target.x, 0, 1e-4);
    EXPECT_NEAR(target.y, 100, 1e-4);
    EXPECT_NEAR(target.z, -50, 1e-4);
    player->SetDockedWith(hub, 0);
    EXPECT_EQ(hub->GetTargetIndicatorPosition(), vector3d(0.0));
}

} // namespace
