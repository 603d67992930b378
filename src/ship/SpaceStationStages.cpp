// Space stations: the docking stages of each bay, launching, direct docking,
// the doors, the bay lights and the placement of ships in the bays.

#include <cmath>

#include "lua/LuaEvent.h"
#include "scenegraph/Animation.h"
#include "scenegraph/NavLights.h"
#include "ship/Player.h"
#include "ship/Propulsion.h"
#include "ship/Ship.h"
#include "ship/ShipGame.h"
#include "ship/SpaceStation.h"
#include "ship/StationMath.h"
#include "world/Space.h"
#include "world/WorldGame.h"

using namespace StationMath;

namespace {

// Moves ships into and out of a station's bays with one small state machine per bay, held in
// m_shipDocking. DockingUpdate advances the stage timers and offsets and calls SwitchToStage,
// which runs the entry actions of a stage and may chain straight on to another. PlaceShips then
// turns a bay's record into the ship's position and orientation. The stored fromPos and fromRot
// change meaning on the way: they are relative to the station during the animated legs and
// relative to the docked pose from TOUCHDOWN until DOCKED. Door step and door progress are single
// values shared by the bays.
constexpr double kDoorSpeed = 0.3; // door travel per second of game time

// Relies on the enumerators' order: a stage inserted between UNDOCK_BEGIN and LEAVE counts as
// undocking here, in LaunchShip and in the bay lights.
bool IsUndocking(DockStage stage) {
    return stage >= DockStage::UNDOCK_BEGIN && stage <= DockStage::LEAVE;
}

} // namespace

// The translation is multiplied on the right, so it runs along the bay's own up axis: an offset of
// -5 puts the ship's origin 5 m above the locator.
matrix4x4d SpaceStation::DockedPose(const Ship* ship, int bay) const {
    return GetDockedBayTransform(bay) * Translation(vector3d(0, -ship->GetLandingPosOffset(), 0));
}

// TOUCHDOWN, UNDOCK_BEGIN and UNDOCK_END are passed through without being stored; each recurses
// into the stage that follows. Callers must not use record.ship after a switch that can reach
// LEAVE, because LEAVE empties the record and ends at NONE.
void SpaceStation::SwitchToStage(int bay, DockStage stage) {
    ShipDocking& record = m_shipDocking[size_t(bay)];
    Ship* ship = record.ship;
    switch (stage) {
    case DockStage::CLEARANCE_GRANTED:
        m_doorAnimationStep = kDoorSpeed;
        record.stage = stage;
        break;
    case DockStage::TOUCHDOWN: {
        ship->GetPropulsion()->ClearLinThrusterState();
        ship->GetPropulsion()->ClearAngThrusterState();
        const matrix4x4d d = DockedPose(ship, bay);
        // Inverts the placement in PositionDockedShip (the transpose of a rotation is its
        // inverse), so the ship stays exactly where it touched down when it is next placed from
        // these offsets.
        const matrix3x3d dt = RotationOf(d).Transpose();
        record.fromPos = dt * (ship->GetPosition() - d.GetTranslate());
        record.fromRot = QuatFromMatrix(dt * ship->GetOrient());
        SwitchToStage(bay, DockStage::LEVELING);
        break;
    }
    case DockStage::JUST_DOCK:
        // SetDocked keeps the offsets the stages reached while the bay says
        // JUST_DOCK.
        record.stage = stage;
        ship->OnDocked(this, bay);
        m_doorAnimationStep = -kDoorSpeed;
        ship->SetDockedWith(this, bay);
        break;
    case DockStage::UNDOCK_BEGIN:
        SwitchToStage(bay, m_type->lastUndockStage > DockStage::UNDOCK_ANIMATION_NONE
                               ? DockStage::UNDOCK_ANIMATION_1
                               : DockStage::UNDOCK_END);
        break;
    case DockStage::UNDOCK_END:
        // The ship takes over the station's spin before it is released, so it does not begin to
        // turn relative to a rotating station.
        ship->SetAngVelocity(GetAngVelocity());
        if (IsGroundStation())
            ship->GetPropulsion()->SetLinThrusterState(1, 1.0);
        else
            ship->GetPropulsion()->SetLinThrusterState(2, -1.0);
        ship->SetFlightState(ShipFlightState::FLYING);
        SwitchToStage(bay, DockStage::LEAVE);
        break;
    case DockStage::LEAVE:
        if (ship)
            ship->OnUndocked(this, bay);
        // Cleared only after OnUndocked has had the ship; from here DockingUpdate, PlaceShips and
        // the lights treat the bay as empty.
        record.ship = nullptr;
        record.stagePos = 0;
        record.maxOffset = 0;
        SetPortInUse(bay, false);
        m_doorAnimationStep = -kDoorSpeed;
        record.stage = DockStage::NONE;
        break;
    default:
        record.stage = stage;
        break;
    }
}

