// A mining shot's container: the world asks the running game, which asks
// the player's script method "SpawnMiningContainer" for its cargo; and the
// player's scoop taking a container into the hold, or leaving it in space
// when the hold is full.

#include "LuaPlayerTest.h"

#include <algorithm>
#include <string>
#include <vector>

#include "bindings/LuaLang.h"
#include "collision/CollisionContact.h"
#include "galaxy/StarSystem.h"
#include "world/CargoBody.h"
#include "world/ShotShared.h"

namespace {

using LuaPlayerMining = LuaPlayerScriptTest;

std::vector<CargoBody*> Containers() {
    std::vector<CargoBody*> found;
    for (Body* b : Cv::game->GetSpace()->GetBodies())
        if (b->IsType(OBJECT_CARGOBODY) && !b->IsDead())
            found.push_back(static_cast<CargoBody*>(b));
    return found;
}

} // namespace

TEST_F(LuaPlayerMining, AMiningHitGivesAContainerOfThePlayersCargo) {
    ::Player* player = Start();
    SystemBody* rock = Cv::game->GetSpace()->GetStarSystem()->GetRootBody();
    // Without the script class's method there is no cargo, so no container.
    SpawnMiningContainer(*Cv::game->GetSpace(), player->GetFrame(), rock,
                         player->GetPosition() + vector3d(0, 0, 100));
    Cv::game->GetSpace()->TimeStep(StepContext::AtRate(1, Cv::game->GetTime()));
    Cv::game->GetSpace()->FinishStep();
    EXPECT_TRUE(Containers().empty());

    ASSERT_EQ(Run("Player = require 'Player'"), "");
    SpawnMiningContainer(*Cv::game->GetSpace(), player->GetFrame(), rock,
                         player->GetPosition() + vector3d(0, 0, 100));
    Cv::game->GetSpace()->TimeStep(StepContext::AtRate(1, Cv::game->GetTime()));
    Cv::game->GetSpace()->FinishStep();
    const std::vector<CargoBody*> containers = Containers();
    ASSERT_EQ(containers.size(), 1u);
    EXPECT_EQ(containers[0]->GetLabel(), "metal_ore");
    // The engine gets the cargo as the game's scripts made it, the table
    // itself, which it hands their scoop.
    ASSERT_TRUE(player->PushScriptMethod("SpawnMiningContainer"));
    LuaObject<SystemBody>::PushToLua(L, rock);
    lua_call(L, 2, 1);
    EXPECT_STREQ(luaL_typename(L, -1), "table");
    lua_pop(L, 1);
}

namespace {

// Flies a container (in the player's Space) onto the player's back,
// closing at 20 m/s from 30 m above, until it is gone or has bounced back
// out of reach. Answers whether it was taken: it is deleted then.
bool FlyIntoThePlayer(CargoBody* container) {
    ::Player* player = Cv::player;
    Space* space = Cv::game->GetSpace();
    container->SetFrame(player->GetFrame());
    container->SetPosition(player->GetPosition() + player->GetOrient() * vector3d(0, 30, 0));
    container->SetVelocity(player->GetVelocity() + player->GetOrient() * vector3d(0, -20, 0));
    for (int i = 0; i < 300; ++i) {
        space->TimeStep(StepContext::AtRate(1, Cv::game->GetTime()));
        const bool gone = container->IsDead();
        space->FinishStep();
        if (gone)
            return true;
        if ((container->GetPosition() - player->GetPosition()).Length() > 40)
            return false;
    }
    return false;
}

} // namespace

