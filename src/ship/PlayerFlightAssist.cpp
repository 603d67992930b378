// The player's flight assistance: cruise control, the speed limiter, the
// heading holds and following a target's motion.

#include <algorithm>
#include <cmath>

#include "ship/Axes.h"
#include "ship/PlayerShipController.h"
#include "ship/Propulsion.h"
#include "ship/Ship.h"

using FlightControlState = ShipControllerFlightControlState;

namespace {

// Bound in either direction on the speed AdjustCruiseSpeed leaves behind.
constexpr double MaxCruiseSpeed = 3e8;
// Target speed for input off the cruise axis when the limiter is off; thrustLimits, not this
// value, carries how hard the input pushes.
constexpr double FreeStrafeSpeed = 1000.0;

double Sign(double v) {
    return v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0;
}

} // namespace

// A change that reaches or crosses zero stops there and sets the latch: from 5 with delta -8 the
// result is 0, not -3. Starting at exactly 0 sets no latch, so the speed can grow either way from
// rest. ApplyCruiseControl releases the latch.
void PlayerShipController::AdjustCruiseSpeed(double delta) {
    const double old = m_cruiseSpeed;
    ChangeCruiseSpeed(delta);
    if ((old < 0 && m_cruiseSpeed >= 0) || (old > 0 && m_cruiseSpeed <= 0)) {
        m_cruiseSpeedLatched = true;
        m_cruiseSpeed = 0;
    }
    m_cruiseSpeed = std::clamp(m_cruiseSpeed, -MaxCruiseSpeed, MaxCruiseSpeed);
}

// Measures only the part of the velocity, relative to the followed motion, that lies along the
// cruise axis; sideways drift does not count. The nose is the negative z column. Going through
// AdjustCruiseSpeed applies its bounds and zero latch here too.
void PlayerShipController::MatchCruiseSpeedToVelocity() {
    if (!m_ship)
        return;
    const matrix3x3d& o = m_ship->GetOrient();
    const vector3d r = m_ship->GetVelocity() - GetFollowVelocity();
    const double b = m_cruiseDirection == CruiseDirection::CRUISE_UP ? r.Dot(Axes::Column(o, 1))
                                                                     : r.Dot(-Axes::Column(o, 2));
    AdjustCruiseSpeed(b - m_cruiseSpeed);
}

// With FOLLOW_ORI this is the velocity of a point fixed to the turning target at the ship's place.
// A target spinning at 0.01 rad/s with the ship 500 m off its axis adds 5 m/s. Without a target
// the result is zero, so callers can subtract it unconditionally.
vector3d PlayerShipController::GetFollowVelocity() const {
    if (!m_followTarget || !m_ship)
        return vector3d(0.0);
    const FrameId frame = m_ship->GetFrame();
    vector3d u = m_followTarget->GetVelocityRelTo(frame);
    if (m_followMode == FollowMode::FOLLOW_ORI)
        u += m_followTarget->GetAngVelocity().Cross(m_ship->GetPosition() -
                                                    m_followTarget->GetPositionRelTo(frame));
    return u;
}

bool PlayerShipController::IsShipDrifting() const {
    const matrix3x3d& o = m_ship->GetOrient();
    const vector3d axis =
        m_cruiseDirection == CruiseDirection::CRUISE_UP ? Axes::Column(o, 1) : -Axes::Column(o, 2);
    // The bounds are squares: an error between 10 and 1000 m/s counts as drifting. Beyond 1000 m/s
    // the answer is false again, which lets ApplyCruiseControl measure the cruise speed anew.
    const double d2 = (m_ship->GetVelocity() - GetFollowVelocity() - axis * m_cruiseSpeed).LengthSqr();
    return d2 > 100.0 && d2 < 1e6;
}

// Needs the thruster levels ApplyManualInput left in request.velocity. It predicts the velocity
// after this step from those levels and the external force, and steps in only if that would pass
// the limit.
void PlayerShipController::ApplySpeedLimiter(float timeStep, StepRequest& request) const {
    if (!m_speedLimiterActive)
        return;
    const vector3d& lv = request.velocity;
    const vector3d t = m_ship->GetPropulsion()->GetThrust(lv);
    const vector3d f =
        m_ship->GetOrient() * vector3d(t.x * lv.x, t.y * lv.y, t.z * lv.z) + m_ship->GetExternalForce();
    const vector3d predicted = m_ship->GetVelocity() + f * (double(timeStep) / m_ship->GetMass());
    const double speed = predicted.Length();
    // A predicted rest has no direction to hold the ship in.
    if (speed > m_speedLimit && speed > 0) {
        request.matchVelocity = true;
        // From here velocity is a target in frame axes, no longer levels. A predicted 120 m/s
        // under a limit of 100 keeps its direction at 100; a negative limit acts as 0.
        request.velocity = predicted / speed * std::max(m_speedLimit, 0.0);
    }
}

