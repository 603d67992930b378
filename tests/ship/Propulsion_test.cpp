/*
 * Checks the thrust, fuel and steering arithmetic of a Propulsion against numbers worked out by
 * hand. The fixture keeps one bare body and one Propulsion bound to it; Make gives them a mass and
 * limits and fills the tank, then a test asks for levels or a manoeuvre and reads the result from
 * the public fields. The steering calls also take the step h, which SetRate changes, down to 0 for
 * a paused game. Lead directions need no fixture, since they come from a static function.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "../support/BareDynamicBody.h"
#include "../support/TestShipGame.h"
#include "ship/Propulsion.h"
#include "world/DynamicBody.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

class PropulsionTest : public testing::Test {
protected:
    // The steering's step h: one step at that time acceleration.
    void SetRate(double rate) { h = StepContext::AtRate(rate).length; }
    // Binds the same p again on each call, so a test can change mass or limits halfway. Slot 1 of
    // both arrays is the forward direction; an infinite cap leaves the thrust unlimited. The fuel
    // is filled after Init, so the tank is full whatever Init does to it.
    Propulsion& Make(double massKg, float forward = 1e6f, float forwardCap = kInf, float angular = 1e6f) {
        body.SetMass(massKg);
        const float thrust[6] = {1e6f, forward, 1e6f, 1e6f, 1e6f, 1e6f};
        const float caps[6] = {kInf, forwardCap, kInf, kInf, kInf, kInf};
        p.Init(&body, nullptr, 10, 20000, thrust, angular, caps);
        p.thrusterFuel = 1;
        return p;
    }
    // Declared first, so it exists before the body and is destroyed last; p follows body because
    // Init hands it the body's address.
    std::unique_ptr<TestShipGame> m_shipGame = std::make_unique<TestShipGame>();
    BareDynamicBody body;
    Propulsion p;
    // 1/60 s at rate 1, on which the worked numbers below depend.
    float h = StepContext::AtRate(1).length;
};

TEST_F(PropulsionTest, CapsScaleTheUsableThrustAndTheStoredLevels) {
    Make(2e5);
    EXPECT_DOUBLE_EQ(p.GetThrust(THRUSTER_FORWARD), 1e6);
    // 2e5 kg * 2 m/s^2 = 4e5 N of the 1e6 N: the full level stores 0.4.
    Make(2e5, 1e6f, 2.0f);
    EXPECT_DOUBLE_EQ(p.GetThrust(THRUSTER_FORWARD), 4e5);
    p.SetLinThrusterState(vector3d(0, 0, -1));
    EXPECT_NEAR(p.linearThrusterLevels.z, -0.4, 1e-7);
    EXPECT_DOUBLE_EQ(p.GetForwardAcceleration(), 2.0);

    Make(2e5);
    // Each axis is clamped to -1..1 by itself: 2 becomes 1, -3 becomes -1, and 0.5 stays.
    p.SetLinThrusterState(vector3d(2, -3, 0.5));
    EXPECT_EQ(p.linearThrusterLevels, vector3d(1, -1, 0.5));
    // With an empty tank the same request stores zero on every axis, for turning as well.
    p.thrusterFuel = 0;
    p.SetLinThrusterState(vector3d(2, -3, 0.5));
    p.SetAngThrusterState(vector3d(1, 1, 1));
    EXPECT_EQ(p.linearThrusterLevels, vector3d(0.0));
    EXPECT_EQ(p.angularThrusterLevels, vector3d(0.0));
}

TEST_F(PropulsionTest, FuelUseAndStatusCrossings) {
    // Tank 10 t, 20000 m/s, 1e6 N: 1e6 / (10 * 20000 * 10) = 0.5 % per second.
    Make(3e4);
    // One second at full thrust burns 0.005, so 0.051 falls to 0.046 and crosses the 0.05 limit.
    // The flag marks only the step of the crossing: the next update stays within WARNING and
    // clears it.
    p.thrusterFuel = 0.051;
    p.SetLinThrusterState(vector3d(0, 0, -1));
    p.UpdateFuel(1.0f);
    EXPECT_NEAR(p.thrusterFuel, 0.046, 1e-7);
    EXPECT_TRUE(p.fuelStatusChanged);
    EXPECT_EQ(p.GetFuelState(), PropulsionFuelStatus::WARNING);
    p.UpdateFuel(1.0f);
    EXPECT_FALSE(p.fuelStatusChanged);
    // The limit itself belongs to WARNING; OK starts just above it.
    EXPECT_EQ(Propulsion::FuelStatus(0.05), PropulsionFuelStatus::WARNING);
    EXPECT_EQ(Propulsion::FuelStatus(0.0500001), PropulsionFuelStatus::OK);
    EXPECT_EQ(Propulsion::FuelStatus(0), PropulsionFuelStatus::EMPTY);
}

TEST_F(PropulsionTest, UsableDeltaV) {
    Make(3e4);
    // 10 t of fuel in 30 t: 20000 * ln(30 / 20) = 8109.302162.
    EXPECT_NEAR(p.GetUsableDeltaV(), 8109.302162, 1e-5);
    // A reserve larger than the full tank leaves a negative usable amount, which must count as
    // none.
    p.reserveFuel = 1.5; // below the reserve
    EXPECT_EQ(p.GetUsableDeltaV(), 0);
    p.reserveFuel = 0;
    // Five tanks of 10 t are 50 t in a 30 t ship: 30 / (30 - 50) is negative and has no logarithm,
    // so the result must be 0 and not NaN.
    p.thrusterFuel = 5; // more fuel than mass: no positive ratio
    EXPECT_EQ(p.GetUsableDeltaV(), 0);
}

TEST_F(PropulsionTest, ClosingSpeedAndTurnRate) {
    // 0.9 * sqrt(2 * 2 * 100 + 25) = 18.553975; minus h * a / 2 = 1/60.
    EXPECT_NEAR(IdealClosingSpeed(100, 5, 2, h), 18.537309, 1e-6);
    // Reversing both distance and speed reverses only the sign of the result.
    EXPECT_DOUBLE_EQ(IdealClosingSpeed(-100, 5, 2, h), -IdealClosingSpeed(100, -5, 2, h));
    EXPECT_NEAR(IdealTurnRate(1e-6, 0, 1000, h), 1e-6 * 60, 1e-10); // brakes within a step
    // Without a step the correction h * a / 2 vanishes and the plain 18.553975 remains.
    SetRate(0);
    EXPECT_NEAR(IdealClosingSpeed(100, 5, 2, h), 18.553975, 1e-6);
    EXPECT_EQ(IdealClosingSpeed(0, 0, 2, h), 0);
}

TEST_F(PropulsionTest, TurningAndZeroDivisors) {
    Make(3e4);
    // A target straight behind turns about the body's y axis.
    p.TurnToFaceDirection(vector3d(0, 0, 1), 0, h);
    // Nose and target are exactly opposite, so their cross product is zero and gives no axis. The
    // turn may go either way, hence only "not 0" for y.
    EXPECT_EQ(p.angularThrusterLevels.x, 0);
    EXPECT_NE(p.angularThrusterLevels.y, 0);
    // A target to the right turns about -y (nose to +x).
    p.TurnToFaceDirection(vector3d(1, 0, 0), 0, h);
    EXPECT_LT(p.angularThrusterLevels.y, 0);

    // Step length and angular acceleration both serve as divisors in steering; each case makes one
    // of them zero. NaN equals nothing, so the comparisons with zero also catch it.
    struct Case {
        const char* what;
        double rate;
        float angular;
    } cases[] = {{"paused", 0, 1e6f}, {"no angular thrust", 1, 0}};
    for (const Case& c : cases) {
        SetRate(c.rate);
        Make(3e4, 1e6f, kInf, c.angular);
        body.SetAngVelocity(vector3d(0.1, 0.2, 0.3));
        p.TurnToFaceDirection(vector3d(1, 0, 0), 0, h);
        EXPECT_EQ(p.angularThrusterLevels, vector3d(0.0)) << c.what;
        p.RollToUpDirection(vector3d(1, 0, 0), 0, h);
        EXPECT_EQ(p.angularThrusterLevels.z, 0) << c.what;
        p.TurnToMatchAngularVelocity(vector3d(1, 1, 1), vector3d(1, 1, 1), false, h);
        EXPECT_EQ(p.angularThrusterLevels, vector3d(0.0)) << c.what;
        // Linear thrust is still available in the second case, so only a finite-looking level is
        // asked for, not zero.
        p.ThrustToMatchBodyVelocity(vector3d(5, 5, 5), h);
        EXPECT_FALSE(std::isnan(p.linearThrusterLevels.x)) << c.what;
    }
    SetRate(1);
    Make(3e4);
    EXPECT_EQ(p.RollToUpDirection(vector3d(0, 0, 1), 0, h), 0); // up along z: nothing to roll
    EXPECT_EQ(p.angularThrusterLevels.z, 0);
}

TEST_F(PropulsionTest, VelocityChangeWithinOneStep) {
    Make(6e4); // full thrust gives 1e6 / 6e4 / 60 = 0.2778 m/s per step
    // 0.1 of the possible 0.2778 m/s is a level of 0.36, and true says the change fits in this
    // step. A change of 1 m/s does not: the level stops at -1 and the answer is false.
    EXPECT_TRUE(p.ThrustForVelocityChange(vector3d(0, 0, -0.1), vector3d(1.0), h));
    EXPECT_NEAR(p.linearThrusterLevels.z, -0.36, 1e-7); // h is single precision
    EXPECT_FALSE(p.ThrustForVelocityChange(vector3d(0, 0, -1), vector3d(10.0), h));
    EXPECT_EQ(p.linearThrusterLevels.z, -1);
    // Returns what one step could not deliver: 1 - 0.2778 = 0.7222 m/s.
    const vector3d rest = p.ThrustAlongVelocityChange(vector3d(1, 0, 0), h);
    EXPECT_NEAR(rest.x, 1 - 1e6 / 6e4 / 60, 1e-7);
}

// Directions computed by tests/ship/lead_direction.py: at speed 0 the
// target itself; otherwise two rounds of time of flight, with the target's
// velocity and acceleration.
TEST(PropulsionLead, LeadDirectionMatchesTheIndependentSolution) {
    const struct Case {
        vector3d p, v, a;
        double speed;
        vector3d expected;
    } cases[] = {
        {{0, 0, -1000}, {0, 0, 0}, {0, 0, 0}, 0, {0, 0, -1}},
        {{300, -400, 0}, {50, 0, 0}, {0, 0, 0}, 0, {0.6, -0.8, 0}},
        {{0, 0, -1000}, {100, 0, 0}, {0, 0, 0}, 1000, {0.099995049873, 0, -0.994987934601}},
        {{200, 50, -3000}, {-30, 20, 40}, {0, -5, 2}, 800, {0.032847578064, 0.031416783855, -0.998966477069}},
        {{0, 1500, 0}, {0, 0, -250}, {10, 0, 0}, 500, {0.032735889121, 0.872328966368, -0.487822238115}},
    };
    // Third case by hand: 1000 m at 1000 m/s takes 1 s, which moves the target to (100, 0, -1000),
    // 1004.99 m away. The second round takes 1.00499 s and gives (100.499, 0, -1000), whose
    // direction is the expected one.
    for (const Case& c : cases) {
        const vector3d d = Propulsion::LeadDirection(c.p, c.v, c.a, c.speed);
        EXPECT_NEAR(d.x, c.expected.x, 1e-11) << c.speed << " " << c.p.z;
        EXPECT_NEAR(d.y, c.expected.y, 1e-11) << c.speed << " " << c.p.z;
        EXPECT_NEAR(d.z, c.expected.z, 1e-11) << c.speed << " " << c.p.z;
    }
}

TEST_F(PropulsionTest, SaveAndLoad) {
    Make(3e4);
    nlohmann::json o = nlohmann::json::object();
    p.SaveToJson(o);
    // Levels of zero are left out of the save; they appear only once a thruster is set.
    EXPECT_FALSE(o.contains("thrusters"));
    EXPECT_FALSE(o.contains("ang_thrusters"));
    EXPECT_EQ(o["thruster_fuel"], 1.0);
    p.SetLinThrusterState(vector3d(0.5, 0, 0));
    p.SetAngThrusterState(vector3d(0, 0.25, 0));
    p.reserveFuel = 0.1;
    p.SaveToJson(o);
    Propulsion q;
    q.thrusterFuel = 1;
    q.Init(&body, nullptr, 10, 20000, p.linearThrust, p.angularThrust);
    q.thrusterFuel = 1;
    q.LoadFromJson(o);
    EXPECT_EQ(q.linearThrusterLevels, vector3d(0.5, 0, 0));
    EXPECT_EQ(q.angularThrusterLevels, vector3d(0, 0.25, 0));
    EXPECT_DOUBLE_EQ(q.reserveFuel, 0.1);
    // A json value in memory keeps NaN as a number, so the loader has to reject it itself. A
    // missing key fails differently, as an error of the json library.
    o["thruster_fuel"] = std::nan("");
    EXPECT_THROW(q.LoadFromJson(o), std::domain_error);
    o.erase("thruster_fuel");
    EXPECT_THROW(q.LoadFromJson(o), nlohmann::json::exception);
}

} // namespace
