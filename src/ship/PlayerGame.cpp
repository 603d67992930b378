#include "ship/PlayerGame.h"

#include <cstdio>
#include <cstdlib>

namespace {

PlayerGame* g_registeredPlayerGame = nullptr;

} // namespace

void PlayerGame::Register(PlayerGame* game) {
    g_registeredPlayerGame = game;
}

PlayerGame& PlayerGame::Get() {
    if (!g_registeredPlayerGame) {
        std::fputs("The player's ship asked for the game before one was registered\n", stderr);
        std::abort();
    }
    return *g_registeredPlayerGame;
}