void SpaceStation::DockingUpdate(double dt) {
    for (size_t i = 0; i < m_shipDocking.size(); i++) {
        ShipDocking& record = m_shipDocking[i];
        if (!record.ship)
            continue;
        const int bay = int(i);
        switch (record.stage) {
        case DockStage::CLEARANCE_GRANTED:
            if (record.stagePos >= 1) {
                LuaEvent::Queue("onDockingClearanceExpired", this, record.ship);
                record.ship = nullptr;
                m_doorAnimationStep = -kDoorSpeed;
                SwitchToStage(bay, DockStage::NONE);
            }
            break;
        case DockStage::LEVELING:
            if (LevelShip(record.ship, bay, float(dt)))
                SwitchToStage(bay, DockStage::REPOSITION);
            break;
        // maxOffset is a squared distance, and the 0.1 m step is taken per update whatever dt is.
        // With maxOffset 1 and the ship 1.25 m off, it moves to 1.15, 1.05 and 0.95 m; the fourth
        // update finds 0.9025 <= 1 and docks it there, not at the centre.
        case DockStage::REPOSITION:
            // Ports take whole-metre ship sizes, so the docking circle's
            // radius is at least 0.2 m and a 0.1 m move never crosses the
            // centre.
            if (record.fromPos.LengthSqr() > record.maxOffset)
                record.fromPos -= record.fromPos.Normalized() * double(0.1f);
            else
                SwitchToStage(bay, DockStage::JUST_DOCK);
            break;
        case DockStage::DOCKED:
            break;
        default: {
            double duration = 0;
            // Only orbital stations have legs that take time. Docking legs before the last run at
            // 30 m/s, the last one and undocking at 10 m/s: 300 m takes 10 s on an early leg but
            // 30 s on the last.
            if (!IsGroundStation()) {
                const vector3f target = m_type->GetStageTransform(bay, record.stage).GetTranslate();
                const float distance = (vector3f(record.fromPos) - target).Length();
                const bool docking =
                    record.stage >= DockStage::CLEARANCE_GRANTED && record.stage <= DockStage::JUST_DOCK;
                const float speed = docking && record.stage != m_type->lastDockStage ? 30.0f : 10.0f;
                duration = double(distance / speed);
            }
            // With no time passed and a zero duration the division would be 0/0, and the resulting
            // NaN would stick in stagePos.
            if (dt > 0)
                record.stagePos += dt / duration; // a zero duration ends the stage at once
            if (record.stagePos > 1) {
                // A long step can overshoot the leg. The ship is put at the leg's end first,
                // because the next leg starts from its actual position. stagePos must be cut to 1
                // for that, since the easing curves turn back beyond it: at 2 the weight is 0
                // again.
                if (record.stagePos > 1.05) {
                    record.stagePos = 1;
                    PositionDockingShip(record.ship, bay);
                }
                record.stagePos = 0;
                if (record.stage == m_type->lastDockStage) {
                    SwitchToStage(bay, DockStage::TOUCHDOWN);
                } else if (record.stage == m_type->lastUndockStage) {
                    SwitchToStage(bay, DockStage::UNDOCK_END);
                } else {
                    // The next leg starts from where the ship is now, in the station's frame like
                    // the locators, so the path has no jump and follows the station as it moves or
                    // turns.
                    const matrix3x3d rt = GetOrient().Transpose();
                    record.fromPos = rt * (record.ship->GetPosition() - GetPosition());
                    record.fromRot = QuatFromMatrix(rt * record.ship->GetOrient());
                    SwitchToStage(bay, DockStage(int(record.stage) + 1));
                }
            }
            break;
        }
        }
    }
    // Only opening doors are checked, so DoorsWanted and its search for nearby bodies do not run
    // while the doors close. A full travel takes 1 / 0.3, about 3.3 s.
    if (m_doorAnimationStep > 0 && !DoorsWanted())
        m_doorAnimationStep = -kDoorSpeed;
    m_doorAnimationState = std::clamp(m_doorAnimationState + dt * m_doorAnimationStep, 0.0, 1.0);
    if (m_doorAnimation) {
        m_doorAnimation->SetProgress(m_doorAnimationState);
        // Into the model's door nodes: a station plays no other animation
        // that would carry the progress there.
        m_doorAnimation->Interpolate();
    }
}

