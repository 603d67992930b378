/*
 * Turns keys, axes and mouse motion into one StepRequest per physics step and hands it to the
 * ship's propulsion. StaticUpdate returns early for an AI command, a ship that is not flying or
 * the end of an autopilot run; otherwise the flight state picks the functions that shape the
 * request, manual input first because the later ones build on it. Between steps, callbacks
 * connected in the constructor change the modes and settings the next step reads. The binding
 * names registered at start-up are the same strings the input frame looks up.
 */
#include "ship/PlayerShipController.h"

#include <SDL.h>

#include "app/CvGlobals.h"
#include "app/GameConfig.h"
#include "app/InputManager.h"
#include "ship/Axes.h"
#include "ship/GunManager.h"
#include "ship/Player.h"
#include "ship/PlayerGame.h"
#include "ship/Propulsion.h"
#include "world/Frame.h"

using FlightControlState = ShipControllerFlightControlState;
using InputBindings::Action;
using InputBindings::Axis;
using InputBindings::KeyBinding;
using InputBindings::KeyChord;

namespace {

// Bindings stay null when there is no input manager; that reads as not pressed.
bool IsActive(const Action* action) {
    return action && action->active;
}

} // namespace

void PlayerShipController::RegisterInputBindings(Input::Manager* input) {
    Input::BindingPage& page = input->bindingPages["ShipControls"];
    Input::BindingGroup& weapons = page["Weapons"];
    input->AddActionBinding("BindTargetObject", weapons, Action(KeyChord::Key(SDLK_y)));
    input->AddActionBinding("BindCycleHostiles", weapons, Action(KeyChord::Key(SDLK_t)));
    input->AddActionBinding("BindPrimaryFire", weapons, Action(KeyChord::Key(SDLK_SPACE)));
    input->AddActionBinding("BindSecondaryFire", weapons, Action(KeyChord::Key(SDLK_m)));
    input->AddActionBinding("BindSwitchWeapons", weapons, Action(KeyChord::Key(SDLK_b)));
    Input::BindingGroup& orient = page["ShipOrient"];
    input->AddAxisBinding("BindAxisPitch", orient, InputBindings::Axis::Keys(SDLK_k, SDLK_i));
    input->AddAxisBinding("BindAxisYaw", orient, InputBindings::Axis::Keys(SDLK_j, SDLK_l));
    input->AddAxisBinding("BindAxisRoll", orient, InputBindings::Axis::Keys(SDLK_q, SDLK_e));
    // Two separate one-key chords, unlike the speed limiter's single chord of two keys.
    input->AddActionBinding("BindKillRot", orient, Action(KeyChord::Key(SDLK_p), KeyChord::Key(SDLK_x)));
    input->AddActionBinding("BindToggleRotationDamping", orient, Action(KeyChord::Key(SDLK_c)));
    Input::BindingGroup& manual = page["ManualControl"];
    input->AddAxisBinding("BindAxisThrustForward", manual, InputBindings::Axis::Keys(SDLK_w, SDLK_s));
    input->AddAxisBinding("BindAxisThrustUp", manual, InputBindings::Axis::Keys(SDLK_r, SDLK_f));
    input->AddAxisBinding("BindAxisThrustLeft", manual, InputBindings::Axis::Keys(SDLK_a, SDLK_d));
    input->AddActionBinding("BindThrustLowPower", manual, Action(KeyChord::Key(SDLK_LSHIFT)));
    Input::BindingGroup& speed = page["SpeedControl"];
    input->AddAxisBinding("BindSpeedControl", speed, InputBindings::Axis::Keys(SDLK_RETURN, SDLK_RSHIFT));
    input->AddActionBinding("BindToggleCruise", speed, Action(KeyChord::Key(SDLK_v)));
    input->AddActionBinding("BindToggleSpeedLimiter", speed,
                            Action(KeyChord(KeyBinding::Key(SDLK_l), KeyBinding::Key(SDLK_RALT))));
    Input::BindingGroup& landing = page["LandingControl"];
    input->AddActionBinding("BindToggleLandingGear", landing, Action(KeyChord::Key(SDLK_n)));
    // Registered with no default keys; StaticUpdate reads it as a lever, positive for gear down.
    input->AddAxisBinding("BindControlLandingGear", landing, Axis());
}

