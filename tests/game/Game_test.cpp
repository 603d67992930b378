#include "GameTest.h"

#include <cmath>
#include <vector>

#include "galaxy/StarSystem.h"
#include "galaxy/SystemBody.h"
#include "game/StepClock.h"
#include "ship/TransferPlanner.h"
#include "world/Frame.h"
#include "world/HyperspaceCloud.h"

TEST_F(GameTest, NewGameOrbitsTheStartBodyInItsNonRotatingFrame) {
    Record("onGameResumed");
    Game* game = NewGame();
    ASSERT_EQ(Cv::game, game);
    ASSERT_NE(Cv::player, nullptr);
    EXPECT_EQ(game->GetTimeAccel(), Game::TIMEACCEL_1X);
    EXPECT_EQ(game->GetRequestedTimeAccel(), Game::TIMEACCEL_1X);
    EXPECT_EQ(Seen(), (std::vector<std::string>{"onGameResumed"}));

    Body* sun = game->GetSpace()->FindBodyForPath(Sun());
    ASSERT_NE(sun, nullptr);
    EXPECT_FALSE(Frame::GetFrame(Player()->GetFrame())->IsRotFrame());
    const vector3d pos = Player()->GetPositionRelTo(sun);
    const vector3d vel = Player()->GetVelocityRelTo(sun->GetFrame());
    const double r = 1.2 * sun->GetPhysRadius();
    EXPECT_NEAR(pos.Length() / r, 1.0, 1e-12);
    const double gm = 6.67428e-11 * sun->GetSystemBody()->GetMassInKg();
    EXPECT_NEAR(vel.Length() / std::sqrt(gm / r), 1.0, 1e-12);
    EXPECT_NEAR(pos.Normalized().Dot(vel.Normalized()), 0.0, 1e-12);
}