bool SpaceStation::DoorsWanted() const {
    for (const ShipDocking& record : m_shipDocking)
        if (record.ship && record.stage != DockStage::NONE && record.stage != DockStage::DOCKED)
            return true;
    Space* space = World::CurrentSpace();
    if (!space)
        return false;
    const double radius = GetPhysRadius();
    // The near finder gives candidates only, so the distance is tested again. Ships in flight
    // alone count; a docked one inside the radius does not hold the doors open.
    for (Body* body : space->GetNearFinder().GetBodiesMaybeNear(this, radius))
        if (body->IsType(OBJECT_SHIP) &&
            static_cast<const Ship*>(body)->GetFlightState() == ShipFlightState::FLYING &&
            body->GetPositionRelTo(this).Length() <= radius)
            return true;
    return false;
}

// Works on the offsets relative to the docked pose, one step per update, and returns true once the
// ship is upright and at pad height. It turns about a horizontal axis only, so it does not aim for
// a particular heading.
bool SpaceStation::LevelShip(Ship*, int bay, float dt) {
    ShipDocking& record = m_shipDocking[size_t(bay)];
    const vector3d up = MatrixFromQuat(record.fromRot) * vector3d(0, 1, 0);
    const double c = up.y;
    if (c < 0.999999) {
        // Beyond about 10 degrees of tilt the ship turns at 0.8 rad/s; the remainder goes in one
        // step. With dt 0.1, a 60 degree tilt loses about 4.6 degrees an update, is near 9.6 after
        // eleven and is gone on the twelfth.
        const double angle = c < 0.985 ? -0.8 * dt : -std::acos(c);
        vector3d axis = vector3d(0, 1, 0).Cross(up);
        // An upside-down ship has no defined tilt axis: the cross product vanishes and cannot be
        // normalized, so it rolls about x.
        axis = axis.LengthSqr() < 1e-18 ? vector3d(1, 0, 0) : axis.Normalized();
        record.fromRot = Normalized(Multiply(FromAxisAngle(axis, angle), record.fromRot));
    }
    const double y0 = record.fromPos.y;
    if (std::abs(y0) > 0.01)
        record.fromPos.y = 0;
    // Tests the values from before this step's correction, so the update that straightens the ship
    // still returns false and the next one returns true.
    return c >= 0.999999 && std::abs(y0) < 0.01;
}

void SpaceStation::PositionDockedShip(Ship* ship, int bay) const {
    const ShipDocking& record = m_shipDocking[size_t(bay)];
    const matrix4x4d d = DockedPose(ship, bay);
    ship->SetPosition(d * record.fromPos);
    ship->SetOrient(RotationOf(d) * MatrixFromQuat(record.fromRot));
}

void SpaceStation::PositionDockingShip(Ship* ship, int bay) const {
    const ShipDocking& record = m_shipDocking[size_t(bay)];
    const int k = SpaceStationType::GetPositioningStage(record.stage);
    if (k == 0)
        return;
    if (k == 1) {
        PositionDockedShip(ship, bay);
        return;
    }
    matrix4x4d t = matrix4x4d::FromMatrix4x4f(m_type->GetStageTransform(bay, DockStage(k)));
    // Only the last docking leg ends on the pad, so only there is the locator shifted by the
    // landing offset, matching DockedPose.
    if (record.stage == m_type->lastDockStage)
        t = t * Translation(vector3d(0, -ship->GetLandingPosOffset(), 0));
    const float s = float(M_PI) * float(record.stagePos);
    // The first docking leg starts at full pace and slows to a stop, while the others ease in and
    // out. A quarter of the way through in time, the first has covered 38% of its path, the others
    // 15%.
    const float w = DockStage(k) == DockStage::DOCK_ANIMATION_1 ? std::sin(s / 2) : (1 - std::cos(s)) / 2;
    const vector3d p = record.fromPos * double(1 - w) + t.GetTranslate() * double(w);
    ship->SetPosition(GetOrient() * p + GetPosition());
    const double v = double((1 - std::cos(s)) / 2);
    const Quaterniond q = Slerp(record.fromRot, QuatFromMatrix(RotationOf(t)), v);
    ship->SetOrient(GetOrient() * MatrixFromQuat(q));
}