// Replaces the linear part of the manual request by a target velocity: the followed motion, the
// cruise speed along its axis and any input across it. Turn input survives if it came damped. The
// thrust limits are settled last, since they depend on the finished target.
void PlayerShipController::ApplyCruiseControl(float timeStep, StepRequest& request) {
    const double dt = timeStep;
    const Ship* ship = m_ship;
    const Propulsion* propulsion = ship->GetPropulsion();
    const matrix3x3d& o = ship->GetOrient();
    const double mass = ship->GetMass();
    const vector3d forwardAxis = -Axes::Column(o, 2), upAxis = Axes::Column(o, 1),
                   leftAxis = -Axes::Column(o, 0);
    const bool cruiseUp = m_cruiseDirection == CruiseDirection::CRUISE_UP;

    request.velocity = vector3d(0.0);
    request.matchVelocity = true;
    if (!request.damped) {
        request.angularVelocity = vector3d(0.0);
        request.damped = true;
    }

    vector3d delta(0.0);
    const bool followOri = m_followTarget && m_followMode == FollowMode::FOLLOW_ORI;
    if (m_followTarget) {
        const vector3d t = m_followTarget->GetVelocityRelTo(ship->GetFrame());
        delta = t - m_followVelocity;
        m_followVelocity = t;
        const vector3d w = m_followTarget->GetAngVelocity();
        if (followOri && w.LengthSqr() > 1e-5) {
            const vector3d r = m_followTarget->GetPositionRelTo(ship);
            const vector3d n = w / w.Length();
            // Centripetal acceleration for circling with the target: r points from the ship to it,
            // and its part along the spin axis is removed. At 0.01 rad/s and 500 m this is 0.05
            // m/s². The threshold above also keeps the division by w's length away from zero.
            delta += (r - n * n.Dot(r)) * w.LengthSqr();
        }
    }
    // A vector on the left of the orientation goes from frame to body axes, so G's components line
    // up with thrustLimits.
    const vector3d G = (ship->GetExternalForce() - delta * mass) * o;
    const double p = ThrustPower();
    request.velocity = GetFollowVelocity() + delta * dt;
    if (followOri)
        request.angularVelocity += m_followTarget->GetAngVelocity() * o;

    const double fwd = InputBindings::AxisValue(m_input.thrustForward),
                 up = InputBindings::AxisValue(m_input.thrustUp),
                 left = InputBindings::AxisValue(m_input.thrustLeft);
    if (fwd == 0 && up == 0 && left == 0) {
        request.thrustLimits = vector3d(p);
    } else {
        const double limit = m_speedLimiterActive ? m_speedLimit : FreeStrafeSpeed;
        vector3d change(0.0);
        if (!m_cruiseSpeedLatched && fwd != 0) {
            const double f = fwd * p;
            request.thrustLimits.z = std::fabs(f);
            if (!cruiseUp) {
                // Starts from the real speed so that held thrust cannot run the setting far ahead
                // of the ship. The match may itself set the latch, hence the second test below.
                if (!IsShipDrifting() && std::fabs(m_cruiseSpeed) > 1)
                    MatchCruiseSpeedToVelocity();
                if (!m_cruiseSpeedLatched) {
                    const double thrust = propulsion->GetThrust(f >= 0 ? THRUSTER_FORWARD : THRUSTER_REVERSE);
                    // Thrust on the cruise axis moves the set speed by the acceleration it could
                    // give: 20 m/s² at a quarter power over 0.1 s adds 0.5 m/s. G.z is subtracted
                    // because forward is negative z; the upward case adds G.y.
                    AdjustCruiseSpeed((thrust / mass * f - G.z / mass) * dt);
                }
            } else {
                change += forwardAxis * (Sign(f) * limit);
            }
        }
        if (!m_cruiseSpeedLatched && up != 0) {
            const double u = up * p;
            request.thrustLimits.y = std::fabs(u);
            if (cruiseUp) {
                if (!IsShipDrifting() && std::fabs(m_cruiseSpeed) > 1)
                    MatchCruiseSpeedToVelocity();
                if (!m_cruiseSpeedLatched) {
                    const double thrust = propulsion->GetThrust(u < 0 ? THRUSTER_DOWN : THRUSTER_UP);
                    AdjustCruiseSpeed((G.y / mass + thrust / mass * u) * dt);
                }
            } else {
                change += upAxis * (Sign(u) * limit);
            }
        }
        // No cruise direction runs sideways, so the latch does not block this axis.
        if (left != 0) {
            const double l = left * p;
            change += leftAxis * (Sign(l) * limit);
            request.thrustLimits.x = std::fabs(l);
        }
        request.velocity += change;
    }

    const double speedKey = InputBindings::AxisValue(m_input.speedControl);
    // One call moves the speed by 5 % but at least 1 m/s: 10 at 200 m/s, 1 at 5 m/s.
    if (!m_cruiseSpeedLatched && speedKey != 0)
        AdjustCruiseSpeed(std::max(1.0, std::fabs(m_cruiseSpeed) * 0.05) * speedKey);
    if (m_speedLimiterActive && std::fabs(m_cruiseSpeed) > m_speedLimit)
        m_cruiseSpeed = Sign(m_cruiseSpeed) * m_speedLimit;
    request.velocity += cruiseUp ? upAxis * m_cruiseSpeed : forwardAxis * m_cruiseSpeed;

    // Both the speed key and the thrust along the cruise axis must be let go first, so a key held
    // through zero stops the ship instead of reversing it.
    if (m_cruiseSpeedLatched && speedKey == 0 && (cruiseUp ? up : fwd) == 0)
        m_cruiseSpeedLatched = false;

    // Let the thrusters also cancel an opposing external force.
    const vector3d e = (request.velocity - ship->GetVelocity()) * o - G * (dt / mass);
    const vector3d t = propulsion->GetThrust(e);
    for (int k = 0; k < 3; k++) {
        if (t[k] == 0)
            continue; // no thrust on that side to correct with
        // Only a force against the wanted change raises the limit, by its share of the thrust: a
        // limit of 0.25 with 3000 N opposing 10000 N becomes 0.55. A helping force leaves it as it
        // was.
        request.thrustLimits[k] =
            std::clamp(request.thrustLimits[k] - std::min(0.0, Sign(e[k]) * G[k] / t[k]), 0.0, 1.0);
    }
}

