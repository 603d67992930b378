/*
 * Keeps the registered game in RegisteredService, which gets the message for a missing one.
 */
#include "ship/PlayerGame.h"

#include "core/RegisteredService.h"

void PlayerGame::Register(PlayerGame* game) {
    RegisteredService<PlayerGame>::Set(game);
}

PlayerGame& PlayerGame::Get() {
    return RegisteredService<PlayerGame>::Get(
        "The player's ship asked for the game before one was registered\n");
}
