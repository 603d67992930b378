#include "ship/ShipGame.h"

#include "core/PhysicsRate.h"
#include "core/RegisteredService.h"

float ShipGame::StepLength() const {
    return float(TimeAccelRate() * kPhysicsStep);
}

float ShipGame::InverseTimeAccelRate() const {
    const double r = TimeAccelRate();
    return r > 0 ? 1.0f / float(r) : 0.0f;
}

void ShipGame::Register(ShipGame* game) {
    RegisteredService<ShipGame>::Set(game);
}

ShipGame& ShipGame::Get() {
    return RegisteredService<ShipGame>::Get("A ship asked for the game before one was registered\n");
}
