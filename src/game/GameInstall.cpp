#include "game/Game.h"
#include "game/GamePlayerServices.h"
#include "game/GameShipServices.h"
#include "game/GameWorldServices.h"
#include "lua/LuaTimer.h"

void Game::InstallHooks() {
    static GameWorldServices world;
    WorldGame::Register(&world);
    static GameShipServices ships;
    ShipGame::Register(&ships);
    static GamePlayerServices player;
    PlayerGame::Register(&player);

    LuaTimer::SetGameClock([](double& now) {
        if (!Cv::game)
            return false;
        now = Cv::game->GetTime();
        return true;
    });
}
