#pragma once

// Small pieces of arithmetic and ship handling shared by the AI commands.
// Main thread only.

#include <cstdint>

#include "core/Vector3.h"
#include "world/Frame.h"

class Body;
class DynamicBody;
class Propulsion;
class Ship;
class Space;

namespace AI {

// Usable thrust of one direction, or the weakest, over the body's mass.
double UpThrustAccel(const Propulsion* prop);
double ReverseThrustAccel(const Propulsion* prop);
double WeakestThrustAccel(const Propulsion* prop);
// Gravity of a body at a position in its frame; 0 without a body or for a
// station.
double BodyGravityAt(const Body* body, const vector3d& pos);
// BodyGravityAt for the body of a frame.
double FrameGravityAt(FrameId frame, const vector3d& pos);
// A position given in frame `from`, expressed in frame `to`: a body's
// position there, as Body::GetPositionRelTo works it out. Inline, with the
// frame at hand: the steering asks it of the ship and its target every step.
inline vector3d PositionInFrame(const Frame* from, FrameId to, const vector3d& pos) {
    return from->RotateTo(to, pos) + from->GetPositionRelTo(to);
}
inline vector3d PositionInFrame(FrameId to, FrameId from, const vector3d& pos) {
    return PositionInFrame(Frame::GetFrame(from), to, pos);
}
// The velocity of a body at `pos` of frame `from` moving at `vel` there, seen
// from frame `to`, as Body::GetVelocityRelTo works it out: a spinning frame
// carries its bodies round.
inline vector3d VelocityInFrame(const Frame* from, FrameId to, vector3d vel, const vector3d& pos) {
    if (to != from->GetId() && from->GetAngSpeed() != 0)
        vel += vector3d(0.0, from->GetAngSpeed(), 0.0).Cross(pos);
    return from->RotateTo(to, vel) + from->GetVelocityRelTo(to);
}
// The non-rotating frame of a frame: a rotating frame's parent, else itself.
// Inline: the fly-to asks several times a step.
inline FrameId NonRotFrame(FrameId frameId) {
    const Frame* frame = Frame::GetFrame(frameId);
    return frame && frame->IsRotFrame() ? frame->GetParent() : frameId;
}
// The root of the frame tree that holds a frame.
inline FrameId RootFrame(FrameId frameId) {
    const Frame* frame = Frame::GetFrame(frameId);
    if (!frame)
        return FrameId::Invalid;
    while (const Frame* parent = Frame::GetFrame(frame->GetParent()))
        frame = parent;
    return frame->GetId();
}

// The ship a saved target index names: null for 0 or an index that names
// nothing; SavedGameCorruptException for a body that is not a ship.
Ship* ShipFromIndex(Space* space, uint32_t index);

// A docked ship undocks, a landed one lifts off. True when the ship flies
// and the command may steer it.
bool LeaveDockOrSurface(Ship* ship);
// What a command does first with a ship that should fly: as
// LeaveDockOrSurface, and a flying ship raises its gear.
bool PrepareToFly(Ship* ship);

} // namespace AI
