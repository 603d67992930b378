/*
 * Fills two hooks with functions that look up the gun manager at each call, so a change of the
 * ship's guns needs no new installation.
 */
#include "ship/ShipGuns.h"

#include "ship/GunManager.h"
#include "ship/Ship.h"
#include "ship/ShipHooks.h"

namespace ShipGuns {

void InstallHooks(ShipHooks::Hooks& hooks) {
    hooks.gunsStaticUpdate = [](Ship* ship, float dt) {
        if (GunManager* guns = ship->GetGuns())
            guns->StaticUpdate(dt);
    };
    hooks.gunsAnyFiring = [](const Ship* ship) {
        const GunManager* guns = ship->GetGuns();
        return guns && guns->IsFiring();
    };
}

} // namespace ShipGuns
