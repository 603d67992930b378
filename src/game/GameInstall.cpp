/*
 * Hands the game's service objects to the interfaces through which other code reaches the running
 * game. Each is a function-local static, so the registered pointers outlive any one game and a
 * repeated call registers the same objects again.
 */
#include "game/Game.h"
#include "game/GameClockServices.h"
#include "game/GamePlayerServices.h"
#include "game/GameShipServices.h"
#include "game/GameWorldServices.h"

void Game::RegisterServices() {
    static GameWorldServices world;
    WorldGame::Register(&world);
    static GameShipServices ships;
    ShipGame::Register(&ships);
    static GamePlayerServices player;
    PlayerGame::Register(&player);
    static GameClockServices clock;
    GameClock::Register(&clock);
}
