/*
 * Flies a ship to a body, or to a point fixed in a frame, and stops there or passes at a set
 * speed. StepCommand puts the goal into the ship's frame, then handles a crash course, a change of
 * frame and a body in the way, in that order; only a step that clears them reaches Approach, which
 * sets thrust and heading. m_state links the two: negative values ask for a fresh start, 0 brakes
 * nose forward, 1 brakes turned round, and 3 is arrival.
 */
#include "ship/AICmdFlyTo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/JsonForms.h"
#include "core/SavedGameCorruptException.h"
#include "ship/AICmdFlyAround.h"
#include "ship/AICommandAvoidance.h"
#include "ship/AICommandHelpers.h"
#include "ship/Propulsion.h"
#include "ship/Ship.h"
#include "ship/SpaceStation.h"
#include "world/Frame.h"
#include "world/Space.h"

using nlohmann::json;

namespace {

constexpr double kArrivalDistance = 15000.0;
// Five degrees: close enough to face the target on arrival.
constexpr double kFacingTolerance = 0.08726646259971647;

const Frame* FrameOf(FrameId id) {
    return Frame::GetFrame(id);
}

} // namespace

// m_dist is how far short of a body to stop: an avoidance radius of 7000 km gives 28000 km.
// m_isFlyTo makes Approach face the target on arrival.
AICmdFlyTo::AICmdFlyTo(Ship* ship, Body* target)
    : AICommand(ship, ShipAICmdName::CMD_FLYTO), m_target(target) {
    m_isFlyTo = true;
    m_dist = target->IsType(OBJECT_TERRAINBODY) ? 4 * AI::AvoidanceRadius(target, m_prop) : kArrivalDistance;
    // A surface port is reached at the point 15 km above its pad.
    if (target->IsType(OBJECT_SPACESTATION) && static_cast<SpaceStation*>(target)->IsGroundStation()) {
        // Elements 1, 4 and 7 are the matrix's second column, the station's up axis. m_target is
        // cleared because StepCommand prefers a body to a point when both are set.
        const matrix3x3d& orient = target->GetOrient();
        m_posOffset = target->GetPosition() + vector3d(orient[1], orient[4], orient[7]) * kArrivalDistance;
        m_targetFrame = target->GetFrame();
        m_target = nullptr;
    }
    // For a surface port this leaves neither body nor frame, so StepCommand finishes as already
    // there.
    if (ship->GetPositionRelTo(target).Length() < kArrivalDistance)
        m_targetFrame = FrameId::Invalid;
}

AICmdFlyTo::AICmdFlyTo(Ship* ship, FrameId frame, const vector3d& position, double endVelocity, bool tangent)
    : AICommand(ship, ShipAICmdName::CMD_FLYTO), m_endVel(endVelocity), m_targetFrame(frame),
      m_tangent(tangent), m_posOffset(position) {}

AICmdFlyTo::AICmdFlyTo(const json& obj) : AICommand(obj, ShipAICmdName::CMD_FLYTO) {
    m_targetIndex = obj.at("index_for_target").get<uint32_t>();
    m_dist = obj.at("dist").get<double>();
    // Signed, because -1 stands for no frame, and range-checked before the cast, which would turn
    // a bad number into some other id.
    const int64_t frame = obj.at("target_frame").get<int64_t>();
    if (frame < -1 || frame >= int64_t(FrameId::kInvalid))
        throw SavedGameCorruptException();
    m_targetFrame = frame < 0 ? FrameId::Invalid : FrameId(uint32_t(frame));
    JsonToVector(&m_posOffset, obj.at("pos_off"));
    m_endVel = obj.at("end_vel").get<double>();
    m_tangent = obj.at("tangent").get<bool>();
    m_state = obj.at("state").get<int>();
    m_suicideRecovery = obj.contains("suicide_recovery") && obj.at("suicide_recovery").get<bool>();
    // A NaN or infinity in one component carries into the squared length, so one test covers all
    // three.
    if (!std::isfinite(m_dist) || !std::isfinite(m_endVel) || !std::isfinite(m_posOffset.LengthSqr()))
        throw SavedGameCorruptException();
}

