// The manual input of the player's controller: thrust and turn axes, mouse
// steering and the guns.

#include <algorithm>
#include <cmath>

#include "app/InputManager.h"
#include "ship/Axes.h"
#include "ship/GunManager.h"
#include "ship/Player.h"
#include "ship/PlayerGame.h"
#include "ship/PlayerShipController.h"
#include "world/Frame.h"

using FlightControlState = ShipControllerFlightControlState;

namespace {

bool Held(const InputBindings::Action* action) {
    return action && action->active;
}

bool MouseDown(int button) {
    return Cv::input && (Cv::input->mouseButton[button] & (Input::Manager::Pressed | Input::Manager::Held));
}

// The frame whose axes do not turn with a planet: the ship's, or its parent
// when the ship's frame rotates.
FrameId NonRotatingFrame(const Body* body) {
    const Frame* frame = Frame::GetFrame(body->GetFrame());
    return frame && frame->IsRotFrame() ? frame->GetParent() : body->GetFrame();
}

} // namespace

// Returns the part of a mouse step to apply now; MouseSteering carries the rest over. Once current
// is beyond about 0.84 either way (its square above 0.7), a step of the same sign gives 0: at a
// current of 0.9, a step of 0.1 gives 0, while -0.5 gives -0.2.
double PlayerShipController::LimitMouseStep(double current, double step) {
    if (current * current > 0.7 && current * step > 0)
        return 0.0;
    return std::clamp(step, -0.2, 0.2);
}

// Gives a turn rate in ship axes that brings the nose, the negative z axis, onto direction, a unit
// vector in the axes of the ship's frame. The rate is the lesser of half the angle per step, which
// avoids overshoot close in, and 95% of the rate that can still be braked within the angle. For an
// angle of 0.5, an acceleration of 1 and a step of 0.01 these are 25 and 0.95, so 0.95 is used.
vector3d PlayerShipController::TurnRateTowards(float timeStep, const vector3d& direction,
                                               const vector3d& limits) const {
    const matrix3x3d& o = m_ship->GetOrient();
    const vector3d f = -Axes::Column(o, 2);
    const double theta = std::fabs(std::acos(f.Dot(direction)));
    // The negated test also catches a NaN from acos, which arises when rounding takes the dot
    // product past 1.
    if (!(theta > 1e-5))
        return vector3d(0.0);
    const double a = double(m_ship->GetShipType()->angularThrust) / m_ship->GetAngularInertia() *
                     std::min({limits.x, limits.y, limits.z});
    const double rate = std::min(theta / timeStep * 0.5, 0.95 * std::sqrt(2.0 * a * theta));
    return (f.Cross(direction) * o).Normalized() * rate;
}

// m_mouseDir is kept in the axes of NonRotatingFrame. With the vector on the left the frame's
// orientation is applied in reverse, which brings the aim into the ship's own frame.
vector3d PlayerShipController::GetMouseDirectionInFrame() const {
    const Frame* frame = Frame::GetFrame(m_ship->GetFrame());
    return frame ? m_mouseDir * frame->GetOrient() : m_mouseDir;
}

vector3d PlayerShipController::GetMouseDirection() const {
    vector3d d = GetMouseDirectionInFrame() * PlayerGame::Get().CameraOrient();
    if (m_rearView)
        d = -d;
    return d * (1.5 * m_ship->GetClipRadius());
}

void PlayerShipController::MouseSteering(int dx, int dy) {
    const matrix3x3d o = m_ship->GetOrientRelTo(NonRotatingFrame(m_ship));
    const bool followOri = m_followTarget && m_followMode == FollowMode::FOLLOW_ORI;
    if (!m_mouseActive && !m_mouseFacingDisabled) {
        m_mouseDir = -Axes::Column(o, 2);
        m_mouseResidualYaw = m_mouseResidualPitch = 0;
        m_mouseActive = true;
        if (Cv::input)
            Cv::input->SetCapturingMouse(true);
    } else if (followOri) {
        // Turns the aim by as much as the target has turned since the last call, so that it keeps
        // its place relative to the target.
        m_mouseDir = (m_followTarget->GetOrient() * m_followOrient.Transpose()) * m_mouseDir;
    }
    if (followOri)
        m_followOrient = m_followTarget->GetOrient();

    const vector3d l = m_mouseDir * o;
    const double m = std::max(std::abs(dx), std::abs(dy));
    // The gain grows with the larger of the two movements up to a cap. At a vertical field of view
    // of 90 the cap is 1, reached at a movement of 4, and a movement of 2 gives 0.5.
    const double e = std::min(0.25 * m, 90.0 / double(m_fovVertical));
    const double g = double(m_fovVertical) * 2e-5;
    const double aim = double(m_aimSensitivity);

    double w = dx * e * g * aim + m_mouseResidualYaw;
    const double yaw = LimitMouseStep(l.x, w);
    // What the limit withheld waits for the next call: with no further movement, 0.5 is applied as
    // 0.2, 0.2 and 0.1 while l.x allows it.
    m_mouseResidualYaw = w - yaw;
    const bool inverted = Cv::input && Cv::input->mouseYInverted;
    const double sign = m_rearView != inverted ? -1.0 : 1.0;
    w = dy * e * g * sign * aim + m_mouseResidualPitch;
    const double pitch = LimitMouseStep(l.y, w);
    m_mouseResidualPitch = w - pitch;

    if (std::fabs(yaw) > 1e-6 || std::fabs(pitch) > 1e-6) {
        const double cp = std::cos(pitch), sp = std::sin(pitch);
        const double cy = std::cos(yaw), sy = std::sin(yaw);
        const matrix3x3d rx{{1, 0, 0, 0, cp, sp, 0, -sp, cp}};
        const matrix3x3d ry{{cy, 0, -sy, 0, 1, 0, sy, 0, cy}};
        m_mouseDir = (o * ((ry * rx) * l)).Normalized();
    }
}

