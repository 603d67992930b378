// The scripts' module "Space" in the running game: its spawners, moves and
// queries from tables of calls with their exact results and error texts.

#include "LuaPlayerTest.h"

#include "core/GameClock.h"
#include "world/HyperspaceCloud.h"

namespace {

size_t CountOfType(Space* space, PhysicsObjectType type) {
    size_t n = 0;
    for (Body* b : space->GetBodies())
        n += b->GetType() == type;
    return n;
}

} // namespace

TEST_F(LuaPlayerTest, SpaceNeedsAGame) {
    for (const char* call :
         {"Space.SpawnShip('courier', 1, 2)", "Space.GetBodies()", "Space.GetBody(0)",
          "Space.DbgDumpFrames()", "Space.SpawnCargoNear({}, nil, 1, 2)", "Space.PutShipIntoOrbit(nil, nil)"})
        EXPECT_EQ(Eval(call), "error: Game is not started") << call;
    EXPECT_EQ(Eval("Space.rootSystemBody"), "nil");
    EXPECT_EQ(Eval("Space.GetNumBodies()"), "error: Game is not started!");
}

TEST_F(LuaPlayerTest, SpawnersAndTheirTexts) {
    Start();
    Space* space = Cv::game->GetSpace();
    const size_t bodies = space->GetNumBodies();
    const std::string notAStar = "error: bad value for hyperspace exit time at position 3 (must be >= 0)";
    struct Case {
        const char* call;
        std::string result;
    } cases[] = {
        {"Space.SpawnShip('nonesuch', 1, 2)", "error: Unknown ship type 'nonesuch'"},
        {"Space.SpawnShip('courier', 1, 2, nil)",
         "error: bad argument #4 to 'SpawnShip' (table expected, got nil)"},
        {"Space.SpawnShip('courier', 1, 2, {1})",
         "error: bad value for hyperspace source path at position 1 (SystemPath expected, got number)"},
        {"Space.SpawnShip('courier', 1, 2, {sol, 'x'})",
         "error: bad value for hyperspace dest path at position 2 (SystemPath expected, got string)"},
        {"Space.SpawnShip('courier', 1, 2, {sol, sol, 'soon'})",
         "error: bad value for hyperspace exit time at position 3 (number expected, got string)"},
        {"Space.SpawnShip('courier', 1, 2, {sol, sol, -1})", notAStar},
        {"Space.SpawnShipNear('courier', player, 1, 2, {5})",
         "error: bad value for hyperspace path at position 1 (SystemPath expected, got number)"},
        {"Space.SpawnShipNear('courier', player, 1, 2, {sol})",
         "error: bad value for hyperspace exit time at position 2 (number expected, got nil)"},
        {"Space.SpawnShipNear('courier', player, 1, 2, {sol, -2})",
         "error: bad value for hyperspace exit time at position 2 (must be >= 0)"},
        {"Space.SpawnShipNear('courier', player, 1, 2, nil, nil)",
         "error: bad argument #5 to 'SpawnShipNear' (table expected, got nil)"},
        {"Space.SpawnShipOrbit('courier', player, 20, 10)",
         "error: min_dist must not be larger than max_dist"},
        {"Space.SpawnShipLandedNear('courier', player, 20, 10)",
         "error: min_dist must not be larger than max_dist"},
        {"Space.SpawnShipLandedNear('courier', player, 1, 2)", "error: Body must be in rotating frame"},
        {"Space.SpawnCargoNear(cargo, player, 20, 10)", "error: min_dist must not be larger than max_dist"},
        {"Space.GetBodies(5)", "error: Unknown Constants.ObjectType 5"},
        {"Space.GetBodies('Planetoid')", "error: Unknown Constants.ObjectType Planetoid"},
    };
    ASSERT_EQ(Run("sol = SystemPath.New(0, 0, 0, 0) "
                  "cargo = { GetName = function() return 'water' end }"),
              "");
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.call), c.result) << c.call;
    EXPECT_EQ(space->GetNumBodies(), bodies) << "no half-made body";

    // One AU from the root's origin, at rest.
    EXPECT_EQ(Eval("s = Space.SpawnShip('courier', 1, 1) return s:isa('Ship'), s:exists()"), "true true");
    EXPECT_EQ(Eval("math.abs(s:GetPositionRelTo(Space.GetBody(0)):length() / 1.49598e11 - 1) < 1e-6"),
              "true");
    // Exit time 0: placed at once, flying; 100: inside an arrival cloud.
    EXPECT_EQ(Eval("Space.SpawnShip('courier', 1, 2, {sol, sol, 0}):GetFlightState()"), "FLYING");
    const size_t clouds = CountOfType(space, OBJECT_HYPERSPACECLOUD);
    EXPECT_EQ(Eval("Space.SpawnShip('courier', 1, 2, {sol, sol, 100}):GetFlightState()"), "HYPERSPACE");
    EXPECT_EQ(CountOfType(space, OBJECT_HYPERSPACECLOUD), clouds + 1);
    // Near a body, min above max is taken; with a velocity given.
    EXPECT_EQ(Eval("n = Space.SpawnShipNear('courier', player, 5, 1) return n:DistanceTo(player) < 5001"),
              "true");
    EXPECT_EQ(Eval("Space.SpawnShipNear('courier', player, 1, 2, {sol, 0}, Vector3(1, 2, 3)):GetVelocity()"),
              "Vector3(1, 2, 3)");
    EXPECT_EQ(Eval("o = Space.SpawnShipOrbit('courier', player, 10, 20) return o:DistanceTo(player) <= 20"),
              "true");
    // Cargo lives a day unless told otherwise.
    EXPECT_EQ(Eval("c = Space.SpawnCargoNear(cargo, player, 10, 20) return c:isa('CargoBody')"), "true");
    EXPECT_EQ(
        Eval(
            "#Space.GetBodies('Body') == Space.GetNumBodies(), #Space.GetBodies({}) == Space.GetNumBodies()"),
        "true true");
    EXPECT_EQ(Eval("Space.GetBodies('Player')[1] == player"), "true");
    EXPECT_EQ(Eval("Space.GetBody(999)"), "");
    EXPECT_EQ(Eval("Space.GetBody(0) == Space.GetBodies('Star')[1]"), "true");
    EXPECT_EQ(Eval("local near = Space.GetBodiesNear(player, 100) for _, b in ipairs(near) do "
                   "if b:DistanceTo(player) > 100 then return false end end return true"),
              "true");
    EXPECT_EQ(Eval("Space.rootSystemBody.name"), "Sol");
}

