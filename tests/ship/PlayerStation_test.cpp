// The player's ship docks at an orbital station by its controls fed SDL key
// events, and launches from it at cruise speed, following the station.

#include "PlayerTest.h"
#include "StationTest.h"

#include "ship/Axes.h"
#include "ship/StationMath.h"

using InputTest::KeyEvent;
using FlightControlState = ShipControllerFlightControlState;

namespace {

class PlayerStation : public StationTest, public PlayerControls {
protected:
    void SetUp() override {
        StationTest::SetUp();
        Start();
    }
    void TearDown() override {
        m_space.reset();
        Stop();
        StationTest::TearDown();
    }
};

} // namespace

TEST_F(PlayerStation, DocksOnAPadByItsControlsAndTakesOff) {
    Record("onPlayerDocked");
    Record("onPlayerUndocked");
    SpaceStation* station = AddLoneStation("Tharsis Spaceport");
    ASSERT_NE(station, nullptr);
    ASSERT_TRUE(station->IsGroundStation());
    const matrix4x4d pad = station->GetDockedBayTransform(0);
    const matrix3x3d padOrient = StationMath::RotationOf(pad);
    auto* player = new Player("courier");
    player->SetFrame(station->GetFrame());
    player->SetPosition(pad * vector3d(0, 20, 0));
    player->SetOrient(padOrient);
    m_space->AddBody(player);
    PlayerShipController* c = player->GetPlayerController();

    // N lowers the gear; F thrusts down towards the pad until the ship
    // sinks at 2 m/s, then it drifts onto the pad.
    Input({KeyEvent(SDLK_n, true), KeyEvent(SDLK_n, false)});
    for (int i = 0; i < 600 && player->GetWheelState() < 1.0f; i++)
        Step(1.0f / 60);
    ASSERT_EQ(player->GetWheelState(), 1.0f);
    ASSERT_TRUE(station->GetDockingClearance(player));
    ASSERT_EQ(station->GetMyDockingPort(player), 0);
    auto sinkSpeed = [&] { return -(padOrient.Transpose() * player->GetVelocity()).y; };
    Input({KeyEvent(SDLK_f, true)});
    for (int i = 0; i < 120 && sinkSpeed() < 2.0; i++)
        Step(1.0f / 60);
    Input({KeyEvent(SDLK_f, false)});
    EXPECT_GT(sinkSpeed(), 1.5);
    for (int i = 0; i < 60 * 60 && player->GetFlightState() != ShipFlightState::DOCKED; i++)
        Step(1.0f / 60);
    ASSERT_EQ(player->GetFlightState(), ShipFlightState::DOCKED);
    EXPECT_EQ(player->GetDockedStation(), station);
    EXPECT_EQ(Seen(1), "onPlayerDocked 0");
    EXPECT_EQ(c->GetFlightControlState(), FlightControlState::CONTROL_MANUAL);

    // Launched by hand from a surface port: cruise control at 2 m/s up, no
    // follow target; W then flies the ship forward.
    ASSERT_TRUE(player->Undock());
    EXPECT_EQ(player->GetFlightState(), ShipFlightState::FLYING);
    EXPECT_EQ(c->GetFlightControlState(), FlightControlState::CONTROL_FIXSPEED);
    EXPECT_EQ(c->GetCruiseDirection(), CruiseDirection::CRUISE_UP);
    EXPECT_EQ(c->GetCruiseSpeed(), 2.0);
    EXPECT_EQ(c->GetFollowTarget(), nullptr);
    Step(1.0f / 60);
    EXPECT_EQ(Seen(2), "onPlayerUndocked 0");
    for (int i = 0; i < 120; i++)
        Step(1.0f / 60);
    const vector3d up = padOrient.Transpose() * player->GetVelocity();
    EXPECT_NEAR(up.y, 2.0, 0.1);
    Input({KeyEvent(SDLK_v, true), KeyEvent(SDLK_v, false)}); // manual flight
    Input({KeyEvent(SDLK_w, true)});
    for (int i = 0; i < 60; i++)
        Step(1.0f / 60);
    EXPECT_LT((padOrient.Transpose() * player->GetVelocity()).z, -10.0);
}

// From an orbital station the take-off carries the station's spin at the
// ship's place and pushes it 0.05 m/s up; the station becomes the follow
// target with its rotation.
TEST_F(PlayerStation, TakeoffFromAnOrbitalStationFollowsItsSpin) {
    SpaceStation* station = StationOfType("orbital_hub");
    ASSERT_NE(station, nullptr);
    auto* player = new Player("courier");
    player->SetFrame(station->GetFrame());
    const vector3d p = station->GetPosition() + station->GetOrient() * vector3d(30, 100, 0);
    player->SetPosition(p);
    player->SetOrient(station->GetOrient());
    m_space->AddBody(player);
    player->SetFlightState(ShipFlightState::DOCKED);
    player->DoFixspeedTakeoff(station);
    PlayerShipController* c = player->GetPlayerController();
    EXPECT_EQ(c->GetFollowTarget(), station);
    EXPECT_EQ(c->GetFollowMode(), FollowMode::FOLLOW_ORI);
    EXPECT_EQ(c->GetFlightControlState(), FlightControlState::CONTROL_FIXSPEED);
    const vector3d w = station->GetAngVelocity();
    const vector3d up = Axes::Column(player->GetOrient(), 1);
    EXPECT_EQ(player->GetAngVelocity(), w);
    EXPECT_EQ(player->GetPosition(), p + up * 0.01);
    EXPECT_EQ(player->GetVelocity(), w.Cross(p) + up * 0.05);
}
