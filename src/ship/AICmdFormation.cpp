/*
 * Steers a ship to a slot beside another ship and holds it there. A step turns the offset into a
 * vector from ship to slot, picks a closing speed and thrusts by the velocity change still needed.
 * A distant target is left to a fly-to child, which steers alone until it finishes. Loading has
 * two stages: the constructor keeps a body index, and PostLoadFixup turns it into the pointer.
 */
#include "ship/AICmdFormation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "core/JsonForms.h"
#include "core/SaveReaders.h"
#include "core/SavedGameCorruptException.h"
#include "ship/AICmdFlyTo.h"
#include "ship/AICommandHelpers.h"
#include "ship/Propulsion.h"
#include "ship/Ship.h"
#include "world/Frame.h"
#include "world/Space.h"

using nlohmann::json;

AICmdFormation::AICmdFormation(Ship* ship, Ship* target, const vector3d& offset)
    : AICommand(ship, ShipAICmdName::CMD_FORMATION), m_target(target), m_offset(offset) {}

AICmdFormation::AICmdFormation(const json& obj) : AICommand(obj, ShipAICmdName::CMD_FORMATION) {
    m_targetIndex = SaveRead::Index(obj.at("index_for_target"));
    JsonToVector(&m_offset, obj.at("pos_off"));
    // One test covers all three components, and also rejects finite ones whose squares overflow,
    // such as 1e200.
    if (!std::isfinite(m_offset.LengthSqr()))
        throw SavedGameCorruptException();
}

void AICmdFormation::SaveToJson(json& container, Space* space) {
    m_child.reset();
    json obj = json::object();
    SaveCommon(obj, space);
    obj["index_for_target"] = space ? space->GetIndexForBody(m_target) : 0u;
    VectorToJson(obj["pos_off"], m_offset);
    container["ai_command"] = std::move(obj);
}

void AICmdFormation::PostLoadFixup(Space* space) {
    AICommand::PostLoadFixup(space);
    m_target = AI::ShipFromIndex(space, m_targetIndex);
}

void AICmdFormation::OnDeleted(const Body* body) {
    AICommand::OnDeleted(body);
    if (m_target == body)
        m_target = nullptr;
}

void AICmdFormation::GetStatusText(char* buffer) const {
    if (m_child)
        m_child->GetStatusText(buffer);
    else
        std::snprintf(buffer, kStatusTextSize, "Formation: %s, dist %.1fkm",
                      m_target ? m_target->GetLabel().c_str() : "", m_offset.Length() / 1000);
}

bool AICmdFormation::StepCommand() {
    Ship* ship = static_cast<Ship*>(m_body);
    if (!AI::PrepareToFly(ship))
        return false;
    if (!m_target)
        return true;
    if (!RunChild())
        return false;
    // Measured to the target itself, not to the slot. The new child runs at once, so this step
    // still steers.
    if (m_target->GetPositionRelTo(ship).Length() > 30000) {
        m_child.reset(new AICmdFlyTo(ship, m_target));
        RunChild();
        return false;
    }
    const double step = m_step;
    const matrix3x3d R = m_target->GetOrientRelTo(ship->GetFrame());
    const vector3d rel = R * m_offset + m_target->GetPositionRelTo(ship);
    const vector3d relVel = ship->GetVelocityRelTo(m_target);
    const double distance = rel.Length();
    const vector3d dir = distance < 1e-16 ? vector3d(1, 0, 0) : rel / distance;
    const vector3d targetAccel = Frame::GetFrame(m_target->GetFrame())->GetOrientRelTo(ship->GetFrame()) *
                                 m_target->GetLastForce() / m_target->GetMass();
    // A target accelerating along dir helps the ship brake: 20 forward and 5 along dir give 25.
    // With -30 along dir the sum is -10, held at 0.
    const double decel = std::max(0.0, m_prop->GetForwardAcceleration() + dir.Dot(targetAccel));
    const double ideal = IdealClosingSpeed(distance, 0, decel, m_step);
    // relVel is corrected by the speed the target gains during this step, so the ship does not lag
    // behind an accelerating leader.
    const vector3d change = dir * ideal - (relVel - targetAccel * step);
    m_prop->ThrustAlongVelocityChange(change * ship->GetOrient(), m_step);
    if (m_target->GetDecelerating())
        ship->SetDecelerating(true);
    // The third column of R is the target's z axis; ships look along -z, hence the minus.
    m_prop->TurnToFaceDirection(-vector3d(R[2], R[5], R[8]), 0, m_step);
    return false;
}