void PlayerShipController::InputBinding::RegisterBindings() {
    targetObject = AddAction("BindTargetObject");
    cycleHostiles = AddAction("BindCycleHostiles");
    primaryFire = AddAction("BindPrimaryFire");
    secondaryFire = AddAction("BindSecondaryFire");
    switchWeapons = AddAction("BindSwitchWeapons");
    pitch = AddAxis("BindAxisPitch");
    yaw = AddAxis("BindAxisYaw");
    roll = AddAxis("BindAxisRoll");
    killRot = AddAction("BindKillRot");
    toggleRotationDamping = AddAction("BindToggleRotationDamping");
    thrustForward = AddAxis("BindAxisThrustForward");
    thrustUp = AddAxis("BindAxisThrustUp");
    thrustLeft = AddAxis("BindAxisThrustLeft");
    thrustLowPower = AddAction("BindThrustLowPower");
    speedControl = AddAxis("BindSpeedControl");
    toggleCruise = AddAction("BindToggleCruise");
    toggleSpeedLimiter = AddAction("BindToggleSpeedLimiter");
    toggleLandingGear = AddAction("BindToggleLandingGear");
    controlLandingGear = AddAxis("BindControlLandingGear");
}

// Without a config the member defaults stand, such as 0.25 for the low-thrust power. Without an
// input manager the binding pointers stay null and nothing is connected.
PlayerShipController::PlayerShipController() : m_input(Cv::input) {
    if (Cv::config) {
        m_fovVertical = Cv::config->Float("FOVVertical", 0.0f);
        m_lowThrustPower = Cv::config->Float("DefaultLowThrustPower", 0.0f);
        m_aimSensitivity = Cv::config->Float("AimSensitivity", 1.0f);
    }
    if (!Cv::input)
        return;
    // Has to come before the connections below, which dereference the pointers it fills.
    m_input.RegisterBindings();
    Cv::input->AddInputFrame(&m_input);
    // The array in the class has exactly eight places, so another callback needs a larger one.
    // Each lambda holds a bare this, which is why the destructor disconnects them.
    m_connections = {
        m_input.toggleRotationDamping->onPressed.connect([this] { ToggleRotationDamping(); }),
        m_input.secondaryFire->onPressed.connect([this] { FireMissileAtTarget(); }),
        m_input.switchWeapons->onPressed.connect([this] { SwitchWeapons(); }),
        m_input.toggleCruise->onPressed.connect([this] { ToggleCruise(); }),
        m_input.toggleSpeedLimiter->onPressed.connect([this] { ToggleSpeedLimiter(); }),
        m_input.targetObject->onPressed.connect([this] { TargetObjectAhead(); }),
        m_input.cycleHostiles->onPressed.connect([this] { CycleHostileTarget(); }),
        m_input.toggleLandingGear->onPressed.connect([this] { ToggleLandingGear(); }),
    };
}

// The actions belong to the input manager and can outlive this object, so a connection left in
// place would call into freed memory. Disconnecting an empty connection does nothing, which covers
// a controller built without input.
PlayerShipController::~PlayerShipController() {
    if (m_input.manager)
        m_input.manager->RemoveInputFrame(&m_input);
    for (sigc::connection& c : m_connections)
        c.disconnect();
    ForgetLastTargetAhead(nullptr);
}

// An unchecked downcast: it holds only while the controller sits on a Player.
Player* PlayerShipController::GetPlayer() const {
    return static_cast<Player*>(m_ship);
}

