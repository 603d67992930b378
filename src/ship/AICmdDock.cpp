/*
 * Steers a ship into a station's bay by a state count from 0 to 5. Each step lets a child flight
 * finish, then checks docking, distance and clearance before acting on the state. Even states take
 * a waypoint and add one; state 1 flies to the first point through a child, while 3 and 5 thrust
 * directly in Approach. m_dockPos is kept in the station's frame, the two directions in the
 * station's own axes.
 */
#include "ship/AICmdDock.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "core/JsonForms.h"
#include "core/SaveReaders.h"
#include "core/SavedGameCorruptException.h"
#include "ship/AICmdFlyTo.h"
#include "ship/AICommandHelpers.h"
#include "ship/Axes.h"
#include "ship/Propulsion.h"
#include "ship/Ship.h"
#include "ship/SpaceStation.h"
#include "world/Frame.h"
#include "world/Space.h"
#include "world/TerrainBody.h"

using nlohmann::json;

namespace {

// Square metres, for comparing with LengthSqr: 16000 * 16000. The fly-to child aims for 15 km,
// inside this range, so it is not started again on arrival.
constexpr double kApproachRangeSqr = 2.56e8; // 16 km

} // namespace

// A failed check leaves its error on the ship and clears m_target, so StepCommand ends at its null
// test.
AICmdDock::AICmdDock(Ship* ship, SpaceStation* station)
    : AICommand(ship, ShipAICmdName::CMD_DOCK), m_target(station) {
    const Frame* frame = Frame::GetFrame(station->GetFrame());
    if (station->IsGroundStation()) {
        const Body* planet = frame ? frame->GetBody() : nullptr;
        if (planet && planet->IsType(OBJECT_TERRAINBODY)) {
            double pressure = 0, density = 0;
            static_cast<const TerrainBody*>(planet)->GetAtmosphericState(station->GetPosition().Length(),
                                                                         pressure, density);
            if (pressure > ship->GetAtmosphericPressureLimit()) {
                ship->SetAIError(int(ShipAIError::PRESS_TOO_HIGH));
                m_target = nullptr;
                return;
            }
        }
    }
    if (AI::FrameGravityAt(station->GetFrame(), station->GetPosition()) > AI::UpThrustAccel(m_prop)) {
        ship->SetAIError(int(ShipAIError::GRAV_TOO_HIGH));
        m_target = nullptr;
    }
}

AICmdDock::AICmdDock(const json& obj) : AICommand(obj, ShipAICmdName::CMD_DOCK) {
    m_targetIndex = SaveRead::Index(obj.at("index_for_target"));
    JsonToVector(&m_dockPos, obj.at("dock_pos"));
    JsonToVector(&m_dockDir, obj.at("dock_dir"));
    JsonToVector(&m_dockUpDir, obj.at("dock_up_dir"));
    m_state = obj.at("state").get<int>();
    if (m_state < 0 || m_state > 5)
        throw SavedGameCorruptException();
}

void AICmdDock::SaveToJson(json& container, Space* space) {
    json obj = json::object();
    SaveCommon(obj, space);
    obj["index_for_target"] = space ? space->GetIndexForBody(m_target) : 0u;
    VectorToJson(obj["dock_pos"], m_dockPos);
    VectorToJson(obj["dock_dir"], m_dockDir);
    VectorToJson(obj["dock_up_dir"], m_dockUpDir);
    obj["state"] = m_state;
    container["ai_command"] = std::move(obj);
}

void AICmdDock::PostLoadFixup(Space* space) {
    AICommand::PostLoadFixup(space);
    Body* target = ResolveIndex(space, m_targetIndex);
    // The type must be known before the downcast below; a null target passes.
    if (target && !target->IsType(OBJECT_SPACESTATION))
        throw SavedGameCorruptException();
    m_target = static_cast<SpaceStation*>(target);
}

void AICmdDock::OnDeleted(const Body* body) {
    AICommand::OnDeleted(body);
    if (m_target == body)
        m_target = nullptr;
}

void AICmdDock::GetStatusText(char* buffer) const {
    if (m_child)
        m_child->GetStatusText(buffer);
    else
        std::snprintf(buffer, kStatusTextSize, "Dock: target %s, state %i",
                      m_target ? m_target->GetLabel().c_str() : "", m_state);
}

