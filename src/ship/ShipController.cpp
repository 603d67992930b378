/*
 * The base controller hands each physics step to its ship's AI; its save, load, flight state and
 * cruise speed hooks do nothing and are there for derived controllers to override.
 */
#include "ship/ShipController.h"

#include "core/EnumTables.h"
#include "ship/Ship.h"

// Stops the build if the script table and the C++ enum disagree on this value.
static_assert(EnumTables::ValueOf(EnumTables::ShipControllerFlightControlState, "CONTROL_AUTOPILOT") ==
              int(ShipControllerFlightControlState::CONTROL_AUTOPILOT));

void ShipController::SaveToJson(nlohmann::json&, Space*) {}

void ShipController::LoadFromJson(const nlohmann::json&) {}

void ShipController::PostLoadFixup(Space*) {}

void ShipController::StaticUpdate(const StepContext& step) {
    m_ship->AITimeStep(step);
}

void ShipController::SetFlightControlState(ShipControllerFlightControlState) {}

void ShipController::ChangeCruiseSpeed(double) {}
