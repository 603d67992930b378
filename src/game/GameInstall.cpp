#include "game/Game.h"
#include "game/GamePlayerServices.h"
#include "game/GameScriptClock.h"
#include "game/GameShipServices.h"
#include "game/GameWorldServices.h"

void Game::RegisterServices() {
    static GameWorldServices world;
    WorldGame::Register(&world);
    static GameShipServices ships;
    ShipGame::Register(&ships);
    static GamePlayerServices player;
    PlayerGame::Register(&player);
    static GameScriptClock clock;
    LuaGameClock::Register(&clock);
}