void PlayerShipController::ApplyManualInput(const StepContext& step, int dx, int dy, StepRequest& request) {
    const PlayerGame::View view = PlayerGame::Get().CurrentView();
    const float inverseRate = step.InverseRate();
    // Returning here leaves the request, the guns and the mouse capture as they were.
    if (inverseRate == 0.0f || m_ship->IsDead() || m_ship->GetFlightState() != ShipFlightState::FLYING ||
        !m_input.active || (view != PlayerGame::View::World && view != PlayerGame::View::System))
        return;

    const double p = ThrustPower();
    request.damped = true;
    request.angularLimits = vector3d(p);
    if (const float forward = InputBindings::AxisValue(m_input.thrustForward); forward != 0.0f)
        request.velocity.z = -p * forward;
    if (const float up = InputBindings::AxisValue(m_input.thrustUp); up != 0.0f)
        request.velocity.y = p * up;
    if (const float left = InputBindings::AxisValue(m_input.thrustLeft); left != 0.0f)
        request.velocity.x = -p * left;
    if (view == PlayerGame::View::System)
        return;

    GunManager* guns = m_ship->GetComponent<GunManager>();
    // Firing is cleared on each pass and set again below while the trigger is held, so this must
    // come before SetGroupFiring.
    if (guns)
        guns->SetAllGroupsFiring(false);

    if (MouseDown(SDL_BUTTON_RIGHT)) {
        MouseSteering(dx, dy);
    } else {
        if (m_mouseActive && Cv::input)
            Cv::input->SetCapturingMouse(false);
        m_mouseActive = false;
    }

    if (guns && (Held(m_input.primaryFire) || (MouseDown(SDL_BUTTON_LEFT) && MouseDown(SDL_BUTTON_RIGHT)))) {
        guns->SetGroupFiring(PlayerGame::Get().IsRearViewActive() ? 1 : 0, true);
    }

    const vector3d axes(InputBindings::AxisValue(m_input.pitch), InputBindings::AxisValue(m_input.yaw),
                        InputBindings::AxisValue(m_input.roll));
    vector3d a = axes * p;
    if (inverseRate != 1.0f)
        a = a * double(inverseRate);
    const bool mouseSteers = m_mouseActive && !m_mouseFacingDisabled;
    // Added after the scaling by inverseRate, so the mouse part of the turn is not scaled.
    if (mouseSteers)
        a += TurnRateTowards(step.length, GetMouseDirectionInFrame(), request.angularLimits);

    if (Held(m_input.killRot) && m_flightControlState != FlightControlState::CONTROL_FIXSPEED)
        SetFlightControlState(FlightControlState::CONTROL_FIXHEADING_KILLROT);

    request.angularVelocity = a;

    if (axes.x != 0 || axes.y != 0 || axes.z != 0) {
        // A turning axis is limited to its own size, at most 1, and an axis at rest keeps the full
        // p: 0.3 gives 0.3, 2.5 gives 1 and 0 gives p. While the mouse steers, x and y keep p so
        // that it can use all the thrust allowed.
        auto limit = [p](double v) { return std::fabs(v) > 1e-5 ? std::clamp(std::fabs(v), 0.0, 1.0) : p; };
        request.angularLimits.z = limit(a.z);
        if (!mouseSteers) {
            request.angularLimits.x = limit(a.x);
            request.angularLimits.y = limit(a.y);
        }
    }
}
