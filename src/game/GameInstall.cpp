#include "game/Game.h"
#include "lua/LuaTimer.h"
#include "game/GameLog.h"
#include "ship/Player.h"
#include "ship/PlayerHooks.h"
#include "ship/ShipHooks.h"
#include "world/HyperspaceCloud.h"
#include "world/Space.h"
#include "world/WorldHooks.h"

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
        if (Player* player = Cv::player; player && player->GetNavTarget() == cloud && !player->GetCombatTarget())
            player->SetCombatTarget(ship, player->GetFollowTarget() == cloud);
        if (ship->IsType(OBJECT_SHIP))
            static_cast<Ship*>(ship)->EnterSystem();
    };
    world.cloudExpired = [](Body* cloud) {
        if (Cv::game)
            Cv::game->RemoveHyperspaceCloud(static_cast<HyperspaceCloud*>(cloud));
    };

    ShipHooks::Hooks& ships = ShipHooks::Get();
    ships.timeAccelRate = [] { return Cv::game ? double(Cv::game->GetTimeAccelRate()) : 1.0; };
    ships.gameTime = [] { return Cv::game ? Cv::game->GetTime() : 0.0; };
    ships.makeDepartureCloud = [](Ship* ship, double due) -> Body* {
        return new HyperspaceCloud(ship, due, false);
    };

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
