/*
 * Keeps the registered game in RegisteredService and forwards World::CurrentSpace to it; Register
 * must come before either is used.
 */
#include "world/WorldGame.h"

#include "core/RegisteredService.h"

void WorldGame::Register(WorldGame* game) {
    RegisteredService<WorldGame>::Set(game);
}

WorldGame& WorldGame::Get() {
    return RegisteredService<WorldGame>::Get("The world asked for the game before one was registered\n");
}

namespace World {

Space* CurrentSpace() {
    return WorldGame::Get().CurrentSpace();
}

} // namespace World
