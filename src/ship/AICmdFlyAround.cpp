/*
 * Holds a ship on a sphere of radius m_alt around m_obstructor, or brings it there first. Near the
 * sphere, and not heading away from the target, a step sets a tangential speed plus a radial
 * correction itself; otherwise it starts a tangent fly-to child and waits for that to end.
 * Configure must have set the body, altitude and speed before the first step, since without a body
 * the command finishes at once.
 */
#include "ship/AICmdFlyAround.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "core/SaveReaders.h"
#include "core/SavedGameCorruptException.h"
#include "ship/AICmdFlyTo.h"
#include "ship/AICommandAvoidance.h"
#include "ship/AICommandHelpers.h"
#include "ship/Propulsion.h"
#include "ship/Ship.h"
#include "world/Frame.h"
#include "world/Space.h"

using nlohmann::json;

AICmdFlyAround::AICmdFlyAround(Ship* ship) : AICommand(ship, ShipAICmdName::CMD_FLYAROUND) {}

AICmdFlyAround::AICmdFlyAround(Ship* ship, Body* obstructor, double relativeAltitude, int mode)
    : AICommand(ship, ShipAICmdName::CMD_FLYAROUND) {
    Configure(obstructor, relativeAltitude * obstructor->GetPhysRadius(), 0, mode);
}

// The target point is not part of the save; in mode 0 a step without one makes it from the ship's
// course.
AICmdFlyAround::AICmdFlyAround(const json& obj) : AICommand(obj, ShipAICmdName::CMD_FLYAROUND) {
    m_obstructorIndex = SaveRead::Index(obj.at("index_for_obstructor"));
    m_vel = obj.at("vel").get<double>();
    m_alt = obj.at("alt").get<double>();
    m_mode = obj.at("targ_mode").get<int>();
    if (!std::isfinite(m_vel) || !std::isfinite(m_alt) || m_mode < 0)
        throw SavedGameCorruptException();
}

void AICmdFlyAround::Configure(Body* obstructor, double altitude, double velocity, int mode) {
    m_obstructor = obstructor;
    m_vel = velocity;
    m_mode = mode;
    const Frame* frame = Frame::GetFrame(AI::NonRotFrame(obstructor->GetFrame()));
    // The cap is applied last, so it wins over a larger avoidance radius: a frame of 10000 km
    // radius limits the altitude to 9500 km.
    m_alt = std::min(0.95 * frame->GetRadius(), std::max(AI::AvoidanceRadius(obstructor, m_prop), altitude));
    // The speed solves v^2 / r = 0.8a + GM / r^2, with thrust helping gravity hold the turn. For r
    // = 1e7 m, a = 10 and GM / r = 4e7 it is about 10950 m/s; mode 2 drops the thrust and gets the
    // free orbit's 6320 m/s.
    const double a = mode == 2 ? 0.0 : AI::WeakestThrustAccel(m_prop);
    const double M = obstructor->IsType(OBJECT_TERRAINBODY) ? obstructor->GetMass() : 0.0;
    if (m_vel < 1e-30)
        m_vel = std::sqrt(m_alt * 0.8 * a + DynamicBody::G * M / m_alt);
}

// A target above the sphere needs no slowing. Below it, the ship must be able to stop at the
// target (20 km at 10 m/s^2 allows about 632 m/s) and may cover per step only the target's depth
// below the sphere, or 5 % of m_alt if that is more.
double AICmdFlyAround::LimitSpeed(double targetDistance, double targetAltitude) const {
    if (targetAltitude > m_alt)
        return m_vel;
    const double step = m_step;
    return std::min({m_vel, std::sqrt(2 * AI::ReverseThrustAccel(m_prop) * targetDistance),
                     std::max(m_alt - targetAltitude, 0.05 * m_alt) / step});
}

void AICmdFlyAround::SaveToJson(json& container, Space* space) {
    m_child.reset();
    json obj = json::object();
    SaveCommon(obj, space);
    obj["index_for_obstructor"] = space ? space->GetIndexForBody(m_obstructor) : 0u;
    obj["vel"] = m_vel;
    obj["alt"] = m_alt;
    obj["targ_mode"] = m_mode;
    container["ai_command"] = std::move(obj);
}

void AICmdFlyAround::PostLoadFixup(Space* space) {
    AICommand::PostLoadFixup(space);
    m_obstructor = ResolveIndex(space, m_obstructorIndex);
}

void AICmdFlyAround::OnDeleted(const Body* body) {
    AICommand::OnDeleted(body);
    if (m_obstructor == body)
        m_obstructor = nullptr;
}

