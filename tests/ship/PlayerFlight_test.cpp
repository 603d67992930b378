// The player's flight assistance and mouse steering: cruise speed, latch
// and limits, the speed limiter, drift, heading holds and the mouse heading.

#include "PlayerTest.h"

#include "ship/Axes.h"
#include "ship/Propulsion.h"

using InputTest::KeyEvent;
using FlightControlState = ShipControllerFlightControlState;
using Request = PlayerShipController::StepRequest;

TEST_F(PlayerTest, CruiseSpeedLatchesAtZeroAndIsClamped) {
    struct Case {
        double start, delta, speed;
        bool latched;
    } cases[] = {
        {3, -5, 0, true},   // crosses zero: held there
        {0, -5, -5, false}, // from exactly 0: never latches
        {-2, 2, 0, true},   // reaching 0 from below latches
        {10, -4, 6, false}, // no crossing
        {3.9e8, 1e8, 3e8, false}, {-3.9e8, -1, -3e8, false},
    };
    for (const Case& k : cases) {
        auto fresh = std::make_unique<PlayerShipController>();
        fresh->ChangeCruiseSpeed(k.start);
        fresh->AdjustCruiseSpeed(k.delta);
        EXPECT_EQ(fresh->GetCruiseSpeed(), k.speed) << k.start << " + " << k.delta;
        EXPECT_EQ(fresh->IsCruiseSpeedLatched(), k.latched) << k.start << " + " << k.delta;
    }
}

TEST_F(PlayerTest, SpeedKeyChangesCruiseByFivePercentAtLeastOne) {
    Player* player = AddPlayer();
    PlayerShipController* c = player->GetPlayerController();
    c->SetFlightControlState(FlightControlState::CONTROL_FIXSPEED);
    EXPECT_EQ(c->GetCruiseSpeed(), 0.0); // matched to the ship at rest
    c->ChangeCruiseSpeed(10);
    Input({KeyEvent(SDLK_RETURN, true)});
    Step(1.0f / 60);
    EXPECT_DOUBLE_EQ(c->GetCruiseSpeed(), 11);
    c->ChangeCruiseSpeed(400 - c->GetCruiseSpeed());
    Step(1.0f / 60);
    EXPECT_DOUBLE_EQ(c->GetCruiseSpeed(), 420);
    // Right Shift slows down; with the limiter at 100 the cruise speed is cut.
    Input({KeyEvent(SDLK_RETURN, false)});
    c->SetSpeedLimit(100);
    c->SetSpeedLimiterActive(true);
    Step(1.0f / 60);
    EXPECT_EQ(c->GetCruiseSpeed(), 100);
}

TEST_F(PlayerTest, SpeedLimiterHoldsThePredictedVelocityAtTheLimit) {
    Player* player = AddPlayer();
    PlayerShipController* c = player->GetPlayerController();
    c->SetSpeedLimit(100);
    c->SetSpeedLimiterActive(true);
    player->SetVelocity(vector3d(0, 0, -99.9));
    // Full forward: the prediction passes 100 m/s, the request becomes a
    // velocity of exactly 100 along it.
    Request r;
    r.velocity = vector3d(0, 0, -1);
    c->ApplySpeedLimiter(1.0f / 60, r);
    EXPECT_TRUE(r.matchVelocity);
    EXPECT_NEAR(r.velocity.Length(), 100, 1e-9);
    EXPECT_NEAR(r.velocity.z, -100, 1e-9);
    // No thrust, no outside force: the prediction stays at 99.9, nothing
    // changes.
    Request idle;
    c->ApplySpeedLimiter(1.0f / 60, idle);
    EXPECT_FALSE(idle.matchVelocity);
    // At rest with a negative limit the prediction has no direction: left alone.
    player->SetVelocity(vector3d(0.0));
    c->SetSpeedLimit(-5);
    Request rest;
    c->ApplySpeedLimiter(1.0f / 60, rest);
    EXPECT_FALSE(rest.matchVelocity);
    EXPECT_EQ(rest.velocity, vector3d(0.0));
}

TEST_F(PlayerTest, DriftingBetweenTenAndAThousandMetresPerSecond) {
    Player* player = AddPlayer();
    PlayerShipController* c = player->GetPlayerController();
    c->ChangeCruiseSpeed(50); // along the nose, -z
    struct Case {
        double sideways;
        bool drifting;
    } cases[] = {{0, false}, {10, false}, {10.001, true}, {999, true}, {1000, false}, {2000, false}};
    for (const Case& k : cases) {
        player->SetVelocity(vector3d(k.sideways, 0, -50));
        EXPECT_EQ(c->IsShipDrifting(), k.drifting) << k.sideways;
    }
}

