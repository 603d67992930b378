// The scripts' timers in the game's physics step.

#include "LuaPlayerTest.h"

namespace {

using LuaStepTimers = LuaPlayerScriptTest;

} // namespace

// The step runs the due timers after its bodies moved and before the bodies
// killed in it leave the Space: a timer of that step still finds a ship
// killed in it, which is gone after the step.
TEST_F(LuaStepTimers, ATimerStillFindsTheShipsKilledInItsStep) {
    Start();
    ASSERT_EQ(Run("Game = require 'Game' Timer = require 'Timer' "
                  "victim = Space.SpawnShipNear('courier', player, 3, 3) "
                  "Timer:CallAt(Game.time + 0.01, function() found = victim:exists() end)"),
              "");
    Body* victim = Cv::game->GetSpace()->GetBodies().back();
    ASSERT_TRUE(victim->IsType(OBJECT_SHIP));
    Cv::game->GetSpace()->KillBody(victim);
    Cv::game->TimeStep(1.0f / 60);
    EXPECT_EQ(Eval("found"), "true");
    EXPECT_EQ(Eval("victim:exists()"), "false");
}
