// Space stations: the save object, the load and the links made after a
// whole save is loaded.

#include <cmath>

#include "core/JsonForms.h"
#include "core/Log.h"
#include "core/SaveReaders.h"
#include "core/SavedGameCorruptException.h"
#include "scenegraph/Model.h"
#include "scenegraph/NavLights.h"
#include "ship/Ship.h"
#include "ship/SpaceStation.h"
#include "world/Space.h"

using nlohmann::json;

namespace {

// The stages a bay holds between steps; the animation stages only where the
// bay's path has their locators.
bool IsHeldStage(const SpaceStationType& type, int bay, DockStage stage) {
    // The loading constructor rejects a save whose bay is in a stage that returns false here, so a
    // stage that can last between steps must be listed. TOUCHDOWN, for one, is refused.
    switch (stage) {
    case DockStage::NONE:
    case DockStage::CLEARANCE_GRANTED:
    case DockStage::LEVELING:
    case DockStage::REPOSITION:
    case DockStage::DOCKED:
        return true;
    case DockStage::DOCK_ANIMATION_1:
    case DockStage::DOCK_ANIMATION_2:
    case DockStage::UNDOCK_ANIMATION_1: {
        // Paths are keyed from 1 while bays count from 0: bay 0 uses path 1.
        const auto path = type.bayPaths.find(uint32_t(bay + 1));
        return path != type.bayPaths.end() && path->second.stages.count(stage) != 0;
    }
    default:
        return false;
    }
}

} // namespace

// Bays and ports are saved by position, so a free bay still writes an empty object to keep later
// ones in place. The tolerance maxOffset is left out because PostLoadFixup works it out again.
void SpaceStation::SaveToJson(json& obj, Space* space) {
    ModelBody::SaveToJson(obj, space);
    json s = json::object();
    json docking = json::array();
    for (const ShipDocking& record : m_shipDocking) {
        json entry = json::object();
        const uint32_t index = record.ship ? space->GetIndexForBody(record.ship) : 0u;
        // Index 0 stands for no ship. The stage is then left out as well, so the bay loads as
        // NONE.
        if (index != 0) {
            entry["index_for_body"] = index;
            entry["stage"] = int(record.stage);
            entry["stage_pos"] = record.stagePos;
            VectorToJson(entry["from_pos"], record.fromPos);
            QuaternionToJson(entry["from_rot"], record.fromRot);
        }
        docking.push_back(std::move(entry));
    }
    s["ship_docking"] = std::move(docking);
    json ports = json::array();
    // Only the in-use flag is state of this station; the other port data comes from the type on
    // loading.
    for (const SpaceStationType::SPort& port : m_ports) {
        json entry = json::object();
        if (port.inUse)
            entry["in_use"] = true;
        ports.push_back(std::move(entry));
    }
    s["ports"] = std::move(ports);
    s["index_for_system_body"] = space->GetIndexForSystemBody(m_sbody);
    s["door_animation_step"] = m_doorAnimationStep;
    s["door_animation_state"] = m_doorAnimationState;
    m_navLights->SaveToJson(s);
    obj["space_station"] = std::move(s);
}

// Runs in a fixed order: the base restores the model and label, the saved bays and ports are read,
// the system body is found, and only then can InitStation choose the type and complete the ports.
// Ships stay as indices until PostLoadFixup.
SpaceStation::SpaceStation(const json& obj, Space* space) : ModelBody(obj, space) {
    try {
        GetModel()->SetLabel(GetLabel());
        const json& s = obj.at("space_station");
        m_lastRotation = 0;
        for (const json& entry : s.at("ship_docking")) {
            ShipDocking record;
            if (entry.contains("index_for_body"))
                record.shipIndex = SaveRead::Index(entry.at("index_for_body"));
            if (entry.contains("stage"))
                record.stage = SaveRead::Enum(entry.at("stage"), DockStage::APPROACH2);
            if (entry.contains("stage_pos"))
                record.stagePos = SaveRead::Finite(entry, "stage_pos");
            // The ship is placed from these every step.
            if (entry.contains("from_pos"))
                record.fromPos = SaveRead::Vector(entry.at("from_pos"));
            if (entry.contains("from_rot"))
                record.fromRot = SaveRead::Quaternion(entry.at("from_rot"));
            m_shipDocking.push_back(record);
        }
        for (const json& entry : s.at("ports")) {
            SpaceStationType::SPort port;
            // A value that is not a boolean is ignored and the port keeps its default.
            if (entry.contains("in_use") && entry.at("in_use").is_boolean())
                port.inUse = entry.at("in_use").get<bool>();
            m_ports.push_back(std::move(port));
        }
        m_sbody = space->GetSystemBodyByIndex(SaveRead::Index(s.at("index_for_system_body")));
        if (!m_sbody)
            throw SavedGameCorruptException();
        m_doorAnimationStep = SaveRead::Finite(s, "door_animation_step");
        m_doorAnimationState = SaveRead::Finite(s, "door_animation_state");
        const size_t saved = m_shipDocking.size();
        InitStation();
        // A station whose model changed since the save: the bays it has now.
        if (saved != size_t(m_type->numDockingPorts)) {
            Log::Info("Station '{}' was saved with {} docking bays and has {} now", GetLabel(), saved,
                      m_type->numDockingPorts);
            // With 6 bays saved and 4 now, the last two records go, along with their ship indices;
            // with 2 saved and 4 now, two empty ones are added.
            m_shipDocking.resize(size_t(m_type->numDockingPorts));
        }
        // Checked after the resize, because the test needs the final type and the bays that
        // remain.
        for (size_t bay = 0; bay < m_shipDocking.size(); bay++)
            if (!IsHeldStage(*m_type, int(bay), m_shipDocking[bay].stage))
                throw SavedGameCorruptException();
        // InitStation creates the lights, so their saved state can be read only after it.
        m_navLights->LoadFromJson(s);
    } catch (const json::exception& e) {
        // Missing keys and wrong value types raise JSON exceptions, which callers thus see as a
        // corrupt save.
        throw SavedGameCorruptException(e.what());
    }
}

// Indices can be turned into pointers only when the bodies of the save exist, which is why this is
// separate from the constructor.
void SpaceStation::PostLoadFixup(Space* space) {
    ModelBody::PostLoadFixup(space);
    for (size_t bay = 0; bay < m_shipDocking.size(); bay++) {
        ShipDocking& record = m_shipDocking[bay];
        Body* body = record.shipIndex ? space->GetBodyByIndex(record.shipIndex) : nullptr;
        // Must come before the static_cast below, which does not check the type itself. An index
        // that finds no body leaves the bay without a ship.
        if (body && !body->IsType(OBJECT_SHIP))
            throw SavedGameCorruptException();
        record.ship = static_cast<Ship*>(body);
        const SpaceStationType::SPort* port = m_type->FindPortByBay(int(bay));
        // Uses the same formula as a fresh clearance, and needs the ship itself because the size
        // comes from its collision mesh.
        if (record.ship && port)
            record.maxOffset = MaxOffsetFor(*port, ShipSize(record.ship));
    }
}