bool AICmdDock::StepCommand() {
    if (!RunChild())
        return false;
    if (!m_target)
        return true;
    if (!m_body->IsType(OBJECT_SHIP))
        return false;
    Ship* ship = static_cast<Ship*>(m_body);
    // The child has finished, so the first approach point is reached. Left at 1, the state would
    // start the same flight again below.
    if (m_state == 1)
        m_state = 2;
    if (ship->GetDockedWith() == m_target) {
        m_prop->ClearLinThrusterState();
        m_prop->ClearAngThrusterState();
        return true;
    }
    // The gear stays as the approach set it.
    if (!AI::LeaveDockOrSurface(ship))
        return false;
    if (m_target->GetPositionRelTo(ship).LengthSqr() > kApproachRangeSqr) {
        m_child.reset(new AICmdFlyTo(ship, m_target));
        RunChild();
        return false;
    }
    // -1 means no port is held for the ship. Clearance is asked for only then and the port read
    // again; a refusal overrides whatever port is reported.
    int port = m_target->GetMyDockingPort(ship);
    if (port == -1) {
        const bool granted = m_target->GetDockingClearance(ship);
        port = m_target->GetMyDockingPort(ship);
        if (!granted)
            port = -1;
    }
    if (port == -1) {
        ship->SetAIError(int(ShipAIError::REFUSED_PERM));
        return true;
    }
    if (m_state == 0 || m_state == 2 || m_state == 4) {
        // A bay that no port serves, or without approach points, has
        // nowhere to steer to.
        if (!TakeWaypoint(ship, port)) {
            ship->SetAIError(int(ShipAIError::REFUSED_PERM));
            return true;
        }
    }
    if (m_state == 1) {
        m_child.reset(new AICmdFlyTo(ship, m_target->GetFrame(), m_dockPos, 0.0, false));
        RunChild();
        return false;
    }
    return Approach(ship);
}

// Used three times in a docking: state 0 takes the first stage's position and directions, state 2
// only the second stage's directions, so the ship lines up while holding the first point, and
// state 4 the second position.
bool AICmdDock::TakeWaypoint(Ship* ship, int port) {
    SpaceStationType::PositionOrient waypoint;
    const DockStage stage = m_state == 0 ? DockStage::APPROACH1 : DockStage::APPROACH2;
    if (!m_target->GetStationType()->GetApproachWaypoint(port, stage, waypoint))
        return false;
    if (m_state != 2)
        m_dockPos = waypoint.pos;
    m_prop->reserveFuel = 0;
    m_dockDir = waypoint.zaxis.Normalized();
    m_dockUpDir = waypoint.yaxis.Normalized();
    // Off the ground the up direction is reversed. On the ground the last point moves along up by
    // -(offset + 0.1): an offset of 3 shifts it 3.1 down, one of -3 shifts it 2.9 up.
    if (!m_target->IsGroundStation())
        m_dockUpDir = -m_dockUpDir;
    else if (m_state == 4)
        m_dockPos += m_dockUpDir * -(ship->GetLandingPosOffset() + 0.1);
    // Turns the bay's local point into the station's frame. State 2 skips this, as m_dockPos was
    // converted in state 0 and would be converted twice.
    if (m_state != 2)
        m_dockPos = m_target->GetOrient() * m_dockPos + m_target->GetPosition();
    if (m_state < 5)
        ++m_state;
    return true;
}

bool AICmdDock::Approach(Ship* ship) {
    ship->SetWheelState(true);
    const FrameId stationFrame = m_target->GetFrame();
    const vector3d target = AI::PositionInFrame(ship->GetFrame(), stationFrame, m_dockPos);
    const vector3d rel = target - ship->GetPosition();
    const vector3d dir = rel.Normalized();
    const double distance = rel.Length();
    const vector3d relVel = -m_target->GetVelocityRelTo(ship);
    const double gravity = AI::FrameGravityAt(stationFrame, m_dockPos);
    // Only thrust left over after gravity can brake the ship: 15 m/s^2 against 9 leaves 6.
    const double lift = AI::UpThrustAccel(m_prop) - gravity;
    // Gravity grown above the upward thrust: no approach can hold the ship.
    if (lift < 0) {
        ship->SetAIError(int(ShipAIError::GRAV_TOO_HIGH));
        return true;
    }
    const double ideal = IdealClosingSpeed(distance, 0, lift, m_step);
    const vector3d change = dir * ideal - relVel;
    m_prop->ThrustAlongVelocityChange(change * ship->GetOrient(), m_step);
    if (change.Dot(dir) < 0)
        ship->SetDecelerating(true);

    matrix3x3d R = m_target->GetOrientRelTo(ship->GetFrame());
    const vector3d angVel = m_target->GetAngVelocity();
    const double w = angVel.Length();
    // Carries the station's orientation forward by the turn it makes in one step. A still station
    // has no axis to normalise and skips this.
    const double stepAngle = w * m_step;
    if (stepAngle > 1e-16)
        R = R * matrix3x3d::Rotate(stepAngle, angVel.Normalized());
    // On the ground the ship levels out on its present heading: a position along y crossed with a
    // ship x axis along x gives -z, at right angles to up.
    const vector3d face = m_target->IsGroundStation()
                              ? ship->GetPosition().Cross(Axes::Column(ship->GetOrient(), 0))
                              : R * m_dockDir;
    // Rolling waits until the nose is within 0.01 rad. One step of station spin is then taken off
    // the roll angle, as the ship is chasing a moving direction.
    double angle = m_prop->TurnToFaceDirection(face, 0, m_step);
    if (angle < 0.01)
        angle = m_prop->RollToUpDirection(R * m_dockUpDir, w, m_step) - stepAngle;
    // An unfinished turn or roll leaves the angle too large, so 3 becomes 4 only when the ship is
    // aligned with its gear fully down.
    if (m_state < 5 && angle < 0.01 && ship->GetWheelState() >= 1.0f)
        ++m_state;
    return false;
}
