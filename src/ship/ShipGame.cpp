#include "ship/ShipGame.h"

#include <cstdio>
#include <cstdlib>

#include "core/PhysicsRate.h"

namespace {

ShipGame* g_registeredShipGame = nullptr;

} // namespace

float ShipGame::StepLength() const {
    return float(TimeAccelRate() * kPhysicsStep);
}

void ShipGame::Register(ShipGame* game) {
    g_registeredShipGame = game;
}

ShipGame& ShipGame::Get() {
    if (!g_registeredShipGame) {
        std::fputs("A ship asked for the game before one was registered\n", stderr);
        std::abort();
    }
    return *g_registeredShipGame;
}
