// A new game at a surface starport begins docked in one of its bays; the
// autopilot brings the ship back to it on the real, gravitating planet, and
// flies it up to the planet's orbital station.

#include "GameTest.h"

#include "ship/Propulsion.h"
#include "ship/SpaceStation.h"
#include "terrain/Planet.h"

namespace {

class GameStartDocked : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        ResetTypes();
        SpaceStation::Init();
        Planet::Init();
        // Docking events carry the station: its script class must exist.
        LuaObjectBase::CreateClass("ModelBody", "Body", nullptr, nullptr, nullptr);
        LuaObject<SpaceStation>::CreateClassWithPromotion(nullptr, nullptr);
    }
    void TearDown() override {
        GameTest::TearDown();
        ResetTypes();
    }
    static void ResetTypes() {
        SpaceStationType::stationTypes.clear();
        SpaceStationType::surfaceTypes.clear();
        SpaceStationType::orbitalTypes.clear();
        SpaceStationType::loaded = false;
    }
};

TEST_F(GameStartDocked, NewGameAtTharsisSpaceportStartsDockedThere) {
    // Body 18 of the home system (data/systems/00_sol.lua).
    Cv::game = NewGame(SystemPath(0, 0, 0, 0, 18));
    Ship* player = Player();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetFlightState(), ShipFlightState::DOCKED);
    SpaceStation* station = player->GetDockedStation();
    ASSERT_NE(station, nullptr);
    EXPECT_EQ(station->GetLabel(), "Tharsis Spaceport");
    EXPECT_TRUE(station->IsGroundStation());
    EXPECT_EQ(station->GetMyDockingPort(player), 0);
    // It stays on its pad as the game runs, and can launch.
    for (int i = 0; i < 10; i++)
        Cv::game->TimeStep(1.0f / 60);
    EXPECT_EQ(player->GetFlightState(), ShipFlightState::DOCKED);
    EXPECT_TRUE(player->Undock());
    EXPECT_EQ(player->GetFlightState(), ShipFlightState::FLYING);
}

TEST_F(GameStartDocked, TheAutopilotDocksAgainAfterLaunch) {
    Cv::game = NewGame(SystemPath(0, 0, 0, 0, 18));
    Ship* player = Player();
    ASSERT_NE(player, nullptr);
    SpaceStation* station = player->GetDockedStation();
    ASSERT_NE(station, nullptr);
    ASSERT_TRUE(player->Undock());
    for (int i = 0; i < 60 * 5; i++)
        Cv::game->TimeStep(1.0f / 60);
    ASSERT_EQ(player->GetFlightState(), ShipFlightState::FLYING);
    // Mars pulls the ship down on the pad: the final hover must end on it,
    // its landing gear touching, or the ship waits above the pad for ever.
    player->AIDock(station);
    for (int i = 0; i < 60 * 180 && player->GetFlightState() != ShipFlightState::DOCKED; i++)
        Cv::game->TimeStep(1.0f / 60);
    EXPECT_EQ(player->GetFlightState(), ShipFlightState::DOCKED);
    EXPECT_EQ(player->GetDockedWith(), station);
}

TEST_F(GameStartDocked, TheAutopilotFliesUpToTheOrbitalStation) {
    Cv::game = NewGame(SystemPath(0, 0, 0, 0, 18));
    Ship* player = Player();
    ASSERT_NE(player, nullptr);
    SpaceStation* highport = nullptr;
    for (Body* body : Cv::game->GetSpace()->GetBodies())
        if (body->GetLabel() == "Ares Highport")
            highport = static_cast<SpaceStation*>(body);
    ASSERT_NE(highport, nullptr);
    ASSERT_TRUE(player->Undock());
    // About 8000 km away, at the time acceleration a player would ask for:
    // the climb out of Mars's gravity must leave fuel to reach the station.
    player->AIDock(highport);
    Cv::game->RequestTimeAccel(Game::TIMEACCEL_10X);
    for (double t = 0;
         t < 3600 && player->GetFlightState() != ShipFlightState::DOCKED && !player->IsDead();) {
        Cv::game->UpdateTimeAccel();
        const float step = Cv::game->GetTimeAccelRate() / 60.0f;
        Cv::game->TimeStep(step);
        t += step;
    }
    EXPECT_FALSE(player->IsDead());
    EXPECT_EQ(player->GetDockedWith(), highport);
    EXPECT_GT(player->GetPropulsion()->thrusterFuel, 0.9);
}

} // namespace
