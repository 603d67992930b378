// The cockpit's lag and sway behind the ship's turns, its fore-and-aft
// shift, and the choice of its model.

#include "PlayerTest.h"

#include <cmath>

#include "ship/Axes.h"
#include "ship/ShipCockpit.h"

namespace {

bool Finite(const matrix4x4d& m) {
    for (double c : m.cell)
        if (!std::isfinite(c))
            return false;
    return true;
}

} // namespace

TEST_F(PlayerTest, CockpitLagCatchesUpWithinAFifthOfASecond) {
    Player* player = AddPlayer();
    ShipCockpit cockpit(player->GetModelName(), player);
    EXPECT_FALSE(cockpit.IsColliding());
    cockpit.OnActivated(player);
    // The ship yaws 0.05 rad at once; the cockpit's axis trails it by
    // a (1 - K)^2, K growing by 5 per second.
    player->SetOrient(matrix3x3d::Rotate(0.05, vector3d(0, 1, 0)));
    const vector3d D = Axes::Column(player->GetOrient(), 2);
    const float dt = 1.0f / 60;
    cockpit.Update(player, dt);
    const double K = dt * 5.0;
    EXPECT_FLOAT_EQ(cockpit.GetRotInterp(), float(K));
    EXPECT_NEAR(std::acos(std::min(1.0, cockpit.GetCockpitDir().Dot(D))), 0.05 * (1 - K) * (1 - K), 1e-4);
    EXPECT_TRUE(Finite(cockpit.GetTransform()));
    // By 0.2 s the lag is gone; once the axes meet (in single precision)
    // the sway ends and K starts again from 0.
    for (int i = 0; i < 11; i++)
        cockpit.Update(player, dt);
    EXPECT_LT(std::acos(std::min(1.0, cockpit.GetCockpitDir().Dot(D))), 5e-4);
    cockpit.Update(player, dt);
    EXPECT_EQ(cockpit.GetRotInterp(), 0.0f);
}

TEST_F(PlayerTest, CockpitSurvivesPauseAndHalfTurns) {
    Player* player = AddPlayer();
    ShipCockpit cockpit(player->GetModelName(), player);
    cockpit.OnActivated(player);
    // Paused (dt 0): no acceleration to feel, nothing divided by zero.
    player->SetVelocity(vector3d(0, 0, -500));
    cockpit.Update(player, 0.0f);
    EXPECT_EQ(cockpit.GetLastGForce(), 0.0f);
    EXPECT_EQ(cockpit.GetTranslate(), vector3d(0.0));
    // A half turn in one step leaves no axis to sway about.
    player->SetOrient(matrix3x3d::Rotate(M_PI, vector3d(0, 1, 0)));
    cockpit.Update(player, 1.0f / 60);
    EXPECT_TRUE(Finite(cockpit.GetTransform()));
    EXPECT_TRUE(std::isfinite(cockpit.GetCockpitDir().x));
    // Hard forward acceleration (over 14 g) shifts the model back.
    cockpit.OnActivated(player);
    player->SetVelocity(vector3d(0.0));
    cockpit.OnActivated(player);
    player->SetVelocity(-Axes::Column(player->GetOrient(), 2) * 5.0); // 5 m/s in 1/60 s: 30 g
    cockpit.Update(player, 1.0f / 60);
    EXPECT_EQ(cockpit.GetLastGForce(), std::floor(5.0f / (1.0f / 60) / 9.8f));
    EXPECT_LT(cockpit.GetTranslate().z, 0.0);
    // Nothing while an exterior camera is active.
    m_playerGame->exteriorView = true;
    const float before = cockpit.GetRotInterp();
    player->SetOrient(matrix3x3d::Identity);
    cockpit.Update(player, 1.0f / 60);
    EXPECT_EQ(cockpit.GetRotInterp(), before);
}

TEST_F(PlayerTest, CockpitNeedsTheSettingAndAModel) {
    Player* player = AddPlayer();
    EXPECT_EQ(player->GetCockpit(), nullptr); // "EnableCockpit" is 0 by default
    m_settings->SetInt("EnableCockpit", 1);
    player->InitCockpit(); // the courier names no cockpit; no "default_cockpit" model
    EXPECT_EQ(player->GetCockpit(), nullptr);
    player->OnCockpitActivated();
}