void AICmdFlyTo::SaveToJson(json& container, Space* space) {
    m_child.reset();
    json obj = json::object();
    SaveCommon(obj, space);
    obj["index_for_target"] = space ? space->GetIndexForBody(m_target) : 0u;
    obj["dist"] = m_dist;
    obj["target_frame"] = m_targetFrame.valid() ? int64_t(uint32_t(m_targetFrame)) : int64_t(-1);
    VectorToJson(obj["pos_off"], m_posOffset);
    obj["end_vel"] = m_endVel;
    obj["tangent"] = m_tangent;
    obj["state"] = m_state;
    obj["suicide_recovery"] = m_suicideRecovery;
    container["ai_command"] = std::move(obj);
}

void AICmdFlyTo::PostLoadFixup(Space* space) {
    AICommand::PostLoadFixup(space);
    m_target = ResolveIndex(space, m_targetIndex);
    if (m_targetFrame.valid() && !FrameOf(m_targetFrame))
        throw SavedGameCorruptException();
    // Left invalid for a fixed point, so the first step adopts the ship's frame and a tangent leg
    // is not ended as if it had crossed into a new one.
    m_refFrame = m_target ? m_target->GetFrame() : FrameId::Invalid;
}

void AICmdFlyTo::OnDeleted(const Body* body) {
    AICommand::OnDeleted(body);
    if (m_target == body)
        m_target = nullptr;
}

void AICmdFlyTo::GetStatusText(char* buffer) const {
    if (m_child)
        m_child->GetStatusText(buffer);
    else if (m_target)
        std::snprintf(buffer, kStatusTextSize, "Intercept: %s, dist %.1fkm, state %i",
                      m_target->GetLabel().c_str(), m_dist / 1000, m_state);
    else
        std::snprintf(buffer, kStatusTextSize, "FlyTo: %s, dist %.1fkm, endvel %.1fkm/s, state %i",
                      FrameOf(m_targetFrame) ? FrameOf(m_targetFrame)->GetLabel().c_str() : "",
                      m_posOffset.Length() / 1000, m_endVel / 1000, m_state);
}

// Steers by two directions at right angles to the velocity: with position along y and velocity
// along x, n1 is z, the flight plane's normal, and n2 is y, away from the body. Rolled to n2, the
// ship lifts its path with upward thrust. The sideways share is cut to 0.02, which times 50 gives
// full thrust.
void AICmdFlyTo::RecoverFromCrashCourse(Ship* ship, const vector3d& rel, double targetDistance,
                                        double bodyMass) {
    const vector3d pos = ship->GetPosition();
    const vector3d vel = ship->GetVelocity();
    const vector3d n1 = (-pos).Cross(vel).Normalized();
    const vector3d n2 = n1.Cross(vel).Normalized();
    const double s = std::clamp(targetDistance > 1 ? rel.Dot(n1) / targetDistance : 0.0, -0.02, 0.02);
    // Where gravity takes over 90 % of the upward thrust, the ship faces along its velocity and
    // speeds up while lifting; otherwise it faces back and brakes.
    const double sign =
        DynamicBody::G * bodyMass / pos.LengthSqr() > 0.9 * AI::UpThrustAccel(m_prop) ? 1.0 : -1.0;
    const double angle = m_prop->TurnToFaceDirection(vel * double(float(sign)), 0, m_step);
    m_prop->RollToUpDirection(n2, 0, m_step);
    // Thrust waits for the turn. The sign on the x part keeps the push towards the target when the
    // ship faces backwards.
    if (angle < 0.05)
        m_prop->SetLinThrusterState(vector3d(sign * s * 50, 1, -1));
    else
        m_prop->SetLinThrusterState(vector3d(0.0));
}

