// The scripts' class "Player" on the running game's player: its methods
// from a table of calls with their exact results and error texts.

#include "LuaPlayerTest.h"

#include "ship/PlayerShipController.h"
#include "ship/Propulsion.h"

// The rows share one player and run from top to bottom, so many of them rest on the state left by
// an earlier one. Toggling rotation damping gives true only because the row before it set nil,
// which reads back as false. The speed limit set in one row reads nil until the next row switches
// the limiter on. Moving or inserting a row can therefore change the result of later ones.
TEST_F(LuaPlayerTest, MethodsAndTheirTexts) {
    ::Player* player = Start();
    // Stops the test here, since the lines below use the player without another check.
    ASSERT_NE(player, nullptr);
    // This second ship serves as a target in the early rows and as the wrong type in the last one:
    // a Ship passed to a Player method must be refused.
    ASSERT_EQ(Run("other = Space.SpawnShipNear('courier', player, 1, 2)"), "");
    // The expected acceleration is thrust over mass. It goes to Lua as a number so that the row
    // can compare with ==, without both sides being rounded to decimal text first. The row for
    // GetDistanceToZeroV builds on the same figure: from speed 100 it expects 100 * 100 / (2 * a),
    // which is 5000 / a.
    lua_pushnumber(L, player->GetPropulsion()->GetThrust(THRUSTER_FORWARD) / player->GetMass());
    lua_setglobal(L, "forwardAccel");
    // Taken before any row runs, as the expected answer of GetCurrentDeltaV.
    lua_pushnumber(L, player->GetVelocity().Length());
    lua_setglobal(L, "speed");
    struct Case {
        // Either an expression or statements that end in their own return, which lets a row call a
        // setter and read the value back.
        const char* call;
        // The whole text must match: several results are joined by spaces, an error starts with
        // "error: ", and some errors end in a line break that counts too.
        std::string result;
    } cases[] = {
        {"player:isa('Player'), player:isa('Ship')", "true true"},
        {"player:IsPlayer()", "true"},
        {"player:GetNavTarget()", "nil"},
        {"player:SetNavTarget(other) return player:GetNavTarget() == other", "true"},
        {"player:SetNavTarget() return player:GetNavTarget()", "nil"},
        {"player:SetCombatTarget(other) return player:GetCombatTarget() == other", "true"},
        {"player:SetCombatTarget(42) return player:GetCombatTarget()", "nil"},
        {"player:SetFollowTarget(other)", ""},
        {"player:GetCruiseDirection()", "CRUISE_FWD"},
        {"player:SetCruiseDirection('CRUISE_UP') return player:GetCruiseDirection()", "CRUISE_UP"},
        {"player:SetCruiseDirection('UP')",
         "error: Player:SetCruiseDirection(): invalid cruise direction 'UP' specified\n"},
        {"player:GetFollowMode()", "FOLLOW_POS"},
        {"player:SetFollowMode('FOLLOW_ORI') return player:GetFollowMode()", "FOLLOW_ORI"},
        {"player:SetFollowMode('orient')",
         "error: Player:SetFollowMode(): invalid follow mode 'orient' specified\n"},
        {"player:GetMaxFollowDistance('FOLLOW_ORI')", "10000"},
        {"player:GetMaxFollowDistance('FOLLOW_POS')", "1000000"},
        {"player:GetMaxFollowDistance('x')",
         "error: Player:GetMaxFollowDistance(): invalid follow mode 'x' specified\n"},
        {"player:GetRotationDamping()", "true"},
        {"player:SetRotationDamping(nil) return player:GetRotationDamping()", "false"},
        {"player:ToggleRotationDamping() return player:GetRotationDamping()", "true"},
        {"player:SetLowThrustPower(0.5) return player:GetLowThrustPower()", "0.5"},
        {"player:SetLowThrustPower(2) return player:GetLowThrustPower()", "1"},
        {"player:SetLowThrustPower(-1) return player:GetLowThrustPower()", "0"},
        {"player:IsMouseActive()", "false"},
        {"player:SetSpeedLimit(250.7) return player:GetSpeedLimit()", "nil"},
        {"player:SetSpeedLimiterActive(true) return player:GetSpeedLimit()", "250"},
        {"player:SetSpeedLimiterActive(false) return player:GetSpeedLimit()", "nil"},
        {"player:ChangeCruiseSpeed(12.5)", ""},
        {"player:GetAcceleration('forward') == forwardAccel", "true"},
        {"math.abs(player:GetDistanceToZeroV(100, 'forward') - 100 * 100 / (2 * "
         "player:GetAcceleration('forward'))) < 1e-9",
         "true"},
        {"player:GetAcceleration('sideways')",
         "error: bad argument #1 to 'GetAcceleration' (invalid option 'sideways')"},
        {"player:GetCurrentDeltaV() == speed", "true"},
        {"player:GetMaxDeltaV() > 0, player:GetRemainingDeltaV() > 0", "true true"},
        {"player:GetManeuverTime()", "0"},
        {"player:GetManeuverVelocity():length()", "0"},
        {"player:GetHeadingPitchRoll('orbital')", ""},
        {"select('#', player:GetHeadingPitchRoll('orbital'))", "0"},
        {"player:GetHeadingPitchRoll('planet')", "0 0 0"},
        {"player:GetAlertState()", "nil"},
        {"player:IsHyperspaceActive(), player:GetHyperspaceCountdown()", "false 0"},
        {"player:SetHyperspaceTarget(SystemPath.New(0, 0, 0))",
         "error: Player:SetHyperspaceTarget() -- second parameter is not a system path or the path of a "
         "star"},
        {"player:SetHyperspaceTarget(SystemPath.New(0, 0, 0, 0, 999))",
         "error: Player:SetHyperspaceTarget() -- second parameter is not a system path or the path of a "
         "star"},
        {"player:SetHyperspaceTarget(SystemPath.New(0, 0, 0, 0, 3))",
         "error: Player:SetHyperspaceTarget() -- second parameter is not a system path or the path of a "
         "star"},
        {"player.IsPlayer(other)",
         "error: Object on stack has type Ship which can not be used as type Player\n"},
    };
    // A failing row does not stop the loop, so one broken setter can make the rows after it fail
    // as well.
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.call), c.result) << c.call;
    // The cruise speed row returns nothing to scripts, so its effect is read from the controller
    // after the whole table has run.
    PlayerShipController* c = player->GetPlayerController();
    EXPECT_EQ(c->GetCruiseSpeed(), 12.5);
    // The limit lost its fraction, 250.7 becoming 250, and it is still stored here although the
    // limiter is off and scripts read nil.
    EXPECT_EQ(c->GetSpeedLimit(), 250);
}

TEST_F(LuaPlayerTest, AlertStatesByName) {
    ::Player* player = Start();
    // Two states share one text: a detected missile also reads as "ship-firing", so scripts cannot
    // tell it from gunfire. No alert is a real nil, which Eval shows as the text "nil".
    const std::pair<ShipAlertStatus, const char*> cases[] = {
        {ShipAlertStatus::NONE, "nil"},
        {ShipAlertStatus::SHIP_NEARBY, "ship-nearby"},
        {ShipAlertStatus::SHIP_FIRING, "ship-firing"},
        {ShipAlertStatus::MISSILE_DETECTED, "ship-firing"},
    };
    for (const auto& [status, name] : cases) {
        // The state is set from C++ and read back through the script method, so only the
        // translation to a name is under test.
        player->SetAlertState(status);
        // The number is printed on failure because the expected name alone would not tell the last
        // two rows apart.
        EXPECT_EQ(Eval("player:GetAlertState()"), name) << int(status);
    }
}
