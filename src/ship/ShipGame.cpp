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

float ShipGame::InverseTimeAccelRate() const {
    const double r = TimeAccelRate();
    return r > 0 ? 1.0f / float(r) : 0.0f;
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
