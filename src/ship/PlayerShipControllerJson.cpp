// The player's controller in the ship's save object.

#include <cmath>

#include <nlohmann/json.hpp>

#include "core/SaveReaders.h"
#include "core/SavedGameCorruptException.h"
#include "ship/PlayerShipController.h"
#include "ship/Ship.h"
#include "world/Space.h"

using nlohmann::json;
using FlightControlState = ShipControllerFlightControlState;

namespace {

const char* const ObjectKey = "player_ship_controller";

} // namespace

// Targets are written as indices into the Space, since pointers mean nothing in a save.
// LoadFromJson reads them back as numbers and PostLoadFixup turns them into bodies.
void PlayerShipController::SaveToJson(json& shipObject, Space* space) {
    json o = json::object();
    o["flight_control_state"] = int(m_flightControlState);
    o["cruise_speed"] = m_cruiseSpeed;
    o["cruise_direction"] = int(m_cruiseDirection);
    o["speed_limit"] = m_speedLimit;
    o["speed_limiter_active"] = m_speedLimiterActive;
    o["follow_mode"] = int(m_followMode);
    o["low_thrust_power"] = m_lowThrustPower;
    o["rotation_damping"] = m_rotationDamping;
    // Without a Space (a ship saved on its own) no target can be named.
    auto index = [space](const Body* b) { return space ? space->GetIndexForBody(b) : 0u; };
    o["index_for_combat_target"] = index(m_combatTarget);
    o["index_for_nav_target"] = index(m_navTarget);
    o["index_for_follow_target"] = index(m_followTarget);
    shipObject[ObjectKey] = std::move(o);
}

// Fields read with at must be present, while those tested with contains or read with value fall
// back to a default. A failure throws part way through, with the fields read before it already
// overwritten.
void PlayerShipController::LoadFromJson(const json& shipObject) {
    try {
        if (!shipObject.is_object())
            throw SavedGameCorruptException();
        const json o = shipObject.at(ObjectKey);
        if (!o.is_object())
            throw SavedGameCorruptException();
        m_flightControlState =
            SaveRead::Enum(o.at("flight_control_state"), FlightControlState::CONTROL_AUTOPILOT);
        m_cruiseSpeed = o.contains("cruise_speed") ? SaveRead::Finite(o["cruise_speed"]) : 0.0;
        m_cruiseDirection = o.contains("cruise_direction")
                                ? SaveRead::Enum(o["cruise_direction"], CruiseDirection::CRUISE_UP)
                                : CruiseDirection::CRUISE_FWD;
        m_speedLimit = o.contains("speed_limit") ? SaveRead::Finite(o["speed_limit"]) : 0.0;
        m_speedLimiterActive = o.value("speed_limiter_active", false);
        m_followMode = o.contains("follow_mode") ? SaveRead::Enum(o["follow_mode"], FollowMode::FOLLOW_ORI)
                                                 : FollowMode::FOLLOW_POS;
        // The power may be stored as a boolean, where true becomes 1 and false 0, or as a number;
        // other types are refused.
        const json& power = o.at("low_thrust_power");
        if (power.is_boolean())
            m_lowThrustPower = power.get<bool>() ? 1.0f : 0.0f;
        else if (power.is_number())
            m_lowThrustPower = float(SaveRead::Finite(power));
        else
            throw SavedGameCorruptException();
        m_rotationDamping = o.at("rotation_damping").get<bool>();
        // Only numbers are kept here, in the order combat, nav, follow that PostLoadFixup relies
        // on.
        m_loadedTargetIndices[0] = SaveRead::Index(o.at("index_for_combat_target"));
        m_loadedTargetIndices[1] = SaveRead::Index(o.at("index_for_nav_target"));
        m_loadedTargetIndices[2] = o.contains("index_for_follow_target")
                                       ? SaveRead::Index(o["index_for_follow_target"])
                                       : ~uint32_t(0);
    } catch (const json::exception& e) {
        // Missing keys and wrong types, raised by the JSON library, reach the caller as the same
        // exception type as the explicit throws above.
        throw SavedGameCorruptException(e.what());
    }
}

// Must run after LoadFromJson, once the Space can find its bodies by index. Without a Space the
// target pointers stay as they were and no signal is sent.
void PlayerShipController::PostLoadFixup(Space* space) {
    if (!space)
        return;
    m_combatTarget = space->GetBodyByIndex(m_loadedTargetIndices[0]);
    m_navTarget = space->GetBodyByIndex(m_loadedTargetIndices[1]);
    m_followTarget = space->GetBodyByIndex(m_loadedTargetIndices[2]);
    // The follow velocity is not saved, so it is worked out anew from the target, as in
    // SetFollowTarget.
    m_followVelocity =
        m_followTarget && m_ship ? m_followTarget->GetVelocityRelTo(m_ship->GetFrame()) : vector3d(0.0);
    onChangeTarget.emit();
}