bool SpaceStation::LaunchShip(Ship* ship, int bay) {
    SpaceStationType::SPort* port = nullptr;
    for (SpaceStationType::SPort& candidate : m_ports)
        for (const auto& id : candidate.bayIDs)
            if (!port && id.first == bay)
                port = &candidate;
    // The mark belongs to the port, so a movement in one bay also blocks launches from the other
    // bays of that port.
    if (!port || port->inUse)
        return false;
    ShipDocking& record = m_shipDocking[size_t(bay)];
    if (ship->IsManuallyPiloted()) {
        if (auto* player = dynamic_cast<Player*>(ship))
            player->DoFixspeedTakeoff(player->GetDockedStation());
        // LEAVE reads the ship from the record to call OnUndocked, so it must be stored first.
        // LEAVE also sets the doors closing, which is why they are opened after it.
        record.ship = ship;
        SwitchToStage(bay, DockStage::LEAVE);
        // The ship flies out by itself: the doors open for it and close once
        // it is gone (DoorsWanted).
        m_doorAnimationStep = kDoorSpeed;
        return true;
    }
    if (IsUndocking(record.stage))
        return true;
    port->inUse = true;
    record.ship = ship;
    record.stagePos = 0;
    // The offsets left from docking are relative to the pad; the undocking leg needs them in the
    // station's frame.
    const matrix3x3d rt = GetOrient().Transpose();
    record.fromPos = rt * (ship->GetPosition() - GetPosition());
    record.fromRot = QuatFromMatrix(rt * ship->GetOrient());
    m_doorAnimationStep = kDoorSpeed;
    // Must come before the switch: without undocking animations the chain runs through UNDOCK_END
    // at once, and a later UNDOCKING would overwrite the FLYING set there.
    ship->SetFlightState(ShipFlightState::UNDOCKING);
    SwitchToStage(bay, DockStage::UNDOCK_BEGIN);
    return true;
}

void SpaceStation::SetDocked(Ship* ship, int bay) {
    ShipDocking& record = m_shipDocking[size_t(bay)];
    // Put straight in (not by the stages): centred and upright on the pad,
    // not wherever an earlier undocking left the offsets.
    if (record.stage != DockStage::JUST_DOCK) {
        record.fromPos = vector3d(0.0);
        record.fromRot = Quaterniond::Identity;
    }
    record.ship = ship;
    ship->SetFlightState(ShipFlightState::DOCKED);
    ship->SetVelocity(vector3d(0.0));
    ship->SetAngVelocity(vector3d(0.0));
    // Reads the offsets, so it has to follow the reset above.
    PositionDockedShip(ship, bay);
    SwitchToStage(bay, DockStage::DOCKED);
}

void SpaceStation::UpdateBayLights() {
    // numDockingPorts counts bays, not ports, and light group 1 belongs to bay 0.
    for (int i = 0; i < m_type->numDockingPorts; i++) {
        const ShipDocking& record = m_shipDocking[size_t(i)];
        const uint32_t group = uint32_t(i + 1);
        if (!record.ship) {
            m_navLights->SetColor(group, SceneGraph::NavLights::NAVLIGHT_OFF);
            continue;
        }
        // A stage in neither range leaves the group's colour and mask as they were.
        if (record.stage >= DockStage::CLEARANCE_GRANTED && record.stage <= DockStage::JUST_DOCK) {
            m_navLights->SetColor(group, SceneGraph::NavLights::NAVLIGHT_RIGHT_OR_FREE);
            m_navLights->SetMask(group, 0x33);
        } else if (IsUndocking(record.stage)) {
            m_navLights->SetColor(group, SceneGraph::NavLights::NAVLIGHT_DOCKING);
        }
    }
}

// The ship's flight state, not the bay's stage, picks the placement, so a ship still flying in on
// its clearance keeps its own motion.
void SpaceStation::PlaceShips() {
    for (size_t i = 0; i < m_shipDocking.size(); i++) {
        Ship* ship = m_shipDocking[i].ship;
        if (!ship)
            continue;
        switch (ship->GetFlightState()) {
        case ShipFlightState::DOCKED:
            PositionDockedShip(ship, int(i));
            break;
        case ShipFlightState::DOCKING:
        case ShipFlightState::UNDOCKING:
            PositionDockingShip(ship, int(i));
            break;
        default:
            break;
        }
    }
}
