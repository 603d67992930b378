/*
 * Supplies the AI commands with thrust and gravity as accelerations, and with the first moves that
 * bring a ship into flight. The thrust helpers divide by the mass at the time of the call and need
 * a propulsion that is not null. The flight helpers are meant to be asked again step after step
 * until they answer true.
 */
#include "ship/AICommandHelpers.h"

#include "core/SavedGameCorruptException.h"
#include "ship/Propulsion.h"
#include "ship/Ship.h"
#include "world/DynamicBody.h"
#include "world/Frame.h"
#include "world/Space.h"

namespace AI {

double UpThrustAccel(const Propulsion* prop) {
    return prop->GetThrust(THRUSTER_UP) / prop->GetBody()->GetMass();
}

double ReverseThrustAccel(const Propulsion* prop) {
    return prop->GetThrust(THRUSTER_REVERSE) / prop->GetBody()->GetMass();
}

double WeakestThrustAccel(const Propulsion* prop) {
    return prop->GetMinimumThrust() / prop->GetBody()->GetMass();
}

double BodyGravityAt(const Body* body, const vector3d& pos) {
    if (!body || body->IsType(OBJECT_SPACESTATION))
        return 0.0;
    // No pull at the centre itself, where it has no direction.
    const double r = pos.Length();
    return r > 0 ? DynamicBody::G * body->GetMass() / (r * r) : 0.0;
}

double FrameGravityAt(FrameId frameId, const vector3d& pos) {
    const Frame* frame = Frame::GetFrame(frameId);
    return BodyGravityAt(frame ? frame->GetBody() : nullptr, pos);
}

Ship* ShipFromIndex(Space* space, uint32_t index) {
    Body* body = index == 0 ? nullptr : space->GetBodyByIndex(index);
    // Tested before the cast below, which would accept any body; null passes through and stays
    // null.
    if (body && !body->IsType(OBJECT_SHIP))
        throw SavedGameCorruptException();
    return static_cast<Ship*>(body);
}

bool LeaveDockOrSurface(Ship* ship) {
    switch (ship->GetFlightState()) {
    case ShipFlightState::DOCKED:
        ship->Undock();
        // Still false after the order is given: the command waits until a later call finds the
        // ship FLYING.
        return false;
    case ShipFlightState::LANDED:
        ship->Blastoff();
        return false;
    case ShipFlightState::FLYING:
        return true;
    default:
        // A state that is neither docked, landed nor flying is left to run its course.
        return false;
    }
}

bool PrepareToFly(Ship* ship) {
    if (!LeaveDockOrSurface(ship))
        return false;
    ship->SetWheelState(false);
    return true;
}

} // namespace AI
