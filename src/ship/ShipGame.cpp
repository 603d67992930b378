/*
 * Hands the game's registration and lookup to RegisteredService, which keeps the one pointer.
 */
#include "ship/ShipGame.h"

#include "core/RegisteredService.h"

void ShipGame::Register(ShipGame* game) {
    RegisteredService<ShipGame>::Set(game);
}

ShipGame& ShipGame::Get() {
    return RegisteredService<ShipGame>::Get("A ship asked for the game before one was registered\n");
}