bool AICmdFlyTo::StepCommand() {
    // A position handed on for this step is not kept for the next.
    const bool targetPosSet = std::exchange(m_stepTargetPosSet, false);
    // A parent that handed on the position has readied its ship this step.
    if (!targetPosSet && !m_body->IsType(OBJECT_SHIP))
        return false;
    Ship* ship = static_cast<Ship*>(m_body);
    if (!targetPosSet && !AI::PrepareToFly(ship))
        return false;
    if (!m_target && !m_targetFrame.valid())
        return true;

    const FrameId shipFrame = ship->GetFrame();
    vector3d targetPos, targetVel;
    if (m_target) {
        const Frame* frame = FrameOf(m_target->GetFrame());
        const vector3d& pos = m_target->GetPosition();
        targetPos = targetPosSet ? m_stepTargetPos : AI::PositionInFrame(frame, shipFrame, pos);
        // Moves the goal m_dist towards the ship: a body 100 km off with m_dist 15 km gives 85 km.
        // A ship already closer gets a point behind it.
        targetPos -= (targetPos - ship->GetPosition()).Normalized() * m_dist;
        targetVel = AI::VelocityInFrame(frame, shipFrame, m_target->GetVelocity(), pos);
    } else {
        const Frame* frame = FrameOf(m_targetFrame);
        targetPos = AI::PositionInFrame(shipFrame, m_targetFrame, m_posOffset);
        targetVel = frame->GetVelocityRelTo(shipFrame);
        // A point fixed in a turning frame is also carried round by the spin, which the frame's
        // own velocity leaves out.
        if (m_targetFrame != shipFrame && frame->IsRotFrame())
            targetVel += frame->RotateTo(shipFrame, vector3d(0, frame->GetAngSpeed(), 0).Cross(m_posOffset));
    }
    AI::ClampToBodyApproach(ship, m_target ? m_target->GetFrame() : m_targetFrame, targetPos, targetVel);

    const vector3d rel = targetPos - ship->GetPosition();
    const double relSqr = rel.LengthSqr();
    const double targetDist = std::sqrt(relSqr);
    const double targetCentreDist = targetPos.Length();

    // The body of the ship's frame, which the reference frame becomes below.
    const Frame* ownFrame = FrameOf(shipFrame);
    Body* danger = ownFrame ? ownFrame->GetBody() : nullptr;
    const double dangerRadius = danger ? AI::AvoidanceRadius(danger, m_prop) : 0.0;
    if (danger) {
        const double mass = danger->IsType(OBJECT_TERRAINBODY) ? danger->GetMass() : 0.0;
        // The body sits at the frame's origin, so the negated position points to it. The last
        // answer is passed back in, so a recovery under way can be judged differently from a new
        // one.
        m_suicideRecovery = AI::IsOnCrashCourse(ship, -ship->GetPosition(), mass, dangerRadius,
                                                targetCentreDist, m_suicideRecovery);
        if (m_suicideRecovery) {
            RecoverFromCrashCourse(ship, rel, targetDist, mass);
            return false;
        }
    }

    // rel.Normalized() with the length already worked out.
    const vector3d dir = relSqr < 1e-18 ? vector3d(1, 0, 0) : rel / targetDist;
    // The child and m_refDir belong to the old frame. A tangent leg ends here so that its parent
    // can work out a new point; an invalid m_refFrame only means the first step.
    if (m_refFrame != shipFrame) {
        m_child.reset();
        if (m_tangent && m_refFrame.valid())
            return true;
        m_refDir = dir;
        m_refFrame = shipFrame;
        m_refDirSet = true;
    } else if (!m_refDirSet) {
        m_refDir = dir;
        m_refDirSet = true;
    }

    const Frame* targetFrame = FrameOf(m_targetFrame);
    // The body of the ship's frame is no obstacle when it is the target itself, or when a tangent
    // leg runs to a point around it.
    const bool skipCheck = (!m_target || danger == m_target) &&
                           (!targetFrame || (m_tangent && danger == targetFrame->GetBody()));
    if (!skipCheck) {
        // Without a body in the ship's frame nothing is in the way.
        const int hazard =
            danger ? AI::ClassifyPathHazard(ship, dir, targetDist, targetCentreDist, dangerRadius) : 0;
        if (hazard == 0) {
            m_child.reset();
        } else if (hazard == 1) {
            const vector3d pos = ship->GetPosition();
            if (m_prop->TurnToFaceDirection(pos, 0, m_step) < 0.05)
                m_prop->ThrustToMatchVelocity(pos.Normalized() * 1000, vector3d(1.0), m_step);
            else
                m_prop->ThrustToMatchVelocity(vector3d(0.0), vector3d(1.0), m_step);
            m_state = -1;
            return false;
        } else {
            if (!m_child) {
                auto* around = new AICmdFlyAround(ship);
                around->Configure(danger, dangerRadius * 1.05, 0, 1);
                m_child.reset(around);
            }
            // The cast holds because a fly-around is the only child made here. Its target is
            // renewed each step, as the goal can move within the ship's frame.
            auto* around = static_cast<AICmdFlyAround*>(m_child.get());
            around->SetTargetPosition(targetPos);
            around->SetMode(0);
            RunChild();
            m_state = -hazard;
            return false;
        }
    }
    // A tangent leg that met a hazard, or that Approach broke off with -5, ends so that its parent
    // can plan again.
    if (m_state >= -5 && m_state <= -1 && m_tangent)
        return true;
    // Beyond 1e7 m the flight plans to turn round and brake with the main engine; nearer, it keeps
    // the nose forward and uses reverse thrust.
    if (m_state < 0)
        m_state = targetDist > 1e7 ? 1 : 0;
    return Approach(ship, targetVel, dir, rel, targetDist, danger, dangerRadius);
}