TEST_F(PlayerTest, MouseStepLimitAndHeading) {
    struct Case {
        double c, s, expected;
    } cases[] = {{0.9, 0.1, 0}, {0.9, -0.5, -0.2}, {0.1, 0.5, 0.2}, {-0.9, 0.1, 0.1}, {0, -0.05, -0.05}};
    for (const Case& k : cases)
        EXPECT_DOUBLE_EQ(PlayerShipController::LimitMouseStep(k.c, k.s), k.expected) << k.c << " " << k.s;

    // FOVVertical 65 (the default), aim sensitivity 1: 4 pixels turn the
    // heading by 4 * 1 * 0.0013 rad, 40 pixels by 40 * (90 / 65) * 0.0013.
    Player* player = AddPlayer();
    PlayerShipController* c = player->GetPlayerController();
    m_input->NewFrame();
    m_input->mouseButton[SDL_BUTTON_RIGHT] = Input::Manager::Held;
    const vector3d nose(0, 0, -1);
    for (const auto& [dx, angle] : {std::pair{4, 4 * 0.0013}, std::pair{40, 40 * (90.0 / 65.0) * 0.0013}}) {
        Request first, second;
        c->ApplyManualInput(StepContext::AtRate(1), 0, 0, first); // takes the nose as heading
        EXPECT_TRUE(c->IsMouseActive());
        c->ApplyManualInput(StepContext::AtRate(1), dx, 0, second);
        const vector3d heading = c->GetMouseDirectionInFrame();
        EXPECT_NEAR(std::acos(heading.Dot(nose)), angle, 1e-9) << dx;
        EXPECT_GT(heading.x, 0); // yaw to the right
        // Released: the mouse lets go; pressed again it starts from the nose.
        m_input->mouseButton[SDL_BUTTON_RIGHT] = Input::Manager::Up;
        Request off;
        c->ApplyManualInput(StepContext::AtRate(1), 0, 0, off);
        EXPECT_FALSE(c->IsMouseActive());
        m_input->mouseButton[SDL_BUTTON_RIGHT] = Input::Manager::Held;
    }
}

TEST_F(PlayerTest, HeadingHoldsTurnTowardsTheirDirection) {
    Player* player = AddPlayer(vector3d(1e7, 0, 0));
    PlayerShipController* c = player->GetPlayerController();
    // At rest the forward hold has no direction: no turn is asked.
    c->SetFlightControlState(FlightControlState::CONTROL_FIXHEADING_FORWARD);
    for (int i = 0; i < 10; i++)
        Step(1.0f / 60);
    EXPECT_EQ(player->GetAngVelocity(), vector3d(0.0));
    // Radially outward is +x, to the right of the nose: the ship yaws right
    // (negative y in body axes) until its nose points there.
    c->SetFlightControlState(FlightControlState::CONTROL_FIXHEADING_RADIALLY_OUTWARD);
    for (int i = 0; i < 60 * 30; i++)
        Step(1.0f / 60);
    const vector3d nose = -Axes::Column(player->GetOrient(), 2);
    EXPECT_GT(nose.x, 0.999);
    // Kill-rotation ends in manual flight once the turn has stopped.
    c->SetFlightControlState(FlightControlState::CONTROL_FIXHEADING_KILLROT);
    for (int i = 0; i < 60 * 30 && c->GetFlightControlState() != FlightControlState::CONTROL_MANUAL; i++)
        Step(1.0f / 60);
    EXPECT_EQ(c->GetFlightControlState(), FlightControlState::CONTROL_MANUAL);
    EXPECT_LT(player->GetAngVelocity().Length(), 1e-4);
}

TEST_F(PlayerTest, TurnRateBrakesInTime) {
    Player* player = AddPlayer();
    PlayerShipController* c = player->GetPlayerController();
    // 0.1 rad to the right of the nose, one step of 1/60 s: the rate is the
    // smaller of half the angle per step (3 rad/s) and the braking speed
    // 0.95 sqrt(2 a 0.1), a the type's angular acceleration.
    const double theta = 0.1;
    const vector3d target(std::sin(theta), 0, -std::cos(theta));
    const double a = player->GetShipType()->angularThrust / player->GetAngularInertia();
    const vector3d w = c->TurnRateTowards(1.0f / 60, target, vector3d(1.0));
    EXPECT_NEAR(w.Length(), std::min(3.0, 0.95 * std::sqrt(2 * a * theta)), 1e-9);
    EXPECT_LT(w.y, 0); // a turn to the right is about -y
    EXPECT_EQ(c->TurnRateTowards(1.0f / 60, vector3d(0, 0, -1), vector3d(1.0)), vector3d(0.0));
}

// The controller's mouse steering factor is the setting "AimSensitivity",
// read when the controller is made (1 without it); the settings' own
// "AimingSensitivity" belongs to the scripts and leaves it alone.
TEST_F(PlayerTest, AimSensitivitySettingScalesTheMouseTurn) {
    struct Case {
        const char* key;
        float value;
        double factor;
    } cases[] = {{nullptr, 0, 1.0},
                 {"AimSensitivity", 2.5f, 2.5},
                 {"AimSensitivity", 0.5f, 0.5},
                 {"AimingSensitivity", 3.0f, 1.0}};
    const vector3d nose(0, 0, -1);
    for (const Case& k : cases) {
        m_settings->SetFloat("AimSensitivity", 1.0f);
        if (k.key)
            m_settings->SetFloat(k.key, k.value);
        Player* player = AddPlayer();
        PlayerShipController* c = player->GetPlayerController();
        m_input->NewFrame();
        m_input->mouseButton[SDL_BUTTON_RIGHT] = Input::Manager::Held;
        Request first, second;
        c->ApplyManualInput(StepContext::AtRate(1), 0, 0, first);
        c->ApplyManualInput(StepContext::AtRate(1), 4, 0, second);
        // 4 pixels at FOVVertical 65: 4 * factor * 0.0013 rad.
        EXPECT_NEAR(std::acos(c->GetMouseDirectionInFrame().Dot(nose)), 4 * k.factor * 0.0013, 1e-9)
            << (k.key ? k.key : "none") << " " << k.value;
        m_input->mouseButton[SDL_BUTTON_RIGHT] = Input::Manager::Up;
        m_space->KillBody(player);
        Step(1.0f / 60);
    }
}
