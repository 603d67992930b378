// The player's ship docks on a surface pad and in an orbital bay by its
// controls fed SDL key events, and launches at cruise speed, following the
// station.

#include "PlayerTest.h"
#include "StationTest.h"

#include "scenegraph/MatrixTransform.h"
#include "scenegraph/Model.h"
#include "ship/Axes.h"
#include "ship/StationMath.h"

#include <functional>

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

// Through the top entrance of a spinning orbital station and onto its first
// bay's pad by the keys alone: following the station's spin (the HUD's
// follow mode), the gear lowered with N, down the spin axis with S, braked
// with W level with the pad, then across to it with F; the pad's contact
// docks the ship.
TEST_F(PlayerStation, DocksInAnOrbitalBayByItsControls) {
    Record("onPlayerDocked");
    SpaceStation* hub = StationOfType("orbital_hub");
    ASSERT_NE(hub, nullptr);
    SpaceStation* station = AddLoneStation(hub->GetLabel());
    ASSERT_NE(station, nullptr);
    ASSERT_FALSE(station->IsGroundStation());
    auto* player = new Player("courier");
    player->SetFrame(station->GetFrame());
    player->SetPosition(station->GetPosition() + station->GetOrient() * vector3d(0, 400, 0));
    m_space->AddBody(player);
    ASSERT_TRUE(station->GetDockingClearance(player));
    const int bay = station->GetMyDockingPort(player);
    ASSERT_EQ(bay, 0);
    // Upright to the pad, its nose out of the entrance.
    player->SetOrient(StationMath::RotationOf(station->GetDockedBayTransform(bay)));
    player->SetAngVelocity(station->GetAngVelocity());
    PlayerShipController* c = player->GetPlayerController();
    c->SetFollowTarget(station);
    c->SetFollowMode(FollowMode::FOLLOW_ORI);

    // Where the ship is and how it moves in the station's own axes.
    auto local = [&] {
        return station->GetOrient().Transpose() * (player->GetPosition() - station->GetPosition());
    };
    auto localVelocity = [&] { return station->GetOrient().Transpose() * player->GetVelocityRelTo(station); };
    auto hold = [&](SDL_Keycode key, const std::function<bool()>& until, int maxSteps) {
        Input({KeyEvent(key, true)});
        for (int i = 0; i < maxSteps && !until(); i++)
            Step(1.0f / 60);
        Input({KeyEvent(key, false)});
    };

    Input({KeyEvent(SDLK_n, true), KeyEvent(SDLK_n, false)});
    for (int i = 0; i < 600 && player->GetWheelState() < 1.0f; i++)
        Step(1.0f / 60);
    ASSERT_EQ(player->GetWheelState(), 1.0f);
    // Down the axis at 10 m/s, braking in time to stop level with the pad.
    hold(
        SDLK_s, [&] { return localVelocity().y < -10; }, 600);
    for (int i = 0; i < 60 * 60 && local().y > 112; i++)
        Step(1.0f / 60);
    hold(
        SDLK_w, [&] { return localVelocity().y > -0.2; }, 600);
    const vector3d stop = local();
    EXPECT_NEAR(stop.y, 110, 10);
    EXPECT_NEAR(stop.x, 0, 10);
    EXPECT_NEAR(stop.z, 0, 10);
    // Across to the pad at 3 m/s; the station takes the ship on contact.
    hold(
        SDLK_f, [&] { return localVelocity().z < -3; }, 600);
    for (int i = 0; i < 60 * 60 && player->GetFlightState() != ShipFlightState::DOCKED; i++)
        Step(1.0f / 60);
    ASSERT_EQ(player->GetFlightState(), ShipFlightState::DOCKED);
    EXPECT_EQ(player->GetDockedStation(), station);
    EXPECT_EQ(Seen(1), "onPlayerDocked 0");
}

// Launched by hand from an orbital bay, the ship flies out by itself: the
// doors over the exit open for it, as for a launch by the stages, and close
// once it has flown clear of the station; thrust forward at once carries it
// out of its bay towards them.
TEST_F(PlayerStation, LaunchByHandFromAnOrbitalBayOpensTheDoorsUntilTheShipIsOut) {
    SpaceStation* station = StationOfType("orbital_hub");
    ASSERT_NE(station, nullptr);
    auto* player = new Player("courier");
    player->SetFrame(station->GetFrame());
    m_space->AddBody(player);
    player->SetDockedWith(station, 0);
    ASSERT_EQ(player->GetFlightState(), ShipFlightState::DOCKED);
    for (int i = 0; i < 60; i++)
        Step(1.0f / 60);
    EXPECT_EQ(station->GetDoorAnimationState(), 0.0);

    ASSERT_TRUE(player->Undock());
    ASSERT_EQ(player->GetFlightState(), ShipFlightState::FLYING);
    EXPECT_GT(station->GetDoorAnimationStep(), 0.0);
    auto local = [&] {
        return station->GetOrient().Transpose() * (player->GetPosition() - station->GetPosition());
    };
    const vector3d docked = local();
    // W at once: out of the bay along the ship's nose, the station's y axis,
    // while the doors open (0.3 a second).
    Input({KeyEvent(SDLK_w, true)});
    // Where the door over the exits is drawn, across the opening.
    auto door = [&] {
        auto* node =
            dynamic_cast<SceneGraph::MatrixTransform*>(station->GetModel()->GetRoot()->FindNode("door"));
        return node ? node->GetTransform().GetTranslate().x : -1.0f;
    };
    EXPECT_NEAR(door(), 0.0f, 1e-3);
    for (int i = 0; i < 4 * 60; i++)
        Step(1.0f / 60);
    EXPECT_EQ(station->GetDoorAnimationState(), 1.0);
    // Slid aside by the opening's width and more (tools/make_station_models.py).
    EXPECT_NEAR(door(), 170.0f, 1e-3);
    EXPECT_GT(local().y - docked.y, 50.0);
    Input({KeyEvent(SDLK_w, false)});

    // Clear of the station, the doors close again.
    player->SetPosition(station->GetPosition() +
                        station->GetOrient() * vector3d(0, 2 * station->GetPhysRadius(), 0));
    Step(1.0f / 60);
    EXPECT_LT(station->GetDoorAnimationStep(), 0.0);
    for (int i = 0; i < 4 * 60; i++)
        Step(1.0f / 60);
    EXPECT_EQ(station->GetDoorAnimationState(), 0.0);
    EXPECT_NEAR(door(), 0.0f, 1e-3);
}
