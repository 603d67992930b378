// The player's ship: its radar contacts, alert messages, targets on removal,
// damage sounds, gear and the manual take-off.

#include "PlayerTest.h"

#include "core/Lang.h"
#include "ship/HudTrail.h"
#include "ship/Propulsion.h"
#include "ship/Sensors.h"
#include "ship/TransferPlanner.h"

using FlightControlState = ShipControllerFlightControlState;

TEST_F(PlayerTest, SensorsKeepLiveShipsWithinRange) {
    Player* player = AddPlayer();
    Ship* near = Add("courier", vector3d(50000, 0, 0));
    Ship* far = Add("courier", vector3d(0, 150000, 0));
    Ship* docked = Add("freighter", vector3d(0, 0, 20000));
    AddToRoot(new HoldingCloud(nullptr), vector3d(1000, 0, 0)); // not a ship: never a contact
    docked->SetFlightState(ShipFlightState::DOCKED);
    for (int i = 0; i < 12; i++)
        Step(1.0f / 60);
    const auto& contacts = player->GetSensors().GetContacts();
    ASSERT_EQ(contacts.size(), 2u);
    // First seen in the near-finder's order: by distance from the origin.
    ASSERT_EQ(contacts[0].body, docked);
    ASSERT_EQ(contacts[1].body, near);
    // Relations are unknown (50) and nobody attacks: neutral, blue.
    EXPECT_EQ(contacts[1].iff, Sensors::IFF_NEUTRAL);
    EXPECT_EQ(contacts[1].trail->GetColor(), Color4ub(0, 0, 255, 255));
    EXPECT_NEAR(contacts[1].distance, 50000, 1e-6);
    EXPECT_EQ(contacts[1].trail->GetPoints().size(), 1u);
    // The docked ship stays a contact with its trail cleared and its
    // distance never measured.
    EXPECT_TRUE(contacts[0].trail->GetPoints().empty());
    EXPECT_EQ(contacts[0].distance, 0);
    for (const auto& contact : contacts)
        EXPECT_NE(contact.body, far);

    // A contact killed in a step is gone when the step ends, trail and all.
    m_space->KillBody(near);
    Step(1.0f / 60);
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_EQ(contacts[0].body, docked);
    Step(1.0f / 60);
    EXPECT_EQ(contacts.size(), 1u);
}

TEST_F(PlayerTest, HostileCyclingWalksByDistance) {
    Player* player = AddPlayer();
    Ship* a = Add("courier", vector3d(30000, 0, 0));
    Ship* b = Add("courier", vector3d(10000, 0, 0));
    Ship* c = Add("courier", vector3d(20000, 0, 0));
    Ship* friendly = Add("courier", vector3d(5000, 0, 0));
    Step(1.0f / 60); // the near-finder is built at the end of the first step
    Step(1.0f / 60);
    Sensors& sensors = player->GetSensors();
    EXPECT_EQ(sensors.FindHostileTarget(1, nullptr), nullptr); // nobody hostile yet
    for (auto& contact : sensors.GetContacts())
        if (contact.body != friendly)
            contact.iff = Sensors::IFF_HOSTILE;
    EXPECT_EQ(sensors.FindHostileTarget(1, nullptr), b);
    EXPECT_EQ(sensors.GetContacts()[0].body, friendly); // the list is sorted now
    EXPECT_EQ(sensors.FindHostileTarget(1, b), c);
    EXPECT_EQ(sensors.FindHostileTarget(1, c), a);
    EXPECT_EQ(sensors.FindHostileTarget(1, a), nullptr);
    EXPECT_EQ(sensors.FindHostileTarget(1, player), nullptr); // not a contact
    EXPECT_EQ(sensors.FindHostileTarget(0, c), b);
}