float PlayerShipController::ThrustPower() const {
    return IsActive(m_input.thrustLowPower) ? m_lowThrustPower : 1.0f;
}

// Emits only on a real change, so a listener may set the same value again without starting a loop.
void PlayerShipController::SetRotationDamping(bool enabled) {
    if (enabled == m_rotationDamping)
        return;
    m_rotationDamping = enabled;
    onRotationDampingChanged.emit();
}

void PlayerShipController::ToggleRotationDamping() {
    m_rotationDamping = !m_rotationDamping;
    onRotationDampingChanged.emit();
}

// A speed measured along the old axis means nothing on the new one. Cruising at 100 m/s forward
// with no upward motion, a switch to CRUISE_UP gives 0, with the latch set.
void PlayerShipController::SetCruiseDirection(CruiseDirection direction) {
    m_cruiseDirection = direction;
    if (m_flightControlState == FlightControlState::CONTROL_FIXSPEED)
        MatchCruiseSpeedToVelocity();
}

void PlayerShipController::ToggleCruise() {
    if (!m_ship || m_ship->GetFlightState() != ShipFlightState::FLYING)
        return;
    // From a heading hold the key goes to cruise control, not to manual.
    SetFlightControlState(m_flightControlState == FlightControlState::CONTROL_FIXSPEED
                              ? FlightControlState::CONTROL_MANUAL
                              : FlightControlState::CONTROL_FIXSPEED);
}

void PlayerShipController::ToggleLandingGear() {
    if (!m_ship)
        return;
    // Lowers the gear only from fully up; gear part of the way, say at 0.5, is sent up.
    m_ship->SetWheelState(m_ship->GetWheelState() == 0.0f);
}

void PlayerShipController::SwitchWeapons() {
    if (GunManager* guns = m_ship ? m_ship->GetComponent<GunManager>() : nullptr)
        guns->CycleFrontGroup();
}

void PlayerShipController::DropFollowTarget() {
    m_followTarget = nullptr;
    // Cleared with the target so that ApplyCruiseControl does not compare a later target with the
    // old one's velocity.
    m_followVelocity = vector3d(0.0);
    onChangeTarget.emit();
}

// A real change cancels the ship's AI command. Entering cruise takes over the current speed, so
// the ship does not jump to an old setting. Autopilot drops the follow target in either mode,
// manual only a FOLLOW_POS one. The signal comes last, when listeners can read the settled state.
void PlayerShipController::SetFlightControlState(FlightControlState state) {
    if (state == m_flightControlState)
        return;
    m_flightControlState = state;
    if (m_ship)
        m_ship->AIClearInstructions();
    if (state == FlightControlState::CONTROL_FIXSPEED)
        MatchCruiseSpeedToVelocity();
    else if (state == FlightControlState::CONTROL_AUTOPILOT ||
             (state == FlightControlState::CONTROL_MANUAL && m_followMode == FollowMode::FOLLOW_POS))
        DropFollowTarget();
    onChangeFlightControlState.emit();
}