TEST_F(LuaPlayerTest, MovingShips) {
    Start();
    ASSERT_EQ(Run("star = Space.GetBody(0) earth = Space.SpawnShipNear('courier', player, 10000, 10001) s = "
                  "Space.SpawnShipNear('courier', player, 1000, 1001) "
                  "cargo = { GetName = function() return 'water' end }"),
              "");
    struct Case {
        const char* call;
        std::string result;
    } cases[] = {
        {"Space.SpawnCargoNear({}, player, 1, 2)",
         "error: Space.SpawnCargoNear: the cargo value has no GetName method"},
        {"Space.PutShipIntoOrbit(s, Space.SpawnCargoNear(cargo, player, 1, 2))",
         "error: the target body doesn't have a system body"},
        {"Space.PutShipOnRoute(s, s, 0.5)", "error: Space.PutShipOnRoute: no route to the target"},
        {"d0 = s:DistanceTo(earth) Space.PutShipOnRoute(s, earth, 0) return math.abs(s:DistanceTo(earth) - "
         "d0) < 1",
         "true"},
        {"Space.PutShipOnRoute(s, earth, 0.5) return s:DistanceTo(earth) < d0 * 0.9, s.fuelMassLeft < 10",
         "true true"},
        {"Space.PutShipOnRoute(s, earth, 7)", ""},
        {"Space.PutShipIntoOrbit(s, star)", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.call), c.result) << c.call;
    // Into orbit: 1.1 radii or more from the star, at the circular speed.
    EXPECT_EQ(Eval("s:GetPositionRelTo(star):length() >= 1.1 * star:GetPhysicalRadius()"), "true");
    // A ship inside an arrival cloud is not in the Space: not moved.
    ASSERT_EQ(
        Run("sol = SystemPath.New(0, 0, 0, 0) lost = Space.SpawnShip('courier', 1, 2, {sol, sol, 100})"), "");
    EXPECT_EQ(Eval("Space.PutShipIntoOrbit(lost, star)"),
              "error: Space.PutShipIntoOrbit: the ship is not in the current space");
    EXPECT_EQ(Eval("Space.PutShipOnRoute(lost, star, 0.5)"),
              "error: Space.PutShipOnRoute: the ship is not in the current space");
    // A landed ship is: but it does not fly.
    lua_getglobal(L, "s");
    Ship* landed = LuaObject<Ship>::CheckFromLua(L, -1);
    lua_pop(L, 1);
    landed->SetFlightState(ShipFlightState::LANDED);
    EXPECT_EQ(Eval("Space.PutShipIntoOrbit(s, star)"),
              "error: the ship is not in the \"FLYING\" state. Current state: \"LANDED\"");
}

// A ship spawned near a body inside a rotating frame, at a point past the
// frame's reach, lies at the distance asked for: it goes to the frame
// around, its position carried over, not taken as the same numbers there.
TEST_F(LuaPlayerTest, ShipsSpawnedPastARotatingFrameLieWhereAsked) {
    ::Player* player = Start();
    Space* space = Cv::game->GetSpace();
    const Frame* rotating = nullptr;
    std::vector<FrameId> frames = {space->GetRootFrame()};
    while (!frames.empty() && !rotating) {
        const Frame* frame = Frame::GetFrame(frames.back());
        frames.pop_back();
        if (frame->IsRotFrame())
            rotating = frame;
        frames.insert(frames.end(), frame->GetChildren().begin(), frame->GetChildren().end());
    }
    ASSERT_NE(rotating, nullptr);
    // A quarter turn into the day, so that the frame's axes and its parent's
    // differ; the player just inside the frame's reach, so that about half
    // the points 1 km away lie past it.
    const_cast<Frame*>(rotating)->SetOrient(matrix3x3d::Rotate(M_PI / 2, vector3d(0.0, 1.0, 0.0)),
                                            GameClock::Now());
    Frame::UpdateOrbitRails(GameClock::Now(), 0.0);
    player->SetFrame(rotating->GetId());
    player->SetPosition(vector3d(0.0, 0.0, rotating->GetRadius() - 1.0));
    player->SetVelocity(vector3d(0.0));
    EXPECT_EQ(Eval("local worst = 0 for i = 1, 40 do "
                   "local d = Space.SpawnShipNear('courier', player, 1, 1):DistanceTo(player) "
                   "worst = math.max(worst, math.abs(d - 1000)) end return worst < 1"),
              "true");
}
