// Ships of the shipped data flying in a real Space, with their events
// reaching Lua handlers.

#include "ShipInSpaceTest.h"

#include <algorithm>

#include "../support/BareDynamicBody.h"
#include "collision/CollisionContact.h"

namespace {

TEST_F(ShipInSpace, FullThrustBurnsFuelUntilTheWarning) {
    Record("onShipFuelChanged");
    Ship* ship = Add("courier");
    ship->SetController(new ManualController());
    m_rate = 60;
    // 1e6 N of 1.5e9 (10 t * 1.5e7 m/s * 10): 6.67e-4 % of the tank per
    // second. In single precision 6.666666649834951e-06 of the tank per
    // second, so after 1425 steps of 100 s 0.0500000024 is left (above the
    // 0.05f threshold) and the warning comes in step 1426 (0.0493333357 left).
    int steps = 0;
    while (SeenCount() == 0 && steps < 2000) {
        ship->GetPropulsion()->SetLinThrusterState(vector3d(0, 0, -1));
        Step(100.0f);
        ++steps;
    }
    EXPECT_EQ(steps, 1426);
    EXPECT_EQ(Seen(1), "onShipFuelChanged WARNING");
    EXPECT_NEAR(ship->GetPropulsion()->thrusterFuel, 1 - 1426 * 100 * 6.666666649834951e-06, 1e-9);
    // Moving forward (-z): the velocity grew while the mass fell.
    EXPECT_LT(ship->GetVelocity().z, -1425 * 100 * 1e6 / 30000);
    EXPECT_NEAR(ship->GetMass(), (20 + 10 * ship->GetPropulsion()->thrusterFuel) * 1000, 1e-3);
}

// A ship steers over the step its Space hands it, not over one at the rate
// the game runs: the rate stays 1x while the step grows. Holding position
// from 10 m/s along +x on 30 t, the courier's 2e5 N side thrusters give
// 6.6667 m/s^2: a full burn over 1/60 s and 1/6 s, and a level of 1.5 / h =
// 0.9 over 5/3 s that stops the ship exactly (a full burn over 5/3 s, as a
// level judged over 1/60 s would give, ends at -1.11 m/s).
TEST_F(ShipInSpace, AShipBrakesOverTheStepItIsHanded) {
    const struct {
        float step;
        double speed; // m/s along +x after the step
    } cases[] = {
        {1.0f / 60, 10 - 6.6666667 / 60},
        {1.0f / 6, 10 - 6.6666667 / 6},
        {5.0f / 3, 0},
    };
    for (const auto& c : cases) {
        Ship* ship = Add("courier");
        ship->SetVelocity(vector3d(10, 0, 0));
        ship->AIHoldPosition();
        m_time += c.step;
        m_space->TimeStep(StepContext{c.step, m_time, 1});
        m_space->FinishStep();
        EXPECT_NEAR(ship->GetVelocity().x, c.speed, 1e-6) << c.step;
        m_space->KillBody(ship);
        m_space->UpdateBodies();
    }
}

// Scripts read the tank as the "fuel" property; a value a script wrote over
// it is corrected by the next step even when the tank did not change.
TEST_F(ShipInSpace, TheFuelPropertyShowsTheTankAfterEveryStep) {
    Ship* ship = Add("courier");
    ship->SetController(new ManualController());
    const struct {
        const char* what;
        double thrust;    // forward thruster level in the step
        double overwrite; // a script's value written before the step
    } cases[] = {
        {"burning", -1, 0},
        {"coasting after a script wrote it", 0, 7},
        {"burning after a script wrote it", -1, 250},
        {"coasting", 0, 0},
    };
    for (const auto& c : cases) {
        if (c.overwrite != 0)
            ship->properties.Set("fuel", c.overwrite);
        ship->GetPropulsion()->SetLinThrusterState(vector3d(0, 0, c.thrust));
        const double before = ship->GetPropulsion()->thrusterFuel;
        Step(100.0f);
        const double tank = ship->GetPropulsion()->thrusterFuel;
        EXPECT_EQ(tank < before, c.thrust != 0) << c.what;
        EXPECT_EQ(ship->PropertyNumber("fuel"), tank * 100) << c.what;
    }
}

TEST_F(ShipInSpace, HitsUntilDestroyedReachAHandler) {
    Record("onShipDestroyed");
    Ship* target = Add("courier", vector3d(0, 0, 0));
    Ship* attacker = Add("freighter", vector3d(0, 0, 1000));
    target->properties.Set("shield_cap", 1.0); // 10 t of shields
    target->UpdateLuaStats();
    Step(1.0f / 60); // shields recharge 0.04 t/s: a little
    const float shields = target->GetShieldMassLeft();
    EXPECT_NEAR(shields, 10 * 0.004f / 60, 1e-6);
    // 5000 kg hits: 5 t each; the 20 t hull goes below 0 at the fifth.
    int hits = 0;
    while (!target->IsDead() && hits < 10) {
        target->OnDamage(attacker, 5000, CollisionContact());
        ++hits;
    }
    EXPECT_EQ(hits, 5);
    EXPECT_TRUE(target->IsDead());
    Step(1.0f / 60);
    EXPECT_EQ(SeenCount(), 1);
    EXPECT_EQ(Seen(1).rfind("onShipDestroyed ", 0), 0u) << Seen(1);
    EXPECT_EQ(std::count(m_shipGame->sounds.begin(), m_shipGame->sounds.end(), "Explosion_1"), 1);
    EXPECT_EQ(std::count(m_shipGame->sounds.begin(), m_shipGame->sounds.end(), "Hull_Hit_Medium"), 4);
}

// What a ship adds to or takes from a Space during a step goes to the Space
// that steps it, whichever Space the game shows (here none): the cargo it
// drops, and its departure cloud in its place.
TEST_F(ShipInSpace, AShipActsInTheSpaceThatStepsIt) {
    m_worldGame->currentSpace = [] { return nullptr; };
    Ship* dropping = Add("courier");
    auto* crate = new BareDynamicBody();
    ASSERT_TRUE(dropping->SpawnCargo(crate));
    auto* leaving = static_cast<TestShip*>(Add("courier", vector3d(1e4, 0, 0)));
    leaving->Hyperspace().now = true;
    Step(0.25f); // cargo leaves a ship 0.2 s apart
    const std::vector<Body*>& bodies = m_space->GetBodies();
    EXPECT_EQ(std::count(bodies.begin(), bodies.end(), crate), 1);
    EXPECT_EQ(std::count(bodies.begin(), bodies.end(), leaving), 0);
    EXPECT_EQ(std::count_if(bodies.begin(), bodies.end(),
                            [](const Body* b) { return b->IsType(OBJECT_HYPERSPACECLOUD); }),
              1);
}

TEST_F(ShipInSpace, ThreeSecondHyperjumpAtOneSecondSteps) {
    Record("onShipLeaveSystem");
    Record("onShipEnterSystem");
    HoldingCloud* cloud = nullptr;
    m_shipGame->makeDepartureCloud = [&](Ship* s, double, double) -> Body* {
        return cloud = new HoldingCloud(s);
    };
    Ship* ship = Add("courier");
    const Ship::HyperjumpSounds sounds3 = {"Hyperdrive_Jump", "Hyperdrive_Charge", "Hyperdrive_Abort"};
    EXPECT_EQ(ship->InitiateHyperjumpTo(SystemPath(1, 0, 0), 3, 10, sounds3, LuaRef()),
              ShipJumpStatus::SAFETY_LOCKOUT);
    EXPECT_EQ(ship->InitiateHyperjumpTo(SystemPath(1, 0, 0, 0), 0, 10, sounds3, LuaRef()),
              ShipJumpStatus::SAFETY_LOCKOUT);
    ASSERT_EQ(ship->InitiateHyperjumpTo(SystemPath(1, 0, 0, 0), 3, 10, sounds3, LuaRef()),
              ShipJumpStatus::OK);
    Step(1);
    Step(1);
    EXPECT_EQ(ship->GetFlightState(), ShipFlightState::FLYING);
    Step(1);
    EXPECT_EQ(ship->GetFlightState(), ShipFlightState::JUMPING);
    EXPECT_EQ(Seen(1), "onShipLeaveSystem nil");
    Step(1);
    EXPECT_EQ(ship->GetFlightState(), ShipFlightState::HYPERSPACE);
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(ship->GetHyperspaceCloud(), cloud);
    EXPECT_EQ(std::count(m_space->GetBodies().begin(), m_space->GetBodies().end(), ship), 0);
    EXPECT_EQ(m_shipGame->sounds.back(), "Hyperdrive_Jump");
    // Arrival, as an arrival cloud hands the ship over.
    cloud->ship = nullptr;
    ship->SetFrame(m_space->GetRootFrame());
    m_space->AddBody(ship);
    ship->EnterSystem();
    Step(1);
    EXPECT_EQ(ship->GetFlightState(), ShipFlightState::FLYING);
    EXPECT_EQ(ship->GetHyperspaceCloud(), nullptr);
    EXPECT_EQ(Seen(2), "onShipEnterSystem nil");
}

TEST_F(ShipInSpace, GearDownAtCountdownEndAbortsAndChecksCanAbort) {
    const Ship::HyperjumpSounds sounds3 = {"a", "b", "c"};
    auto* ship = static_cast<TestShip*>(Add("courier"));
    ASSERT_EQ(ship->InitiateHyperjumpTo(SystemPath(1, 0, 0, 0), 2, 10, sounds3, LuaRef()),
              ShipJumpStatus::OK);
    ship->SetWheelState(true);
    Step(1);
    Step(1);
    EXPECT_EQ(ship->GetFlightState(), ShipFlightState::FLYING);
    EXPECT_EQ(ship->Hyperspace().countdown, 0);
    Step(1);
    EXPECT_EQ(ship->GetFlightState(), ShipFlightState::FLYING);

    ASSERT_EQ(luaL_dostring(L, "calls = 0 return function() calls = calls + 1 return calls < 2 end"), LUA_OK);
    LuaRef check(L, -1);
    lua_pop(L, 1);
    auto* other = static_cast<TestShip*>(Add("courier", vector3d(0, 0, 500)));
    ASSERT_EQ(other->InitiateHyperjumpTo(SystemPath(1, 0, 0, 0), 3, 10, sounds3, check), ShipJumpStatus::OK);
    Step(1);
    EXPECT_FLOAT_EQ(other->Hyperspace().countdown, 2);
    Step(1);
    EXPECT_EQ(other->Hyperspace().countdown, 0);
    EXPECT_FALSE(other->Hyperspace().checks.IsValid());

    // A check that aborts the jump itself ends the countdown, though it
    // answers that the jump may go on: the ship stays.
    auto* third = static_cast<TestShip*>(Add("courier", vector3d(0, 500, 0)));
    lua_pushlightuserdata(L, third);
    lua_pushcclosure(
        L,
        [](lua_State* L) {
            static_cast<Ship*>(lua_touserdata(L, lua_upvalueindex(1)))->AbortHyperjump();
            lua_pushboolean(L, 1);
            return 1;
        },
        1);
    LuaRef aborting(L, -1);
    lua_pop(L, 1);
    ASSERT_EQ(third->InitiateHyperjumpTo(SystemPath(1, 0, 0, 0), 1, 10, sounds3, aborting),
              ShipJumpStatus::OK);
    for (int i = 0; i < 3; ++i)
        Step(1);
    EXPECT_EQ(third->GetFlightState(), ShipFlightState::FLYING);
    EXPECT_EQ(third->Hyperspace().countdown, 0);
    EXPECT_EQ(third->Hyperspace().duration, 0);
}

} // namespace
