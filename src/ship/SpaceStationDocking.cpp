// Space stations: docking clearance and the docking trigger.

#include <cmath>

#include "core/EnumTables.h"
#include "lua/LuaEvent.h"
#include "ship/Propulsion.h"
#include "ship/Ship.h"
#include "ship/SpaceStation.h"
#include "ship/StationMath.h"

namespace {

// Grants docking clearance and turns a cleared ship's contact with the station into docking.
// GetDockingClearance reserves a bay by writing the ship into its ShipDocking record, and reports
// the outcome as a Lua event. OnCollision later finds that record through GetMyDockingPort, and
// StartDocking stores the ship's pose and enters the first docking stage. A ship without a
// reserved bay gets the ordinary collision response.
const char* RefusedName(DockingRefusedReason reason) {
    // The table ends with an entry whose name is null; a value not listed gives an empty string.
    for (const EnumItem* item = EnumTables::DockingRefusedReason; item->name; ++item)
        if (item->value == int(reason))
            return item->name;
    return "";
}

} // namespace

// Measures from the model's origin to the box's maximum corner, ignoring height: x 30 and z 40
// give 50. A ship without a mesh has size 0.
float SpaceStation::ShipSize(const Ship* ship) {
    const CollMesh* mesh = ship->GetCollMesh().Get();
    if (!mesh)
        return 0.0f;
    const float x = float(mesh->GetAabb().max.x), z = float(mesh->GetAabb().max.z);
    return std::sqrt(x * x + z * z);
}

// Returns a squared distance. For a port maximum of 100, a ship of size 20 gets 30² = 900, while
// one of size 45 would get 5 and is raised to the floor of 20, giving 400.
double SpaceStation::MaxOffsetFor(const SpaceStationType::SPort& port, float shipSize) {
    const float max = float(port.maxShipSize);
    const float r = std::max(max / 5.0f, max * 0.5f - shipSize);
    return double(r * r);
}

bool SpaceStation::GetDockingClearance(Ship* ship) {
    for (const ShipDocking& record : m_shipDocking)
        if (record.ship == ship) {
            // A repeated request is reported as denied but still returns true while the bay is in
            // a stage, so true does not always mean a new grant.
            LuaEvent::Queue("onDockingClearanceDenied", this, ship,
                            RefusedName(DockingRefusedReason::ClearanceAlreadyGranted));
            return record.stage != DockStage::NONE;
        }
    const float size = ShipSize(ship);
    DockingRefusedReason reason = DockingRefusedReason::NoBaysAvailable;
    for (size_t bay = 0; bay < m_shipDocking.size(); bay++) {
        ShipDocking& record = m_shipDocking[bay];
        const SpaceStationType::SPort* port = m_type->FindPortByBay(int(bay));
        if (record.ship || !port)
            continue;
        // Tested only once a free bay is found, so a full station answers NoBaysAvailable at
        // whatever distance. The distance is the same for each bay, hence the break.
        if (ship->IsType(OBJECT_PLAYER) && ship->GetPositionRelTo(this).Length() > 100000.0) {
            reason = DockingRefusedReason::TooFarFromStation;
            break;
        }
        if (float(port->minShipSize) < size && size < float(port->maxShipSize)) {
            record.ship = ship;
            record.stagePos = 0;
            record.maxOffset = MaxOffsetFor(*port, size);
            LuaEvent::Queue("onDockingClearanceGranted", this, ship);
            SwitchToStage(int(bay), DockStage::CLEARANCE_GRANTED);
            return true;
        }
    }
    LuaEvent::Queue("onDockingClearanceDenied", this, ship, RefusedName(reason));
    return false;
}

bool SpaceStation::OnCollision(Body* other, uint32_t flags, double relVel) {
    // Bit 1 marks a pad and bit 2 a port entrance; other contacts are left as plain collisions.
    if (!other->IsType(OBJECT_SHIP) || (flags & 3) == 0)
        return true;
    auto* ship = static_cast<Ship*>(other);
    if (ship->IsManuallyPiloted() && (flags & 2))
        return false; // a piloted ship passes through port entrances
    const bool padContact = (flags & 1) && !IsGroundStation();

    const int bay = GetMyDockingPort(ship);
    const SpaceStationType::SPort* port = nullptr;
    if (bay >= 0)
        for (const SpaceStationType::SPort& candidate : m_ports)
            for (const auto& id : candidate.bayIDs)
                if (!port && id.first == bay)
                    port = &candidate;
    // The qualified call skips the ship's own override and goes straight to the DynamicBody
    // response.
    if (bay < 0 || !port || port->inUse || m_shipDocking[size_t(bay)].stage == DockStage::NONE)
        return ship->DynamicBody::OnCollision(this, flags, relVel);

    if (IsGroundStation() || padContact) {
        const matrix4x4d docked = GetDockedBayTransform(bay);
        // Both vectors are the y axis: the 4x4 matrix is stored by columns, the 3x3 by rows. A dot
        // product of 0.99 allows a tilt of about 8 degrees.
        const vector3d dockUp(docked[4], docked[5], docked[6]);
        const matrix3x3d& orient = ship->GetOrient();
        const vector3d shipUp(orient[1], orient[4], orient[7]);
        const vector3f offset(ship->GetPosition() - docked.GetTranslate());
        // A port maximum of 100 gives a reach of 85 around the docked point.
        const float h = float(port->maxShipSize / 2) * 1.7f;
        const bool ready = dockUp.Dot(shipUp) >= 0.99 && ship->GetWheelState() == 1.0f &&
                           ship->GetVelocity().Length() <= 30.0 && offset.LengthSqr() <= h * h;
        if (!ready)
            return ship->DynamicBody::OnCollision(this, flags, relVel);
    }
    // Contacts go on while the ship is docking; starting again would reset its progress and start
    // pose.
    if (ship->GetFlightState() == ShipFlightState::DOCKING)
        return false;
    StartDocking(m_shipDocking[size_t(bay)], bay, padContact);
    return false;
}

void SpaceStation::StartDocking(ShipDocking& record, int bay, bool padContact) {
    Ship* ship = record.ship;
    // For a rotation the transpose is the inverse. Storing the pose relative to the station keeps
    // it valid while the station spins.
    const matrix3x3d rt = GetOrient().Transpose();
    record.stagePos = 0;
    record.fromPos = rt * (ship->GetPosition() - GetPosition());
    record.fromRot = StationMath::QuatFromMatrix(rt * ship->GetOrient());
    ship->SetFlightState(ShipFlightState::DOCKING);
    ship->SetVelocity(vector3d(0.0));
    ship->SetAngVelocity(vector3d(0.0));
    ship->GetPropulsion()->ClearLinThrusterState();
    ship->GetPropulsion()->ClearAngThrusterState();
    // Without an approach to animate, the ship goes straight to touchdown.
    const bool touchdown = padContact || m_type->lastUndockStage == DockStage::UNDOCK_ANIMATION_NONE;
    SwitchToStage(bay, touchdown ? DockStage::TOUCHDOWN : DockStage::DOCK_ANIMATION_1);
}
