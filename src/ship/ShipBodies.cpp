/*
 * Passes start-up and shutdown on to the component database, with each ship class registering its
 * own pool or restorer after it.
 */
#include "ship/ShipBodies.h"

#include "ship/GunManager.h"
#include "ship/Missile.h"
#include "ship/Player.h"
#include "ship/Propulsion.h"
#include "ship/Ship.h"
#include "world/BodyComponentDB.h"

void ShipBodies::Init() {
    BodyComponentDB::Init();
    // Swapping these two registrations would swap their pool indices.
    Propulsion::RegisterComponent();
    GunManager::RegisterComponent();
    Ship::RegisterRestorer();
    Player::RegisterRestorer();
    Missile::RegisterRestorer();
}

void ShipBodies::Uninit() {
    BodyComponentDB::Uninit();
}