void PlayerShipController::StaticUpdate(const StepContext& step) {
    const float timeStep = step.length;
    Ship* ship = m_ship;
    if (ship->AIIsActive()) {
        ship->AITimeStep(step);
        // The limiter stays off after the AI command ends, until it is switched on again.
        m_speedLimiterActive = false;
        return;
    }
    StepRequest request;
    int dx = 0, dy = 0;
    // SDL reports the motion since the previous call. Reading it ahead of the test for flying
    // keeps motion made while docked from piling up into the first step of flight.
    SDL_GetRelativeMouseState(&dx, &dy);

    if (const float v = InputBindings::AxisValue(m_input.controlLandingGear); v != 0.0f) {
        // A held lever repeats the order while the gear moves and stops once it reaches the wanted
        // end.
        if (ship->GetWheelState() != (v > 0 ? 1.0f : 0.0f))
            ship->SetWheelState(v > 0);
    }
    if (ship->GetFlightState() != ShipFlightState::FLYING) {
        SetFlightControlState(FlightControlState::CONTROL_MANUAL);
        if (ship->GetFlightState() == ShipFlightState::DOCKED && m_mouseActive) {
            if (Cv::input)
                Cv::input->SetCapturingMouse(false);
            m_mouseActive = false;
        }
        return;
    }
    if (m_followTarget) {
        // Squared distances: FOLLOW_ORI ends beyond 10 km, FOLLOW_POS beyond 1000 km.
        const double d2 = m_followTarget->GetPositionRelTo(ship).LengthSqr();
        if ((m_followMode == FollowMode::FOLLOW_ORI && d2 > 1e8) ||
            (m_followMode == FollowMode::FOLLOW_POS && d2 > 1e12))
            DropFollowTarget();
    }

    Propulsion* propulsion = ship->GetPropulsion();
    switch (m_flightControlState) {
    case FlightControlState::CONTROL_MANUAL:
        ApplyManualInput(step, dx, dy, request);
        ApplySpeedLimiter(timeStep, request);
        if (m_followTarget && m_followMode == FollowMode::FOLLOW_ORI)
            request.angularVelocity += m_followTarget->GetAngVelocity() * ship->GetOrient();
        // Following the target's orientation means holding its spin rate, so damping is on there
        // whatever the player's setting.
        request.damped = m_rotationDamping || (m_followTarget && m_followMode == FollowMode::FOLLOW_ORI);
        break;
    case FlightControlState::CONTROL_FIXSPEED:
        ApplyManualInput(step, dx, dy, request);
        ApplyCruiseControl(timeStep, request);
        break;
    case FlightControlState::CONTROL_FIXHEADING_FORWARD:
    case FlightControlState::CONTROL_FIXHEADING_BACKWARD:
    case FlightControlState::CONTROL_FIXHEADING_NORMAL:
    case FlightControlState::CONTROL_FIXHEADING_ANTINORMAL:
    case FlightControlState::CONTROL_FIXHEADING_RADIALLY_INWARD:
    case FlightControlState::CONTROL_FIXHEADING_RADIALLY_OUTWARD:
    case FlightControlState::CONTROL_FIXHEADING_KILLROT:
        ApplyManualInput(step, dx, dy, request);
        ApplySpeedLimiter(timeStep, request);
        ApplyHeadingHold(timeStep, request);
        break;
    // Reached only once the AI command is over, since an active one returns at the top. Time goes
    // back to normal rate, the spin is stopped and the player gets control: cruise in a rotating
    // frame, manual elsewhere.
    case FlightControlState::CONTROL_AUTOPILOT: {
        PlayerGame::Get().RequestTimeAccel(1, false);
        propulsion->TurnToMatchAngularVelocity(vector3d(0.0), vector3d(1.0), false, timeStep);
        const Frame* frame = Frame::GetFrame(ship->GetFrame());
        SetFlightControlState(frame && frame->IsRotFrame() ? FlightControlState::CONTROL_FIXSPEED
                                                           : FlightControlState::CONTROL_MANUAL);
        // Must follow the state change, because entering cruise has just set this from the ship's
        // velocity.
        m_cruiseSpeed = 0;
        return;
    }
    default:
        return;
    }

    // A velocity target goes through even during the launch lock. Plain levels do not: the first
    // non-zero input only ends the lock, and the thrusters get levels from the next step on.
    if (request.matchVelocity)
        propulsion->ThrustToMatchVelocity(request.velocity, request.thrustLimits, timeStep);
    else if (ship->GetLaunchLockTimeout() <= 0)
        propulsion->SetLinThrusterState(request.velocity);
    else if (request.velocity.LengthSqr() != 0)
        GetPlayer()->EndLaunchLock();
    // Turning does not wait for the launch lock.
    propulsion->TurnToMatchAngularVelocity(request.angularVelocity, request.angularLimits, !request.damped,
                                           timeStep);
}