void AICmdFlyAround::GetStatusText(char* buffer) const {
    if (m_child)
        m_child->GetStatusText(buffer);
    else
        std::snprintf(buffer, kStatusTextSize, "FlyAround: alt %.1fkm, vel %.1fkm/s, mode %i", m_alt / 1000,
                      m_vel / 1000, m_mode);
}

bool AICmdFlyAround::StepCommand() {
    // Nothing left to fly around.
    if (!m_obstructor)
        return true;
    if (m_body->IsType(OBJECT_SHIP)) {
        Ship* ship = static_cast<Ship*>(m_body);
        if (ship->GetFlightState() == ShipFlightState::JUMPING)
            return false;
        if (!RunChild())
            return false;
        if (!AI::PrepareToFly(ship))
            return false;
    }
    const double step = m_step;
    const vector3d pos = m_body->GetPosition();
    const vector3d vel = m_body->GetVelocity();
    // The stand-by target lies far along the course: 1e7 m from the frame's origin gives 1e14 m.
    // Mode 0 keeps this point, while the other modes renew it each step.
    if (m_mode == 0 && !m_hasTargetPos)
        SetTargetPosition(vel.Normalized() * pos.LengthSqr());
    const vector3d target = m_mode == 0 ? m_targetPos : vel.Normalized() * pos.LengthSqr();

    const vector3d o = m_obstructor->GetPositionRelTo(m_body);
    const double d = o.Length();
    const vector3d oDir = o.Normalized();
    const vector3d tdiff = target - pos;
    const vector3d tDir = tdiff.Normalized();

    if (d <= 1.1 * m_alt && tDir.Dot(vel) >= 0) {
        const double speed = m_mode >= 1 ? m_vel : LimitSpeed(tdiff.Length(), target.Length());
        const vector3d tangentDir = oDir.Cross(tdiff).Cross(oDir).Normalized();
        const vector3d tangentVel = tangentDir * speed;
        // Inside the body's radius the ship climbs straight out, but first cancels its velocity
        // until the nose is within 0.05 rad of outward.
        if (m_obstructor->GetPhysRadius() > d) {
            if (m_prop->TurnToFaceDirection(-oDir, 0, m_step) < 0.05)
                m_prop->ThrustToMatchVelocity(-oDir * 1000, vector3d(1.0), m_step);
            else
                m_prop->ThrustToMatchVelocity(vector3d(0.0), vector3d(1.0), m_step);
            return false;
        }
        // A straight tangential step drifts outwards: from 10000 m, moving 100 m ends at about
        // 10000.5 m. The radial correction starts from that later distance.
        const double predicted = (o + tangentVel * step).Length();
        const double radialSpeed =
            IdealClosingSpeed(predicted - m_alt, 0, AI::WeakestThrustAccel(m_prop), m_step);
        m_prop->ThrustToMatchVelocity(oDir * radialSpeed + tangentVel, vector3d(1.0), m_step);
        m_prop->TurnToFaceDirection(tangentDir, 0, m_step);
        m_prop->RollToUpDirection(-oDir, 0, m_step);
        // Thruster levels under 0.1 in length mean the orbit nearly holds itself. Each such step
        // adds one, so mode 2 finishes on its second quiet step, which need not follow the first
        // directly.
        if (m_mode >= 2 && m_prop->linearThrusterLevels.LengthSqr() < 0.01) {
            ++m_mode;
            if (m_mode >= 4) {
                m_prop->ClearLinThrusterState();
                return true;
            }
        }
        return false;
    }

    const FrameId frame = AI::NonRotFrame(m_obstructor->GetFrame());
    vector3d s = m_body->GetPositionRelTo(frame);
    const vector3d q = AI::PositionInFrame(frame, m_body->GetFrame(), target);
    // The tangent construction needs the ship outside the sphere; at 1.02 the root for k is about
    // 0.2 m_alt instead of that of a negative number.
    if (s.Length() < 1.02 * m_alt)
        s = s.Normalized() * (1.02 * m_alt);
    const double sLength = s.Length();
    // Centre, P and ship form a right triangle with the right angle at P. For m_alt 3 and a ship
    // at 5, k is 4 and P lies 1.8 towards the ship and 2.4 across, which is 3 from the centre.
    const double k = std::sqrt(s.LengthSqr() - m_alt * m_alt);
    const vector3d w = s.Cross(q).Cross(s).Normalized();
    const vector3d P = s * (m_alt * m_alt / s.LengthSqr()) + w * (m_alt * k / sLength);
    double speed = m_vel;
    if (m_mode < 1)
        speed = q.LengthSqr() + d > tdiff.LengthSqr() ? 0.0 : LimitSpeed((q - P).Length(), q.Length());
    m_child.reset(new AICmdFlyTo(static_cast<Ship*>(m_body), frame, P, speed, true));
    RunChild();
    return false;
}
