/*
 * Flies a body into its target by aiming for a velocity, not a point: the target's own velocity
 * plus a closing speed along the line to it. The body faces the change still needed and thrusts
 * towards it, which also cancels sideways drift. Ships are first readied for flight and stop
 * firing weapon group 0; other bodies skip that.
 */
#include "ship/AICmdKamikaze.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "core/SavedGameCorruptException.h"
#include "ship/AICommandHelpers.h"
#include "ship/GunManager.h"
#include "ship/Propulsion.h"
#include "ship/Ship.h"
#include "world/Space.h"

using nlohmann::json;

AICmdKamikaze::AICmdKamikaze(DynamicBody* body, Body* target)
    : AICommand(body, ShipAICmdName::CMD_KAMIKAZE), m_target(target) {}

AICmdKamikaze::AICmdKamikaze(const json& obj) : AICommand(obj, ShipAICmdName::CMD_KAMIKAZE) {
    // Checked first because at() would report a missing key with the JSON library's own exception.
    if (!obj.contains("index_for_target"))
        throw SavedGameCorruptException();
    m_targetIndex = obj.at("index_for_target").get<uint32_t>();
}

void AICmdKamikaze::SaveToJson(json& container, Space* space) {
    json obj = json::object();
    SaveCommon(obj, space);
    obj["index_for_target"] = space ? space->GetIndexForBody(m_target) : 0u;
    container["ai_command"] = std::move(obj);
}

void AICmdKamikaze::PostLoadFixup(Space* space) {
    AICommand::PostLoadFixup(space);
    m_target = ResolveIndex(space, m_targetIndex);
}

void AICmdKamikaze::OnDeleted(const Body* body) {
    AICommand::OnDeleted(body);
    if (m_target == body)
        m_target = nullptr;
}

bool AICmdKamikaze::StepCommand() {
    if (!m_target || m_target->IsDead())
        return true;
    if (m_body->IsType(OBJECT_SHIP)) {
        Ship* ship = static_cast<Ship*>(m_body);
        if (!AI::PrepareToFly(ship))
            return false;
        if (GunManager* guns = ship->GetComponent<GunManager>())
            guns->SetGroupFiring(0, false);
    }
    const vector3d rel = m_target->GetPositionRelTo(m_body);
    const vector3d dir = rel.Normalized();
    const double dist = rel.Length();
    const double a = m_prop->GetThrust(THRUSTER_FORWARD) / m_body->GetMass();
    // The speed falls with distance but never below 2a, so the body does not brake to a stop at
    // the target. With a = 10, 2000 m gives about 102 m/s and 0 m gives 20.
    const double closingSpeed = std::sqrt(4 * a * a + 0.5 * a * dist);
    const vector3d desired = dir * closingSpeed + m_target->GetVelocityRelTo(m_body->GetFrame());
    m_prop->ClearLinThrusterState();
    m_prop->ClearAngThrusterState();
    m_prop->TurnToFaceDirection((desired - m_body->GetVelocity()).Normalized(), 0, m_step);
    m_prop->ThrustToMatchBodyVelocity(desired * m_body->GetOrient(), m_step);
    return false;
}
