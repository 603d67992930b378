#pragma once

// How the flight commands keep clear of the bodies on their way. Positions
// and velocities are in the ship's frame. Main thread only.

#include "core/Vector3.h"
#include "world/FrameId.h"

class Body;
class Propulsion;
class Ship;

namespace AI {

// The radius to keep clear of a body: for a terrain body the distance at
// which its gravity equals the ship's upward acceleration (at least its
// radius), for a station its parking distance plus 1000 m, else its radius
// plus 1000 m; 0 for none.
double AvoidanceRadius(const Body* body, const Propulsion* prop);

// The hazard of the straight path towards a target against the body of the
// ship's frame: 0 clear, 1 the ship is inside the body, 2 the path dives
// towards the centre inside the danger zone, 3 the target lies in the zone
// behind the body, 4 the path crosses the zone.
int ClassifyPathHazard(const Ship* ship, const vector3d& direction, double targetDistance,
                       double targetCentreDistance, double radius);

// Whether the ship falls into the body of its frame faster than it can stop.
bool IsOnCrashCourse(const Ship* ship, const vector3d& toCentre, double bodyMass, double radius,
                     double targetCentreDistance, bool recovering);

// When the target lies in another branch of frames, shortens the target to
// the body that must be approached first; true when it did.
bool ClampToBodyApproach(const Ship* ship, FrameId targetFrame, vector3d& targetPosition,
                         vector3d& targetVelocity);

} // namespace AI