TEST_F(LuaPlayerMining, AScoopedContainerGoesIntoTheHoldAndAFullHoldLeavesItInSpace) {
    Start();
    LuaLang::Register(L);
    Record("onCargoDestroyed");
    Record("onShipCollided");
    auto seen = [this](const std::string& event) {
        const std::vector<std::string> lines = Seen();
        return std::count(lines.begin(), lines.end(), event);
    };
    ASSERT_EQ(Run("Player = require 'Player' CargoValue = require 'CargoValue' Game = require 'Game' "
                  "told = {} Game.AddCommsLogLine = function(text) told[#told + 1] = text end "
                  "player:setprop('cargo_scoop_cap', 1)"),
              "");
    auto container = [this](int quantity) {
        EXPECT_EQ(Run("ore = CargoValue.New('metal_ore')"), "");
        lua_getglobal(L, "ore");
        LuaRef ore(L, -1);
        lua_pop(L, 1);
        auto* c = new CargoBody(ore, 0.0f, uint8_t(quantity));
        c->SetFrame(Cv::player->GetFrame());
        Cv::game->GetSpace()->AddBody(c);
        return c;
    };

    // The courier's hold takes 16 t: 10 t of ore go in, and the ship is
    // 10 t heavier. The container's other contacts of that step no longer
    // bump into the ship.
    EXPECT_TRUE(FlyIntoThePlayer(container(10)));
    EXPECT_EQ(seen("onCargoDestroyed"), 1);
    EXPECT_EQ(seen("onShipCollided"), 0);
    EXPECT_EQ(Cv::player->GetHullPercent(), 100);
    EXPECT_EQ(Eval("player.usedCargo, player:GetComponent('cargo').metal_ore, player.staticMass"),
              "10 10 30");
    EXPECT_EQ(Eval("told[1]"), "10 t of Metal ore scooped into the hold (6 t free)");

    // 7 t more do not fit: the container bounces off, stays in space, whole
    // and not announced as gone, and the player is told once however often
    // it bumps into the ship.
    CargoBody* refused = container(7);
    EXPECT_FALSE(FlyIntoThePlayer(refused));
    EXPECT_FALSE(FlyIntoThePlayer(refused));
    EXPECT_GE(seen("onShipCollided"), 2);
    EXPECT_FLOAT_EQ(refused->GetHitPoints(), 1.0f);
    EXPECT_EQ(seen("onCargoDestroyed"), 1);
    EXPECT_EQ(Eval("#told, told[2]"), "2 Cargo hold full: no room for 7 t of Metal ore (6 t free)");
    EXPECT_EQ(Eval("player.usedCargo"), "10");
    // It can still be shot to pieces, which announces its end.
    refused->OnDamage(nullptr, 1001, CollisionContact());
    Cv::game->GetSpace()->TimeStep(StepContext::AtRate(1, Cv::game->GetTime()));
    Cv::game->GetSpace()->FinishStep();
    EXPECT_EQ(seen("onCargoDestroyed"), 2);
}

// Three hundred containers that reach a full hold in one step: the player is
// told once that it is full, and the line of the one it took stays in the
// comms log; told again only once the hold has more room than then.
TEST_F(LuaPlayerMining, AFullHoldIsToldOnceUntilItHasRoomAgain) {
    Start();
    LuaLang::Register(L);
    ASSERT_EQ(Run("Player = require 'Player' CargoValue = require 'CargoValue' Game = require 'Game' "
                  "told = {} Game.AddCommsLogLine = function(text) told[#told + 1] = text end "
                  "player:setprop('usedCargo', 15) "
                  "function scoop(n, tonnes) "
                  "  for i = 1, n do player:OnScoopCargo(CargoValue.New('metal_ore'), tonnes) end "
                  "end"),
              "");
    ASSERT_EQ(Run("scoop(300, 1)"), "");
    EXPECT_EQ(Eval("#told, told[1]"), "2 1 t of Metal ore scooped into the hold (0 t free)");
    EXPECT_EQ(Eval("told[2]"), "Cargo hold full: no room for 1 t of Metal ore (0 t free)");
    // The same room: still told once.
    ASSERT_EQ(Run("scoop(300, 2)"), "");
    EXPECT_EQ(Eval("#told"), "2");
    // More room than when told, though not enough.
    ASSERT_EQ(Run("player:setprop('usedCargo', 13) scoop(300, 5)"), "");
    EXPECT_EQ(Eval("#told, told[3]"), "3 Cargo hold full: no room for 5 t of Metal ore (3 t free)");
}
