// The ship's save object, its load and the links made after a whole save is
// loaded.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <lua.hpp>

#include "core/EnumTables.h"
#include "core/JsonForms.h"
#include "core/SaveReaders.h"
#include "core/SavedGameExceptions.h"
#include "lua/LuaEvent.h"
#include "scenegraph/Model.h"
#include "scenegraph/NavLights.h"
#include "ship/AICommand.h"
#include "ship/GunManager.h"
#include "ship/PlayerShipController.h"
#include "ship/Propulsion.h"
#include "ship/Sensors.h"
#include "ship/Ship.h"
#include "ship/ShipController.h"
#include "ship/ShipHold.h"
#include "ship/SpaceStation.h"
#include "world/ShieldsComponent.h"
#include "world/Space.h"

using nlohmann::json;

namespace {

// Whether the countdown under way calls a script's check at every step: a
// function, which no save holds.
bool CountsDownWithCheck(const Ship::HyperspaceData& jump) {
    if (!(jump.countdown > 0.0f) || !jump.checks.IsValid())
        return false;
    lua_State* L = jump.checks.GetLua();
    jump.checks.PushCopyToStack();
    const bool function = lua_isfunction(L, -1);
    lua_pop(L, 1);
    return function;
}

} // namespace

void Ship::SaveToJson(json& obj, Space* space) {
    if (!ShipHold::FiguresHold(*this))
        throw SavedGameUnloadableException();
    // A jump loaded without the check it was started with would go where the
    // check forbids: the save is refused instead.
    if (CountsDownWithCheck(m_hyperspace))
        throw SavedGameUnsavableValueException("the hyperjump check of " + GetLabel(), "function");
    DynamicBody::SaveToJson(obj, space);
    json s = json::object();
    m_propulsion->SaveToJson(s);
    m_skin.SaveToJson(s["model_skin"]);
    s["wheel_transition"] = m_wheelTransition;
    s["wheel_state"] = m_wheelState;
    s["launch_lock_timeout"] = m_launchLockTimeout;
    s["test_landed"] = m_testLanded;
    s["flight_state"] = int(m_flightState);
    s["alert_state"] = int(m_alertStatus);
    s["last_firing_alert"] = m_lastFiringAlert;
    json dest = json::object();
    SystemPath::ToJson(m_hyperspace.dest, dest);
    s["hyperspace_destination"] = std::move(dest);
    s["hyperspace_countdown"] = m_hyperspace.countdown;
    s["hyperspace_duration"] = m_hyperspace.duration;
    s["hyperspace_jump_sound"] = m_hyperspace.sounds[0];
    s["hyperspace_warmup_sound"] = m_hyperspace.sounds[1];
    s["hyperspace_abort_sound"] = m_hyperspace.sounds[2];
    s["ecm_recharge"] = m_ecmRecharge;
    s["ship_type_id"] = m_type->id;
    s["docked_with_port"] = m_dockedWithPort;
    s["index_for_body_docked_with"] = space ? space->GetIndexForBody(m_dockedWith) : 0u;
    // A ship being destroyed (its hull below 0, leaving the Space at the end
    // of this step) is written with no hull left.
    s["hull_mass_left"] = std::max(m_hullMassLeft, 0.0f);
    s["shield_mass_left"] = m_shieldMassLeft;
    s["shield_cooldown"] = m_shieldCooldown;
    s["ai_message"] = GetAIError();
    if (m_curAICmd)
        m_curAICmd->SaveToJson(s, space);
    s["controller_type"] = m_controller->GetType();
    m_controller->SaveToJson(s, space);
    m_navLights->SaveToJson(s);
    m_shields->SaveToJson(s["shields"]);
    s["name"] = m_shipName;
    obj["ship"] = std::move(s);
}