bool AICmdFlyTo::Approach(Ship* ship, const vector3d& targetVel, const vector3d& dir, const vector3d& rel,
                          double targetDist, const Body* danger, double dangerRadius) {
    const double step = m_step;
    const vector3d pos = ship->GetPosition();
    const double forwardAccel = m_prop->GetForwardAcceleration();

    // Gravity along the path is taken off the braking power below: 20 m/s^2 with a pull of 9
    // leaves 11 when flying straight at the body and gives 29 when flying straight away.
    double decel = m_state == 0 ? AI::ReverseThrustAccel(m_prop) : forwardAccel;
    // Far from any body (a frame without one) there is no pull to allow for;
    // the danger is the body of the ship's frame.
    if (const double gravity = danger ? AI::BodyGravityAt(danger, pos) : 0.0; gravity != 0)
        decel -= gravity * -(pos.Normalized().Dot(dir));
    // Set when gravity beats the engines; T then falls back to one step instead of dividing by a
    // zero decel.
    bool cannotBrake = false;
    if (decel < 0) {
        decel = 0;
        cannotBrake = true;
    }

    vector3d relVel = targetVel - ship->GetVelocity();
    const Ship* targetShip =
        m_target && m_target->IsType(OBJECT_SHIP) ? static_cast<const Ship*>(m_target) : nullptr;
    if (targetShip) {
        const Frame* frame = FrameOf(targetShip->GetFrame());
        // The target ship's acceleration, in this ship's frame. Towards the ship it counts half
        // unless the target is braking; away from it, it adds to decel, which stays at a tenth of
        // forwardAccel or more.
        vector3d accel = frame->RotateTo(m_refFrame, targetShip->GetLastForce()) / targetShip->GetMass();
        if (accel.Dot(dir) < 0 && !targetShip->GetDecelerating())
            accel = accel * 0.5;
        relVel += accel * step;
        decel = std::max(0.1 * forwardAccel, accel.Dot(dir) + decel);
    }

    // relVel is the target's velocity seen from the ship, so approaching at 500 m/s gives a
    // closing speed of +500.
    const double closing = -dir.Dot(relVel);
    const double T = cannotBrake ? step : std::max(step, std::sqrt(2 * targetDist / decel));
    const vector3d p = relVel + dir * closing;
    const double pLength = p.Length();
    const vector3d pDir = pLength > 1e-30 ? p / pLength : vector3d(0, 0, 1);
    // Sideways motion is to be gone in half the braking time: 100 m/s with T = 40 s needs 5 m/s^2.
    double sideAccel = pLength / (0.5 * T);

    // Too fast to brake in time: with decel 10, T 60 s and a step of 1 s, the limit is 610 m/s
    // above the end velocity. The ship matches the target's velocity, and -5 makes the next step
    // start over.
    if (closing - m_endVel > (T + step) * decel || sideAccel > decel) {
        m_prop->TurnToFaceDirection(relVel, 0, m_step);
        m_prop->ThrustToMatchVelocity(targetVel, vector3d(1.0), m_step);
        m_state = -5;
        return false;
    }

    // Both directions share one thrust: 10 m/s^2 with 6 spent sideways leaves 8. The test above
    // keeps the root's argument from going negative.
    const double along = std::sqrt(decel * decel - sideAccel * sideAccel);
    double ideal = along < 1e-10 ? 0.0 : IdealClosingSpeed(targetDist, m_endVel, along, m_step);
    // The fuel check matters only while speeding up.
    if (ideal > closing) {
        // Speeding up stops at 90 % of the usable delta-v: with 10 km/s left, the ship coasts once
        // it closes faster than 9 km/s.
        double usable = m_prop->GetUsableDeltaV();
        if (targetShip)
            usable -= AI::VelocityInFrame(FrameOf(ship->GetFrame()), AI::RootFrame(ship->GetFrame()),
                                          ship->GetVelocity(), pos)
                          .Length();
        if (closing > 0.9 * usable)
            ideal = closing;
    }

    const double sideChange = std::min(2 * sideAccel * step, pLength);
    const double delta = ideal - closing;
    const double limit = forwardAccel * step;
    // Keeps the change within one step of main engine thrust: 20 m/s^2 over 0.1 s allows 2 m/s
    // either way.
    const double limited = delta < 0 ? std::max(-limit, delta) : std::min(limit, delta);
    const vector3d change = pDir * sideChange + dir * limited;
    const bool decelerating = delta <= 0;
    ship->SetDecelerating(decelerating);
    if (decelerating)
        m_prop->ThrustForVelocityChange(change * ship->GetOrient(), vector3d(1.0), m_step);
    else
        m_prop->ThrustAlongVelocityChange(change * ship->GetOrient(), m_step);

    vector3d heading = dir;
    // State 0 keeps the nose on the target. Reverse thrust pushes away from the nose, so while
    // braking the sideways tilt changes sign. Needing over 1.2 steps' worth of braking moves it to
    // state 1.
    if (m_state == 0 && !(delta < -1.2 * along * step)) {
        if (decelerating)
            sideAccel = -sideAccel;
    } else {
        if (m_state == 0)
            m_state = 1;
        // Turns round early, once the speed still to gain is under 60 steps of braking: at 10
        // m/s^2 and 0.1 s, below 60 m/s. A delta of exactly 0 is coasting and keeps the nose
        // forward.
        if (delta != 0 && along * step * 60 > delta)
            heading = -dir;
    }
    if (along > 0.001 || std::fabs(sideAccel) > 0.001)
        heading = heading * along + pDir * sideAccel;

    // The thrust above still runs, so the ship corrects its position while it turns. Above a
    // StepRate of 100 the facing turn is skipped.
    if (m_state >= 3) {
        if (StepRate() <= 100 && m_isFlyTo) {
            const vector3d face =
                m_target ? m_target->GetPositionRelTo(ship).Normalized() : -pos.Normalized();
            if (std::fabs(m_prop->TurnToFaceDirection(face, 0, m_step)) > kFacingTolerance)
                return false;
        }
        m_prop->TurnToMatchAngularVelocity(vector3d(0.0), vector3d(1.0), false, m_step);
        return true;
    }
    m_prop->TurnToFaceDirection(heading, 0, m_step);
    // True within sqrt(2) avoidance radii: for 7000 km, below about 9900 km from the centre.
    if (danger && danger->IsType(OBJECT_PLANET) && 2 * dangerRadius * dangerRadius > pos.LengthSqr())
        m_prop->RollToUpDirection(pos, 0, m_step);

    // A fly-through ends once the direction to the point has swung about 26 degrees (cosine 0.9)
    // from m_refDir, as it does when the ship passes it.
    if (m_endVel > 0)
        return dir.Dot(m_refDir) < 0.9;
    // Arrived when the weakest thrust could cover the rest in one step: 10 m/s^2 for 0.1 s is 0.05
    // m. The facing turn follows from the next step.
    if (0.5 * AI::WeakestThrustAccel(m_prop) * step * step > targetDist)
        m_state = 3;
    return false;
}
