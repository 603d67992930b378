/*
 * Decides how much room a body needs and tests a ship's course against it. The two hazard tests
 * take the radius from their caller and treat the path as a straight line past a body at the
 * origin of the ship's frame. ClampToBodyApproach handles targets in other frames, and asks
 * AvoidanceRadius itself. Nothing is kept between calls, so the answers hold only for the ship's
 * current position, speed and thrust.
 */
#include "ship/AICommandAvoidance.h"

#include <algorithm>
#include <cmath>

#include "ship/AICommandHelpers.h"
#include "ship/Propulsion.h"
#include "ship/Ship.h"
#include "ship/SpaceStation.h"
#include "world/Frame.h"

namespace AI {

double AvoidanceRadius(const Body* body, const Propulsion* prop) {
    if (!body)
        return 0.0;
    if (body->IsType(OBJECT_TERRAINBODY)) {
        // Without upward thrust no height is safe: keep to the surface.
        const double up = UpThrustAccel(prop);
        // Setting G*M/r^2 equal to the upward acceleration gives r = sqrt(G*M/up). With G*M of
        // 4e14 and 10 m/s^2 of thrust that is sqrt(4e13), about 6.3e6 m.
        const double balance = up > 0 ? std::sqrt(DynamicBody::G * body->GetMass() / up) : 0.0;
        return std::max(balance, body->GetPhysRadius());
    }
    if (body->IsType(OBJECT_SPACESTATION))
        return static_cast<const SpaceStation*>(body)->GetStationType()->parkingDistance + 1000.0;
    return body->GetPhysRadius() + 1000.0;
}

int ClassifyPathHazard(const Ship* ship, const vector3d& dir, double targDist, double targCentreDist,
                       double radius) {
    const Frame* frame = Frame::GetFrame(ship->GetFrame());
    const Body* body = frame ? frame->GetBody() : nullptr;
    if (!ship->GetPropulsion() || targDist < 100 || !body)
        return 0;
    const vector3d pos = ship->GetPosition();
    const double h = pos.Length();
    const double r = body->GetPhysRadius();
    const double t = dir.Dot(pos);
    // The distance along the path to its point nearest the centre, for a dir of unit length;
    // negative when the ship already moves away.
    const double u = -t;
    if (radius > targCentreDist) {
        // The target itself lies in the zone, so entering it cannot be avoided: only a path
        // through the solid body counts.
        if (targDist > u && r * r > (pos + dir * u).LengthSqr())
            return r > h ? 1 : 3;
        return 0;
    }
    if (radius > h) {
        if (r > h)
            return 1;
        // The steepness asked for falls from 0.5 at the surface to 0 at the edge of the zone. With
        // r 6000, radius 10000 and h 8000, f is 0.25, so a path that gains less than 0.25 m of
        // height per metre at its start is a hazard.
        const double f = h <= r ? 0.5 : (1 - (h - r) / (radius - r)) * 0.5;
        return f * h > t ? 2 : 0;
    }
    if (u < 0 || u > targDist)
        return 0;
    return radius * radius > (pos + dir * u).LengthSqr() ? 4 : 0;
}

bool IsOnCrashCourse(const Ship* ship, const vector3d& toCentre, double bodyMass, double radius,
                     double targCentreDist, bool recovering) {
    const Propulsion* prop = ship->GetPropulsion();
    if (!prop)
        return false;
    const double l = toCentre.Length();
    if (l > 100 * radius)
        return false;
    const vector3d v = ship->GetVelocity();
    const vector3d vdir = v.Normalized();
    const double A = toCentre.Dot(vdir);
    if (A < 0)
        return false;
    const double p2 = (toCentre - vdir * A).LengthSqr();
    if (p2 > radius * radius)
        return false;
    // Once recovering, speed no longer matters: the answer stays true until the course misses the
    // whole radius or leads away, so it does not flicker at the limit.
    if (recovering)
        return true;
    const double m = std::min(targCentreDist, radius);
    if (p2 > m * m)
        return false;
    // The way left to the sphere of radius m, less than A by half the chord. With A 5000, m 3000
    // and a miss distance of 1800, it is 5000 - 2400 = 2600.
    const double A2 = A - std::sqrt(m * m - p2);
    if (!(A2 > 100))
        return false;
    // An energy balance per unit of mass, doubled: v^2 against the work of forward thrust over A2,
    // less what gravity adds on the fall from l to m, which is G*M*(1/m - 1/l) written as one
    // fraction.
    return v.LengthSqr() >
           2 * (prop->GetForwardAcceleration() * A2 - DynamicBody::G * bodyMass * (l - m) / (m * l));
}

bool ClampToBodyApproach(const Ship* ship, FrameId targetFrame, vector3d& targetPos, vector3d& targetVel) {
    const FrameId shipFrameId = ship->GetFrame();
    const Frame* shipFrame = Frame::GetFrame(shipFrameId);
    const vector3d& shipPos = ship->GetPosition();
    const FrameId shipNonRot = NonRotFrame(shipFrameId);
    const Body* body = nullptr;
    // Climbs from the target's frame towards the ship's, so the outermost body met on the way
    // wins. The body is noted before the distance test, so the frame that already contains the
    // ship still counts.
    for (FrameId f = NonRotFrame(targetFrame); f.valid() && f != shipNonRot;) {
        const Frame* frame = Frame::GetFrame(f);
        if (!frame)
            break;
        if (frame->GetBody())
            body = frame->GetBody();
        if (PositionInFrame(shipFrame, f, shipPos).Length() < frame->GetRadius())
            break;
        f = NonRotFrame(frame->GetParent());
    }
    if (!body || !ship->GetPropulsion())
        return false;
    const vector3d d = targetPos - shipPos;
    const vector3d toBody = PositionInFrame(shipFrameId, body->GetFrame(), body->GetPosition()) - shipPos;
    // The stop lies 1.5 avoidance radii short of the body's distance. With the body 1e7 m away and
    // a radius of 2e6 m, the target moves to 7e6 m along the line to the old target.
    const double approach = toBody.Length() - 1.5 * AvoidanceRadius(body, ship->GetPropulsion());
    if (approach > d.Length())
        return false;
    targetPos = ship->GetPosition() + d.Normalized() * approach;
    targetVel = body->GetVelocityRelTo(ship->GetFrame());
    return true;
}

} // namespace AI
