// Numbers that scripts hand to a body's position, velocity or spin (or to
// what the game flies it by): one that is not finite is an error naming the
// argument, and nothing is changed or made. (Landings need a planet, which
// this game's Space lacks: the program's tests show those.)

#include "LuaPlayerTest.h"

#include "ship/PlayerShipController.h"

TEST_F(LuaPlayerTest, NumbersForABodysStateMustBeFinite) {
    ::Player* player = Start();
    ASSERT_EQ(Run("sol = SystemPath.New(0, 0, 0, 0) cargo = { GetName = function() return 'water' end } "
                  "s = Space.SpawnShipNear('courier', player, 1000, 1001)"),
              "");
    player->SetVelocity(vector3d(1, 2, 3));
    player->SetAngVelocity(vector3d(0, 0.5, 0));
    const vector3d pos = player->GetPosition();
    const size_t bodies = Cv::game->GetSpace()->GetNumBodies();
    const double cruise = player->GetPlayerController()->GetCruiseSpeed();

    struct Case {
        const char* call;
        const char* error;
    } cases[] = {
        {"player:SetVelocity(Vector3(0/0, 0, 0))",
         "bad argument #1 to 'SetVelocity' (velocity must be finite)"},
        {"player:SetVelocity(Vector3(0, math.huge, 0))",
         "bad argument #1 to 'SetVelocity' (velocity must be finite)"},
        {"player:SetAngVelocity(Vector3(0, 0, -math.huge))",
         "bad argument #1 to 'SetAngVelocity' (angular velocity must be finite)"},
        {"Space.SpawnShip('courier', 0/0, 2)", "bad argument #2 to 'SpawnShip' (min_dist must be finite)"},
        // Beyond single precision, where distances are kept.
        {"Space.SpawnShip('courier', 1, 1e300)", "bad argument #3 to 'SpawnShip' (max_dist must be finite)"},
        {"Space.SpawnShip('courier', 1, 2, {sol, sol, math.huge})",
         "bad value for hyperspace exit time at position 3 (must be finite)"},
        {"Space.SpawnShip('courier', 1, 2, {sol, sol, 0/0})",
         "bad value for hyperspace exit time at position 3 (must be >= 0)"},
        {"Space.SpawnShipNear('courier', player, 0/0, 2)",
         "bad argument #3 to 'SpawnShipNear' (min_dist must be finite)"},
        {"Space.SpawnShipNear('courier', player, 1, 2, {sol, 0}, Vector3(0, 0/0, 0))",
         "bad argument #6 to 'SpawnShipNear' (velocity must be finite)"},
        {"Space.SpawnShipOrbit('courier', player, 1, -1e300)",
         "bad argument #4 to 'SpawnShipOrbit' (max_dist must be finite)"},
        {"Space.SpawnShipLandedNear('courier', player, 1e300, 1)",
         "bad argument #3 to 'SpawnShipLandedNear' (min_dist must be finite)"},
        {"Space.SpawnCargoNear(cargo, player, 1, 0/0)",
         "bad argument #4 to 'SpawnCargoNear' (max_dist must be finite)"},
        // A container's self-destruct timer, kept in single precision.
        {"Space.SpawnCargoNear(cargo, player, 1, 2, 0/0)",
         "bad argument #5 to 'SpawnCargoNear' (lifetime must be finite)"},
        {"player:SpawnCargo(cargo, 1e300)", "bad argument #2 to 'SpawnCargo' (lifetime must be finite)"},
        {"Space.PutShipOnRoute(s, player, 0/0)",
         "bad argument #3 to 'PutShipOnRoute' (fraction must be finite)"},
        {"player:ChangeCruiseSpeed(0/0)", "bad argument #1 to 'ChangeCruiseSpeed' (delta must be finite)"},
        {"player:InitiateHyperjumpTo(SystemPath.New(1, 0, 0, 0), 5, 0/0, {})",
         "bad argument #3 to 'InitiateHyperjumpTo' (duration must be finite)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.call), std::string("error: ") + c.error) << c.call;

    EXPECT_EQ(player->GetVelocity(), vector3d(1, 2, 3));
    EXPECT_EQ(player->GetAngVelocity(), vector3d(0, 0.5, 0));
    EXPECT_EQ(player->GetPosition(), pos);
    EXPECT_EQ(player->GetPlayerController()->GetCruiseSpeed(), cruise);
    EXPECT_EQ(Cv::game->GetSpace()->GetNumBodies(), bodies) << "no ship or cargo made";

    // A finite step that would take the cruise speed past every number.
    player->ChangeCruiseSpeed(1.5e308 - cruise);
    EXPECT_EQ(
        Eval("player:ChangeCruiseSpeed(1e308)"),
        "error: bad argument #1 to 'ChangeCruiseSpeed' (delta takes the cruise speed beyond every number)");
    EXPECT_EQ(player->GetPlayerController()->GetCruiseSpeed(), 1.5e308);

    // Finite values still take effect.
    EXPECT_EQ(Eval("player:SetVelocity(Vector3(4, 5, 6)) return player:GetVelocity()"), "Vector3(4, 5, 6)");
}