TEST_F(PlayerTest, AlertMessagesFollowTheOldStatus) {
    Player* player = AddPlayer();
    using S = ShipAlertStatus;
    const struct {
        S status;
        const char* message; // null: none
    } steps[] = {
        {S::NONE, nullptr},
        {S::SHIP_NEARBY, Lang::SHIP_DETECTED_NEARBY},
        {S::SHIP_NEARBY, Lang::DOWNGRADING_ALERT_STATUS},
        {S::SHIP_FIRING, Lang::LASER_FIRE_DETECTED},
        {S::MISSILE_DETECTED, Lang::MISSILE_DETECTED},
        {S::SHIP_NEARBY, Lang::DOWNGRADING_ALERT_STATUS},
        {S::NONE, Lang::ALERT_CANCELLED},
        {S::NONE, nullptr},
    };
    for (const auto& step : steps) {
        m_playerGame->log.clear();
        player->SetAlertState(step.status);
        EXPECT_EQ(player->GetAlertStatus(), step.status);
        if (step.message)
            EXPECT_EQ(m_playerGame->log, std::vector<std::string>{step.message}) << int(step.status);
        else
            EXPECT_TRUE(m_playerGame->log.empty()) << int(step.status);
    }
}

TEST_F(PlayerTest, TargetsLeaveWithTheirBodies) {
    Player* player = AddPlayer();
    PlayerShipController* c = player->GetPlayerController();
    Ship* enemy = Add("courier", vector3d(0, 0, -5000));
    HoldingCloud* cloud = nullptr;
    m_shipGame->makeDepartureCloud = [&](Ship* s, double, double) -> Body* {
        return cloud = new HoldingCloud(s);
    };
    int changes = 0;
    c->onChangeTarget.connect([&] { ++changes; });
    c->SetCombatTarget(enemy, true);
    EXPECT_EQ(changes, 2); // the follow target first, then the combat target
    EXPECT_EQ(player->GetFollowTarget(), enemy);
    c->SetFlightControlState(FlightControlState::CONTROL_FIXSPEED);

    // The enemy jumps away: its departure cloud becomes the nav target, the
    // follow target is dropped and cruise control ends.
    enemy->EnterHyperspace(StepContext{.time = m_time, .space = m_space.get()});
    ASSERT_NE(cloud, nullptr);
    Step(1.0f / 60);
    EXPECT_EQ(player->GetCombatTarget(), nullptr);
    EXPECT_EQ(player->GetNavTarget(), cloud);
    EXPECT_EQ(player->GetFollowTarget(), nullptr);
    EXPECT_EQ(c->GetFlightControlState(), FlightControlState::CONTROL_MANUAL);

    // With a nav target already set, a vanishing combat target leaves it.
    Ship* second = Add("courier", vector3d(0, 0, -6000));
    c->SetCombatTarget(second, false);
    c->SetFlightControlState(FlightControlState::CONTROL_FIXHEADING_FORWARD);
    c->SetFollowTarget(second);
    m_space->KillBody(second);
    Step(1.0f / 60);
    EXPECT_EQ(player->GetNavTarget(), cloud);
    EXPECT_EQ(player->GetCombatTarget(), nullptr);
    EXPECT_EQ(c->GetFlightControlState(), FlightControlState::CONTROL_FIXHEADING_FORWARD);
}

TEST_F(PlayerTest, DamageSoundsByChance) {
    Player* player = AddPlayer();
    for (int i = 0; i < 50; i++)
        player->DoDamage(0.0f); // chance 0: never a sound
    EXPECT_TRUE(m_shipGame->sounds.empty());
    player->SetInvulnerable(true);
    for (int i = 0; i < 5; i++)
        player->DoDamage(100.0f); // chance 1: always one
    // The courier's 20 t hull: 20 * 0.01 > 1 is false, so the medium hit.
    EXPECT_EQ(std::count(m_shipGame->sounds.begin(), m_shipGame->sounds.end(), "Hull_Hit_Medium"), 5);
}