TEST_F(GameTest, BadStartLocationsAreRefusedAndLeaveNoGame) {
    const struct {
        SystemPath path;
        const char* message;
    } cases[] = {
        {SystemPath(0, 0, 0, 0), "SystemPath is not a body path"},
        {SystemPath(0, 0, 0, 9999, 0), "System 9999 in sector <0,0,0> does not exist"},
        {SystemPath(0, 0, 0, 0, 9999), "Body 9999 in system <0,0,0 : 0 ('Sol')> does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            NewGame(c.path);
            ADD_FAILURE() << "no exception";
        } catch (const InvalidGameStartLocation& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_EQ(Cv::game, nullptr);
        EXPECT_EQ(Cv::player, nullptr);
    }
}

TEST_F(GameTest, TimeAccelerationGrantsWhatTheSituationAllows) {
    Game* game = NewGame();
    Record("onGamePaused");
    Record("onGameResumed");
    // 1.2 solar radii from the Sun: below 2.5 R and R + 0.001 AU, so 100x.
    // What holds the grant below the request is known, with the body.
    EXPECT_EQ(game->GetTimeAccelLimit(), Game::TimeAccelLimit::NONE);
    game->RequestTimeAccel(Game::TIMEACCEL_10000X);
    EXPECT_TRUE(game->UpdateTimeAccel());
    EXPECT_EQ(game->GetTimeAccel(), Game::TIMEACCEL_100X);
    EXPECT_EQ(game->GetTimeAccelLimit(), Game::TimeAccelLimit::NEAR_BODY);
    EXPECT_EQ(game->GetTimeAccelLimitBody(), game->GetSpace()->FindBodyForPath(Sun())->GetLabel());
    EXPECT_FALSE(game->UpdateTimeAccel());
    EXPECT_EQ(game->GetTimeAccelLimit(), Game::TimeAccelLimit::NEAR_BODY);
    game->RequestTimeAccel(Game::TIMEACCEL_10000X, true);
    game->UpdateTimeAccel();
    EXPECT_EQ(game->GetTimeAccel(), Game::TIMEACCEL_10000X);
    EXPECT_EQ(game->GetTimeAccelLimit(), Game::TimeAccelLimit::NONE);
    EXPECT_EQ(game->GetTimeAccelLimitBody(), "");

    game->RequestTimeAccelInc();
    EXPECT_EQ(game->GetRequestedTimeAccel(), Game::TIMEACCEL_10000X);
    game->RequestTimeAccel(Game::TIMEACCEL_1X);
    game->RequestTimeAccelDec();
    EXPECT_EQ(game->GetRequestedTimeAccel(), Game::TIMEACCEL_1X);

    // Pausing and resuming send one event each to the scripts and to the
    // UI; the request stays paused.
    m_frontEnd->uiEvents.clear();
    game->RequestTimeAccel(Game::TIMEACCEL_PAUSED);
    game->UpdateTimeAccel();
    game->UpdateTimeAccel();
    EXPECT_TRUE(game->IsPaused());
    EXPECT_EQ(game->GetRequestedTimeAccel(), Game::TIMEACCEL_PAUSED);
    game->RequestTimeAccelInc();
    EXPECT_EQ(game->GetRequestedTimeAccel(), Game::TIMEACCEL_PAUSED);
    game->RequestTimeAccel(Game::TIMEACCEL_1X);
    game->UpdateTimeAccel();
    EXPECT_EQ(Seen(), (std::vector<std::string>{"onGamePaused", "onGameResumed"}));
    EXPECT_EQ(m_frontEnd->uiEvents, (std::vector<std::string>{"onGamePaused", "onGameResumed"}));

    // A fast spin holds the game at 1x unless forced.
    Player()->SetAngVelocity(vector3d(0.0, 3.0, 0.0));
    game->RequestTimeAccel(Game::TIMEACCEL_10X);
    game->UpdateTimeAccel();
    EXPECT_EQ(game->GetTimeAccel(), Game::TIMEACCEL_1X);
    EXPECT_EQ(game->GetTimeAccelLimit(), Game::TimeAccelLimit::SPIN);
    game->RequestTimeAccel(Game::TIMEACCEL_10X, true);
    game->UpdateTimeAccel();
    EXPECT_EQ(game->GetTimeAccel(), Game::TIMEACCEL_10X);
    EXPECT_EQ(game->GetTimeAccelLimit(), Game::TimeAccelLimit::NONE);
}

TEST_F(GameTest, ArrivalProbabilityFollowsTheTransit) {
    Game* game = NewGame();
    EXPECT_EQ(game->GetHyperspaceArrivalProbability(), 0.0);
}

TEST_F(GameTest, HyperjumpCarriesCloudsBoundForTheSameSystem) {
    Game* game = NewGame();
    const SystemPath source = game->GetSpace()->GetStarSystem()->GetPath();
    const SystemPath dest = NearbySystem();
    Record("onEnterSystem");

    // A ship that left for the same system (another body of it) before the
    // player, one bound elsewhere.
    auto departed = [&](const SystemPath& to, double due) {
        auto* ship = new TestShip("courier");
        ship->Hyperspace().dest = to;
        auto* cloud = new HyperspaceCloud(ship, game->GetTime(), due, false);
        cloud->SetFrame(game->GetSpace()->GetRootFrame());
        game->GetSpace()->AddBody(cloud);
        return ship;
    };
    Ship* fellow = departed(SystemPath(dest.sectorX, dest.sectorY, dest.sectorZ, dest.systemIndex, 2), 500.0);
    departed(source, 500.0);

    PlayerHyperspace::Of(Player()).dest = dest;
    PlayerHyperspace::Of(Player()).duration = 1000.0;
    game->WantHyperspace();
    game->TimeStep(1.0f / 60.0f);
    ASSERT_TRUE(game->IsHyperspace());
    EXPECT_EQ(game->GetHyperspaceCloudCount(), 1u);
    EXPECT_TRUE(fellow->GetHyperspaceData().dest == source);
    EXPECT_EQ(game->GetSpace()->GetNumBodies(), 1u);
    const double end = game->GetHyperspaceEndTime();
    EXPECT_DOUBLE_EQ(end, 1.0f / 60.0f + 1000.0);

    game->TimeStep(250.0f);
    EXPECT_NEAR(game->GetHyperspaceArrivalProbability(), (1 - std::exp(-1.0)) / (1 - std::exp(-4.0)), 1e-12);
    game->TimeStep(600.0f);
    game->TimeStep(600.0f);
    ASSERT_FALSE(game->IsHyperspace());
    EXPECT_EQ(game->GetTime(), end);
    EXPECT_TRUE(game->GetSpace()->GetStarSystem()->GetPath().IsSameSystem(dest));
    EXPECT_EQ(game->GetRequestedTimeAccel(), Game::TIMEACCEL_1X);

    // The player looks along its velocity; a remnant cloud marks the spot;
    // the overdue fellow came out flying forward at 100 m/s.
    const vector3d forward = Player()->GetOrient() * vector3d(0.0, 0.0, -1.0);
    EXPECT_NEAR(forward.Dot(Player()->GetVelocity().Normalized()), 1.0, 1e-12);
    int remnants = 0;
    bool fellowArrived = false;
    for (Body* body : game->GetSpace()->GetBodies()) {
        if (body->IsType(OBJECT_HYPERSPACECLOUD) && !static_cast<HyperspaceCloud*>(body)->GetShip())
            remnants += body->GetPosition() == Player()->GetPosition();
        fellowArrived |= body == fellow;
    }
    EXPECT_EQ(remnants, 1);
    ASSERT_TRUE(fellowArrived);
    EXPECT_TRUE(fellow->GetVelocity() == vector3d(0.0, 0.0, -100.0));
    EXPECT_EQ(fellow->GetFlightState(), Ship::FlightState::FLYING);
    LuaEvent::Emit();
    EXPECT_EQ(Seen(), (std::vector<std::string>{"onEnterSystem"}));
}

// An arrival in the middle of a frame's steps at the hyperspace rate leaves
// the frame's later steps at 1x: the game time the frame had left carries
// over as real time, so none of them flies the new system for 1667 s.
TEST_F(GameTest, ArrivalMidFrameRunsTheLaterStepsAt1x) {
    Game* game = NewGame();
    PlayerHyperspace::Of(Player()).dest = NearbySystem();
    PlayerHyperspace::Of(Player()).duration = 1000.0;
    game->WantHyperspace();
    game->TimeStep(1.0f / 60.0f);
    ASSERT_TRUE(game->IsHyperspace());
    game->SetTimeAccel(Game::TIMEACCEL_HYPERSPACE);
    const double end = game->GetHyperspaceEndTime();

    // A frame of 0.09 s at 100000x: 9000 game seconds due. The first step
    // (1666.7 s) arrives; the 7333.3 s left are 0.0733 real seconds, four
    // steps of 1/60 s.
    StepClock clock(121);
    std::vector<float> steps;
    clock.Advance(0.09f, game->GetTimeAccelRate(), [&](float step) {
        steps.push_back(step);
        return game->TimeStep(step);
    });
    ASSERT_FALSE(game->IsHyperspace());
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_NEAR(steps[0], 100000.0 / 60.0, 1e-3);
    for (size_t i = 1; i < steps.size(); ++i)
        EXPECT_NEAR(steps[i], 1.0 / 60.0, 1e-7) << i;
    EXPECT_EQ(game->GetTimeAccel(), Game::TIMEACCEL_1X);
    EXPECT_NEAR(game->GetTime(), end + 4.0 / 60.0, 1e-5);
}

// A burn planned in one system means nothing in the next: the jump drops it.
TEST_F(GameTest, HyperjumpDropsThePlannedBurn) {
    Game* game = NewGame();
    TransferPlanner planner;
    TransferPlanner* const before = Cv::planner;
    Cv::planner = &planner;
    planner.AddDv(0, 10);
    planner.AddDv(2, -4);
    planner.AddStartTime(3600);
    ASSERT_NE(planner.GetPosition(), vector3d(0.0));
    ASSERT_GT(planner.GetStartTime(), 0);

    PlayerHyperspace::Of(Player()).dest = NearbySystem();
    PlayerHyperspace::Of(Player()).duration = 1000.0;
    game->WantHyperspace();
    game->TimeStep(1.0f / 60.0f);
    Cv::planner = before;
    ASSERT_TRUE(game->IsHyperspace());
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_EQ(planner.GetDv(axis), 0) << axis;
    EXPECT_EQ(planner.GetStartTime(), 0);
    EXPECT_EQ(planner.GetPosition(), vector3d(0.0));
    EXPECT_EQ(planner.GetOffsetVel(), vector3d(0.0));
}

// The systems cached around the system left are neither deleted when the
// player leaves nor made anew around the destination: the one cache goes
// through hyperspace into the new system.
TEST_F(GameTest, HyperjumpKeepsTheCachedStarSystems) {
    Game* game = NewGame();
    const RefCountedPtr<StarSystem> sol = game->GetSpace()->GetSystemCache()->GetOrGenerate(Sun());
    ASSERT_TRUE(sol);

    PlayerHyperspace::Of(Player()).dest = NearbySystem();
    PlayerHyperspace::Of(Player()).duration = 1000.0;
    game->WantHyperspace();
    game->TimeStep(1.0f / 60.0f);
    ASSERT_TRUE(game->IsHyperspace());
    EXPECT_EQ(game->GetSpace()->GetSystemCache()->Find(Sun()), sol);

    game->TimeStep(600.0f);
    game->TimeStep(600.0f);
    ASSERT_FALSE(game->IsHyperspace());
    EXPECT_EQ(game->GetSpace()->GetSystemCache()->Find(Sun()), sol);
}
