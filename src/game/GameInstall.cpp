#include "galaxy/SystemBody.h"
#include "game/Game.h"
#include "game/GameLog.h"
#include "game/GameShipServices.h"
#include "lua/LuaManager.h"
#include "lua/LuaObject.h"
#include "lua/LuaTimer.h"
#include "lua/LuaUtils.h"
#include "ship/Player.h"
#include "ship/PlayerHooks.h"
#include "ship/ShipGame.h"
#include "world/HyperspaceCloud.h"
#include "world/Space.h"
#include "world/WorldHooks.h"

namespace {

// The cargo of a container a mining shot knocks off the asteroid: the
// player's script method "SpawnMiningContainer"; an invalid reference (no
// container) without a player, without the method or for a nil answer.
LuaRef PlayerMiningCargo(SystemBody* asteroid) {
    if (!Cv::player || !Lua::manager)
        return LuaRef();
    lua_State* L = Lua::manager->GetLuaState();
    const int top = lua_gettop(L);
    // Looked up in a protected call: a script object without the method's
    // class raises on indexing.
    lua_pushcfunction(L, [](lua_State* l) -> int {
        lua_getfield(l, 1, "SpawnMiningContainer");
        return 1;
    });
    LuaObject<Ship>::PushToLua(L, Cv::player);
    if (lua_pcall(L, 1, 1, 0) != LUA_OK || !lua_isfunction(L, -1)) {
        lua_settop(L, top);
        return LuaRef();
    }
    LuaObject<Ship>::PushToLua(L, Cv::player);
    LuaObject<SystemBody>::PushToLua(L, asteroid);
    cv_lua_checked_call(L, 2, 1);
    LuaRef cargo(L, -1);
    lua_settop(L, top);
    return cargo;
}

} // namespace

void Game::InstallHooks() {
    World::Hooks& world = World::GetHooks();
    world.gameTime = [](const Game* game) { return game ? game->GetTime() : 0.0; };
    world.timeAccelRate = [](const Game* game) { return game ? double(game->GetTimeAccelRate()) : 1.0; };
    world.inHyperspace = [](const Game* game) { return game && game->IsHyperspace(); };
    world.hyperspaceDestination = [](const Game* game, SystemPath& destination) {
        if (!game || !game->IsHyperspace())
            return false;
        destination = game->GetHyperspaceDest();
        return true;
    };
    world.player = [](const Game* game) -> Body* { return game ? game->GetPlayer() : nullptr; };
    world.currentSpace = []() -> Space* { return Cv::game ? Cv::game->GetSpace() : nullptr; };
    // The player's target on an arrival cloud moves to the ship it released.
    world.cloudReleasedShip = [](Body* cloud, Body* ship) {
        if (Player* player = Cv::player;
            player && player->GetNavTarget() == cloud && !player->GetCombatTarget())
            player->SetCombatTarget(ship, player->GetFollowTarget() == cloud);
        if (ship->IsType(OBJECT_SHIP))
            static_cast<Ship*>(ship)->EnterSystem();
    };
    // A mining shot's container carries what the player's scripts give.
    world.miningCargo = &PlayerMiningCargo;
    world.cloudExpired = [](Body* cloud) {
        if (Cv::game)
            Cv::game->RemoveHyperspaceCloud(static_cast<HyperspaceCloud*>(cloud));
    };

    static GameShipServices ships;
    ShipGame::Register(&ships);

    PlayerHooks::Hooks& player = PlayerHooks::Get();
    player.requestTimeAccel = [](int index, bool force) {
        if (Cv::game && index >= 0 && index < TIMEACCEL_COUNT)
            Cv::game->RequestTimeAccel(TimeAccel(index), force);
    };
    player.wantHyperspace = [] {
        if (Cv::game)
            Cv::game->WantHyperspace();
    };
    player.gameLog = [](const std::string& text) {
        if (Cv::game && Cv::game->GetLog())
            Cv::game->GetLog()->Add(text);
    };

    LuaTimer::SetGameClock([](double& now) {
        if (!Cv::game)
            return false;
        now = Cv::game->GetTime();
        return true;
    });
}