Ship::Ship(const json& obj, Space* space) : DynamicBody(obj, space) {
    m_propulsion = AddComponent<Propulsion>();
    m_shields = AddComponent<Shields>();
    m_guns = AddComponent<GunManager>();
    try {
        const json& s = obj.at("ship");
        if (!s.is_object())
            throw SavedGameCorruptException();
        m_propulsion->LoadFromJson(s);
        const ShipType* type = ShipType::FindDefinition(s.at("ship_type_id").get<std::string>());
        if (!type)
            throw SavedGameCorruptException("no ship type \"" + s.at("ship_type_id").get<std::string>() +
                                            "\"");
        SetShipTypeFields(*type, true);
        if (!ShipHold::FiguresHold(*this))
            throw SavedGameCorruptException(
                "a " + type->id +
                    "'s hold: its size \"totalCargo\" and use "
                    "\"usedCargo\" are not whole numbers with the use within the size: " +
                    ShipHold::FiguresText(*this),
                ShipHold::FiguresTold(*this));
        m_skin.LoadFromJson(s.at("model_skin"));
        if (GetModel()) {
            m_skin.Apply(GetModel());
            m_type->ApplyThrusterColors(*GetModel());
        }
        m_wheelTransition = SaveRead::Integer(s.at("wheel_transition"), -1, 1);
        m_wheelState = SaveRead::FiniteFloat(s, "wheel_state", 0.0f, 1.0f);
        m_forceWheelUpdate = true;
        m_launchLockTimeout = float(SaveRead::Finite(s, "launch_lock_timeout"));
        m_testLanded = s.at("test_landed").get<bool>();
        m_flightState = SaveRead::Enum(s.at("flight_state"), FlightState::HYPERSPACE);
        m_alertStatus = SaveRead::Enum(s.at("alert_state"), AlertStatus::MISSILE_DETECTED);
        m_lastFiringAlert = SaveRead::Finite(s, "last_firing_alert");
        m_hyperspace.dest = SystemPath::FromJson(s.at("hyperspace_destination"));
        m_hyperspace.countdown = float(SaveRead::Finite(s, "hyperspace_countdown"));
        // Saves made before the duration was kept load with none.
        m_hyperspace.duration =
            s.contains("hyperspace_duration") ? SaveRead::Finite(s, "hyperspace_duration") : 0.0;
        m_hyperspace.sounds[0] = s.value("hyperspace_jump_sound", std::string());
        m_hyperspace.sounds[1] = s.value("hyperspace_warmup_sound", std::string());
        m_hyperspace.sounds[2] = s.value("hyperspace_abort_sound", std::string());
        m_ecmRecharge = float(SaveRead::Finite(s, "ecm_recharge"));
        m_dockedWithPort = int(SaveRead::Index(s.at("docked_with_port"), INT32_MAX));
        m_dockedWithIndex = SaveRead::Index(s.at("index_for_body_docked_with"));
        // A ship names a station exactly while it is docked there or leaving
        // (docking ends in the station's bay, flying drops the station).
        const bool inBay = m_flightState == FlightState::DOCKED || m_flightState == FlightState::UNDOCKING;
        if (inBay != (m_dockedWithIndex != 0))
            throw SavedGameCorruptException();
        Init();
        // The saved levels again, now that the thrusts they are judged
        // against are set (before Init every direction had none).
        m_propulsion->LoadFromJson(s);
        // Below 0 a ship explodes, and shields are never drained below 0.
        m_hullMassLeft = SaveRead::FiniteFloat(s, "hull_mass_left", 0.0f);
        m_shieldMassLeft = SaveRead::FiniteFloat(s, "shield_mass_left", 0.0f);
        m_shieldCooldown = float(SaveRead::Finite(s, "shield_cooldown"));
        SetAIError(int(SaveRead::Enum(s.at("ai_message"), ShipAIError::ORBIT_IMPOSSIBLE)));
        m_curAICmd.reset(AICommand::LoadFromJson(s));
        InitShieldModel();
        properties.Set("flightState", std::string(EnumTables::ShipFlightState[int(m_flightState)].name));
        properties.Set("alertStatus", std::string(EnumTables::ShipAlertStatus[int(m_alertStatus)].name));
        SetMassProperties();
        // The player's controller steers only the player's ship; any other
        // type is the base controller.
        if (SaveRead::EnumValue(s.at("controller_type"), 1) == 1) {
            if (obj.at("body_type") != int(OBJECT_PLAYER))
                throw SavedGameCorruptException();
            SetController(new PlayerShipController());
        } else {
            SetController(new ShipController());
        }
        m_controller->LoadFromJson(s);
        // Saves made before ships kept their lights load with fresh ones.
        if (s.contains("nav_lights"))
            m_navLights->LoadFromJson(s);
        // Saves made before the shields were kept load with fresh ones.
        if (s.contains("shields"))
            m_shields->LoadFromJson(s["shields"]);
        SetShipName(s.at("name").get<std::string>());
    } catch (const json::exception& e) {
        throw SavedGameCorruptException(e.what());
    } catch (const std::domain_error&) {
        throw SavedGameCorruptException();
    }
}

void Ship::RegisterRestorer() {
    Body::RegisterRestorer(OBJECT_SHIP,
                           [](const json& obj, Space* space) -> Body* { return new Ship(obj, space); });
}

void Ship::PostLoadFixup(Space* space) {
    DynamicBody::PostLoadFixup(space);
    m_guns->PostLoadFixup(space);
    m_dockedWith = nullptr;
    if (m_dockedWithIndex != 0) {
        // The docked-with index must name a station of this save, whose bay
        // of that number holds this ship (and no other).
        Body* b = space->GetBodyByIndex(m_dockedWithIndex);
        if (!b || !b->IsType(OBJECT_SPACESTATION))
            throw SavedGameCorruptException();
        const auto& bays = static_cast<SpaceStation*>(b)->GetShipDocking();
        if (size_t(m_dockedWithPort) >= bays.size() ||
            space->GetBodyByIndex(bays[size_t(m_dockedWithPort)].shipIndex) != this)
            throw SavedGameCorruptException();
        m_dockedWith = b;
    }
    // A saved command steers the ship that holds it.
    if (m_curAICmd)
        m_curAICmd->PostLoadFixupFor(space, this);
    m_controller->PostLoadFixup(space);
}
