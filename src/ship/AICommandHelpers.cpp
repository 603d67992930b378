#include "ship/AICommandHelpers.h"

#include "ship/Propulsion.h"
#include "ship/Ship.h"
#include "world/DynamicBody.h"
#include "world/Frame.h"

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

double FrameGravityAt(FrameId frameId, const vector3d& pos) {
    const Frame* frame = Frame::GetFrame(frameId);
    const Body* body = frame ? frame->GetBody() : nullptr;
    if (!body || body->IsType(OBJECT_SPACESTATION))
        return 0.0;
    const double r = pos.Length();
    return DynamicBody::G * body->GetMass() / (r * r);
}

vector3d PositionInFrame(FrameId to, FrameId from, const vector3d& pos) {
    const Frame* f = Frame::GetFrame(from);
    return f->GetOrientRelTo(to) * pos + f->GetPositionRelTo(to);
}

FrameId NonRotFrame(FrameId frameId) {
    const Frame* frame = Frame::GetFrame(frameId);
    return frame && frame->IsRotFrame() ? frame->GetParent() : frameId;
}

bool PrepareToFly(Ship* ship) {
    switch (ship->GetFlightState()) {
    case ShipFlightState::LANDED:
        ship->Blastoff();
        return false;
    case ShipFlightState::FLYING:
        ship->SetWheelState(false);
        return true;
    default:
        return false;
    }
}

} // namespace AI