// Adds its turn to the manual one, so it has to run after ApplyManualInput.
void PlayerShipController::ApplyHeadingHold(float timeStep, StepRequest& request) {
    const vector3d v = Axes::UnitOrZero(m_ship->GetVelocity());
    const vector3d x = Axes::UnitOrZero(m_ship->GetPosition());
    vector3d h;
    switch (m_flightControlState) {
    case FlightControlState::CONTROL_FIXHEADING_FORWARD:
        h = v;
        break;
    case FlightControlState::CONTROL_FIXHEADING_BACKWARD:
        h = -v;
        break;
    case FlightControlState::CONTROL_FIXHEADING_NORMAL:
        // Normalised again because the cross product of two unit vectors is shorter than 1 unless
        // they are perpendicular; motion straight along the radius gives zero.
        h = Axes::UnitOrZero(v.Cross(x));
        break;
    case FlightControlState::CONTROL_FIXHEADING_ANTINORMAL:
        h = Axes::UnitOrZero((-v).Cross(x));
        break;
    case FlightControlState::CONTROL_FIXHEADING_RADIALLY_INWARD:
        h = -x;
        break;
    case FlightControlState::CONTROL_FIXHEADING_RADIALLY_OUTWARD:
        h = x;
        break;
    case FlightControlState::CONTROL_FIXHEADING_KILLROT:
        // The nose is its own goal, so no new heading is sought while the spin dies down; below
        // 1e-4 rad/s control returns to manual.
        h = -Axes::Column(m_ship->GetOrient(), 2);
        if (m_ship->GetAngVelocity().Length() < 1e-4)
            SetFlightControlState(FlightControlState::CONTROL_MANUAL);
        break;
    default:
        return;
    }
    // Without a direction (a ship at rest, at the frame's centre) no turn is asked.
    if (h.LengthSqr() > 0)
        request.angularVelocity += TurnRateTowards(timeStep, h, request.angularLimits);
}
