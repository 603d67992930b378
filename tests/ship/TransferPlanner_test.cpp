// The transfer planner's edits, resets and start times, with a player ship
// in a real star system.

#include "ShipInSpaceTest.h"

#include <cmath>

#include "galaxy/SystemBody.h"
#include "ship/TransferPlanner.h"

namespace {

class Planner : public ShipInSpace {
protected:
    void SetUp() override {
        ShipInSpace::SetUp();
        m_space.reset();
        m_space = std::make_unique<Space>(nullptr, TestGalaxy(), SystemPath(0, 0, 0, 0), 0.0);
    }
    // The Space leaves the player's ship to the game.
    void TearDown() override {
        m_space.reset();
        delete m_player;
        ShipInSpace::TearDown();
    }
    // The player on a circular orbit of radius r in the root frame, in the
    // orbit plane z = 0; answers the orbit's angular speed.
    double OrbitPlayer(double r) {
        m_player = Add("courier", vector3d(r, 0, 0));
        m_worldGame->player = m_player;
        const double gm =
            DynamicBody::G * Frame::GetFrame(m_space->GetRootFrame())->GetSystemBody()->GetMassInKg();
        m_player->SetVelocity(vector3d(0, std::sqrt(gm / r), 0));
        return std::sqrt(gm / (r * r * r));
    }

    Body* m_player = nullptr;
    TransferPlanner planner;
};

TEST_F(Planner, FactorStepsPassAThousandOnceAndStopBelowTwoTenThousandths) {
    for (int i = 0; i < 5; ++i)
        planner.IncreaseFactor();
    EXPECT_DOUBLE_EQ(planner.GetFactor(), 3125);
    planner.IncreaseFactor();
    EXPECT_DOUBLE_EQ(planner.GetFactor(), 3125);
    planner.ResetFactor();
    for (int i = 0; i < 6; ++i)
        planner.DecreaseFactor();
    EXPECT_DOUBLE_EQ(planner.GetFactor(), 6.4e-5);
    planner.DecreaseFactor();
    EXPECT_DOUBLE_EQ(planner.GetFactor(), 6.4e-5);
}

TEST_F(Planner, TheFirstEditTakesThePlayerAndLaterOnesKeepIt) {
    OrbitPlayer(1e11);
    m_time = 0;
    planner.AddDv(0, 10);
    EXPECT_EQ(planner.GetPosition(), vector3d(1e11, 0, 0));
    const vector3d v0 = m_player->GetVelocity();
    m_player->SetPosition(vector3d(2e11, 0, 0));
    planner.IncreaseFactor();
    planner.AddDv(2, 3);
    planner.AddDv(7, 100); // no such axis
    EXPECT_EQ(planner.GetPosition(), vector3d(1e11, 0, 0));
    EXPECT_EQ(planner.GetDv(0), 10);
    EXPECT_EQ(planner.GetDv(2), 15);
    EXPECT_EQ(planner.GetDv(7), 0);
    // Prograde along v, radial along the position: (15, v + 10, 0).
    EXPECT_EQ(planner.GetOffsetVel(), vector3d(15, 10, 0));
    EXPECT_EQ(planner.GetVel(), v0 + vector3d(15, 10, 0));
    planner.AddDv(1, 2); // normal: p x v is +z
    EXPECT_EQ(planner.GetOffsetVel(), vector3d(15, 10, 10));

    planner.ResetDvAxis(0);
    planner.ResetDvAxis(1);
    EXPECT_EQ(planner.GetPosition(), vector3d(1e11, 0, 0)); // radial left
    planner.ResetDvAxis(2);
    EXPECT_EQ(planner.GetPosition(), vector3d(0.0));
    EXPECT_EQ(planner.GetStartTime(), 0);
}

TEST_F(Planner, AStartTimeAheadFollowsTheOrbitAndOneInThePastIsDropped) {
    const double w = OrbitPlayer(1e11);
    m_time = 5000;
    planner.AddDv(0, 10);
    EXPECT_EQ(planner.GetStartTime(), 5000);
    planner.AddStartTime(3600);
    EXPECT_EQ(planner.GetStartTime(), 8600);
    // A circle: the position turned by w * 3600 about +z.
    const double a = w * 3600;
    const vector3d expected(1e11 * std::cos(a), 1e11 * std::sin(a), 0);
    EXPECT_NEAR((planner.GetPosition() - expected).Length(), 0, 1e11 * 1e-9);
    EXPECT_NEAR(planner.GetPosition().Length(), 1e11, 1e11 * 1e-9);

    planner.AddStartTime(-7200);
    EXPECT_EQ(planner.GetStartTime(), 0);
    // A plan remains: it starts again from the player's position now.
    EXPECT_EQ(planner.GetPosition(), vector3d(1e11, 0, 0));
    planner.ResetDv();
    EXPECT_EQ(planner.GetPosition(), vector3d(0.0));
}

TEST_F(Planner, WithoutAPlayerTheStartTimeStaysAndEditsTakeNoPosition) {
    m_time = 100;
    planner.AddStartTime(3600);
    EXPECT_EQ(planner.GetStartTime(), 0);
    planner.AddDv(0, 10);
    EXPECT_EQ(planner.GetPosition(), vector3d(0.0));
    EXPECT_EQ(planner.GetOffsetVel(), vector3d(0.0));
    planner.ResetStartTime();
    EXPECT_EQ(planner.GetStartTime(), 0);
}

} // namespace
