/*
 * Both functions go through the RegisteredService slot for GameFrontEnd, so Get relies on an
 * earlier Register with a non-null object.
 */
#include "game/GameFrontEnd.h"

#include "core/RegisteredService.h"

void GameFrontEnd::Register(GameFrontEnd* frontEnd) {
    RegisteredService<GameFrontEnd>::Set(frontEnd);
}

GameFrontEnd& GameFrontEnd::Get() {
    return RegisteredService<GameFrontEnd>::Get(
        "The game asked for its front end before one was registered\n");
}
