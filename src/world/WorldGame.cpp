#include "world/WorldGame.h"

#include <cstdio>
#include <cstdlib>

#include "world/Space.h"

namespace {

WorldGame* g_registeredWorldGame = nullptr;

} // namespace

void WorldGame::Register(WorldGame* game) {
    g_registeredWorldGame = game;
}

WorldGame& WorldGame::Get() {
    if (!g_registeredWorldGame) {
        std::fputs("The world asked for the game before one was registered\n", stderr);
        std::abort();
    }
    return *g_registeredWorldGame;
}

namespace World {

Space* CurrentSpace() {
    return WorldGame::Get().CurrentSpace();
}

double TimeAccelRate() {
    const Space* space = CurrentSpace();
    return WorldGame::Get().TimeAccelRate(space ? space->GetGame() : nullptr);
}

} // namespace World