TEST_F(PlayerTest, HullStressIsQuietWhilePaused) {
    Player* player = AddPlayer();
    m_rate = 0;
    player->GetPropulsion()->SetLinThrusterState(vector3d(0, 1, 0));
    for (int i = 0; i < 5; i++)
        Step(1.0f / 60);
    EXPECT_EQ(player->GetLastJerk(), vector3d(0.0));
    EXPECT_FALSE(player->GetCreakSound().IsPlaying());
}

TEST_F(PlayerTest, FixspeedTakeoffFromTheGround) {
    Player* player = AddPlayer();
    PlayerShipController* c = player->GetPlayerController();
    player->SetFlightState(ShipFlightState::LANDED);
    c->ChangeCruiseSpeed(55);
    player->DoFixspeedTakeoff(nullptr);
    EXPECT_EQ(player->GetFlightState(), ShipFlightState::FLYING);
    EXPECT_EQ(c->GetCruiseDirection(), CruiseDirection::CRUISE_UP);
    EXPECT_EQ(c->GetFlightControlState(), FlightControlState::CONTROL_FIXSPEED);
    EXPECT_EQ(c->GetCruiseSpeed(), 2.0);
    EXPECT_EQ(player->GetFollowTarget(), nullptr);
}

TEST_F(PlayerTest, GearSetsTheCruiseDirection) {
    Player* player = AddPlayer();
    PlayerShipController* c = player->GetPlayerController();
    Input({InputTest::KeyEvent(SDLK_n, true), InputTest::KeyEvent(SDLK_n, false)});
    EXPECT_EQ(player->GetWheelTransition(), 1);
    EXPECT_EQ(c->GetCruiseDirection(), CruiseDirection::CRUISE_UP);
    // Docked: each step puts the ship in manual flight.
    c->SetFlightControlState(FlightControlState::CONTROL_FIXSPEED);
    player->SetFlightState(ShipFlightState::DOCKED);
    Step(1.0f / 60);
    EXPECT_EQ(c->GetFlightControlState(), FlightControlState::CONTROL_MANUAL);
    // "BindToggleCruise" does nothing while docked.
    Input({InputTest::KeyEvent(SDLK_v, true), InputTest::KeyEvent(SDLK_v, false)});
    EXPECT_EQ(c->GetFlightControlState(), FlightControlState::CONTROL_MANUAL);
}

TEST_F(PlayerTest, NoManeuverWithoutAPlan) {
    Player* player = AddPlayer();
    TransferPlanner planner;
    TransferPlanner* const before = Cv::planner;
    for (TransferPlanner* p : {static_cast<TransferPlanner*>(nullptr), &planner}) {
        Cv::planner = p;
        EXPECT_EQ(player->GetManeuverTime(), 0);
        EXPECT_EQ(player->GetManeuverVelocity(), vector3d(0.0));
    }
    // A plan, but the root frame of this space has no system body.
    planner.AddDv(0, 10);
    EXPECT_EQ(player->GetManeuverVelocity(), vector3d(0.0));
    Cv::planner = before;
}

TEST_F(PlayerTest, AShipAttackingThePlayerIsHostile) {
    Player* player = AddPlayer();
    Ship* attacker = Add("courier", vector3d(0, 0, -20000));
    Ship* other = Add("courier", vector3d(0, 0, 10000));
    Ship* bystander = Add("courier", vector3d(0, 0, 30000));
    attacker->AIKill(player);
    other->AIKill(bystander); // attacking another ship: still neutral
    Step(1.0f / 60);
    Step(1.0f / 60);
    for (const auto& contact : player->GetSensors().GetContacts()) {
        const bool hostile = contact.body == attacker;
        EXPECT_EQ(contact.iff, hostile ? Sensors::IFF_HOSTILE : Sensors::IFF_NEUTRAL);
        EXPECT_EQ(contact.trail->GetColor(), hostile ? Color4ub(255, 0, 0, 255) : Color4ub(0, 0, 255, 255));
    }
    Input({InputTest::KeyEvent(SDLK_t, true)});
    EXPECT_EQ(player->GetCombatTarget(), attacker);
}
