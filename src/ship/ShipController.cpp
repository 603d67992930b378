#include "ship/ShipController.h"

#include "core/EnumTables.h"
#include "ship/Ship.h"

static_assert(EnumTables::ValueOf(EnumTables::ShipControllerFlightControlState, "CONTROL_AUTOPILOT") ==
              int(ShipControllerFlightControlState::CONTROL_AUTOPILOT));

void ShipController::SaveToJson(nlohmann::json&, Space*) {}

void ShipController::LoadFromJson(const nlohmann::json&) {}

void ShipController::PostLoadFixup(Space*) {}

void ShipController::StaticUpdate(float timeStep) {
    m_ship->AITimeStep(timeStep);
}

void ShipController::SetFlightControlState(ShipControllerFlightControlState) {}

void ShipController::ChangeCruiseSpeed(double) {}
