#pragma once

#include <array>
#include <cstdint>

#include <sigc++/sigc++.h>

#include "app/InputFrame.h"
#include "core/Matrix3x3.h"
#include "core/Vector3.h"
#include "ship/ShipController.h"

class Player;

// What the cruise speed is measured along (script enum "CruiseDirection").
enum class CruiseDirection : int32_t { CRUISE_FWD = 0, CRUISE_UP = 1 };
// How the ship shares its follow target's motion (script enum "FollowMode").
enum class FollowMode : int32_t { FOLLOW_POS = 0, FOLLOW_ORI = 1 };

// The controller of the player's ship: each physics step it turns the
// flight-control bindings (page "ShipControls"), joystick axes and mouse
// into thruster levels, and it keeps the flight modes (manual, cruise,
// heading holds, autopilot hand-back), the cruise speed and direction, the
// speed limiter, rotation damping, the low-thrust power, the mouse heading
// and the combat, navigation and follow targets, which it saves with the
// ship. While the ship has an AI command it only runs the AI step.
//
// Owned by its ship. Its input frame sits on the input manager (Cv::input)
// from construction to destruction; the action callbacks run from the
// manager's event dispatch. The targets are not owned: the player drops a
// body leaving the Space (Player::NotifyRemoved) before it is deleted.
// Main thread only.
class PlayerShipController : public ShipController {
public:
    using FlightControlState = ShipControllerFlightControlState;

    // The request one step builds for the thrusters.
    struct StepRequest {
        // Levels per body axis, or with matchVelocity the velocity to reach
        // in the ship's frame axes (m/s).
        vector3d velocity;
        vector3d angularVelocity;
        vector3d angularLimits = vector3d(1.0);
        vector3d thrustLimits = vector3d(1.0);
        bool matchVelocity = false;
        bool damped = false;
    };

    // The controller's bindings, pointers into the input manager's registry.
    struct InputBinding : public Input::InputFrame {
        explicit InputBinding(Input::Manager* manager) : Input::InputFrame(manager) {}
        void RegisterBindings() override;

        InputBindings::Action* targetObject = nullptr;
        InputBindings::Action* cycleHostiles = nullptr;
        InputBindings::Action* primaryFire = nullptr;
        InputBindings::Action* secondaryFire = nullptr;
        InputBindings::Action* switchWeapons = nullptr;
        InputBindings::Axis* pitch = nullptr;
        InputBindings::Axis* yaw = nullptr;
        InputBindings::Axis* roll = nullptr;
        InputBindings::Action* killRot = nullptr;
        InputBindings::Action* toggleRotationDamping = nullptr;
        InputBindings::Axis* thrustForward = nullptr;
        InputBindings::Axis* thrustUp = nullptr;
        InputBindings::Axis* thrustLeft = nullptr;
        InputBindings::Action* thrustLowPower = nullptr;
        InputBindings::Axis* speedControl = nullptr;
        InputBindings::Action* toggleCruise = nullptr;
        InputBindings::Action* toggleSpeedLimiter = nullptr;
        InputBindings::Action* toggleLandingGear = nullptr;
        InputBindings::Axis* controlLandingGear = nullptr;
    };

    // Reads "FOVVertical", "DefaultLowThrustPower" and "AimSensitivity" and
    // puts its input frame on Cv::input (when there is one).
    PlayerShipController();
    ~PlayerShipController() override;

    // Registers the page "ShipControls" with the input manager (start-up).
    static void RegisterInputBindings(Input::Manager* input);

    int GetType() const override { return 1; }
    void SaveToJson(nlohmann::json& shipObject, Space* space) override;
    // SavedGameCorruptException for a missing object or key, a wrong type,
    // or a state, cruise direction or follow mode outside its enum.
    void LoadFromJson(const nlohmann::json& shipObject) override;
    void PostLoadFixup(Space* space) override;
    void StaticUpdate(const StepContext& step) override;
    void SetFlightControlState(FlightControlState state) override;
    FlightControlState GetFlightControlState() const override { return m_flightControlState; }
    double GetCruiseSpeed() const override { return m_cruiseSpeed; }
    void ChangeCruiseSpeed(double delta) override { m_cruiseSpeed += delta; }
    Body* GetFollowTarget() override { return m_followTarget; }

    // Targets.
    Body* GetCombatTarget() const { return m_combatTarget; }
    Body* GetNavTarget() const { return m_navTarget; }
    void SetCombatTarget(Body* target, bool setFollowTo = false);
    void SetNavTarget(Body* target);
    void SetFollowTarget(Body* target);
    // The keys "BindTargetObject", "BindCycleHostiles", "BindSecondaryFire".
    void TargetObjectAhead();
    void CycleHostileTarget();
    void FireMissileAtTarget();
    // The key "BindSwitchWeapons": the next weapons take the front group,
    // which the fire key fires (GunManager::CycleFrontGroup).
    void SwitchWeapons();
    // Whether a is sorted before b among the bodies ahead, at distances da,
    // db: by distance, but a body before those in its frames when they lie
    // within 5 % of each other.
    static bool TargetSortBefore(const Body* a, double da, const Body* b, double db);
    // Forgets the body last chosen ahead when it is `removed` (any body for
    // null).
    static void ForgetLastTargetAhead(const Body* removed);

    // Flight modes and settings.
    void SetCruiseDirection(CruiseDirection direction);
    CruiseDirection GetCruiseDirection() const { return m_cruiseDirection; }
    void SetFollowMode(FollowMode mode) { m_followMode = mode; }
    FollowMode GetFollowMode() const { return m_followMode; }
    void SetRotationDamping(bool enabled);
    void ToggleRotationDamping();
    bool GetRotationDamping() const { return m_rotationDamping; }
    void SetLowThrustPower(float power) { m_lowThrustPower = power; }
    float GetLowThrustPower() const { return m_lowThrustPower; }
    void SetSpeedLimit(double limit) { m_speedLimit = limit; }
    double GetSpeedLimit() const { return m_speedLimit; }
    void SetSpeedLimiterActive(bool active) { m_speedLimiterActive = active; }
    bool IsSpeedLimiterActive() const { return m_speedLimiterActive; }
    bool IsMouseActive() const { return m_mouseActive; }
    void SetMouseFacingDisabled(bool disabled) { m_mouseFacingDisabled = disabled; }
    void SetRearView(bool rearView) { m_rearView = rearView; }
    bool IsCruiseSpeedLatched() const { return m_cruiseSpeedLatched; }
    // The mouse heading in the world view's camera axes, for the HUD.
    vector3d GetMouseDirection() const;
    vector3d GetMouseDirectionInFrame() const;
    const InputBinding& GetInputBinding() const { return m_input; }

    // Flight assistance.
    void AdjustCruiseSpeed(double delta);
    void MatchCruiseSpeedToVelocity();
    vector3d GetFollowVelocity() const;
    bool IsShipDrifting() const;
    void ApplySpeedLimiter(float timeStep, StepRequest& request) const;
    void ApplyCruiseControl(float timeStep, StepRequest& request);

    // The manual input of one step with the mouse motion (dx, dy) in pixels.
    void ApplyManualInput(const StepContext& step, int dx, int dy, StepRequest& request);
    // The angular velocity (body axes) that turns the nose towards a unit
    // direction in the ship's frame axes, braking in time.
    vector3d TurnRateTowards(float timeStep, const vector3d& direction, const vector3d& limits) const;
    // 0 when the heading is already far off the nose on the step's side,
    // else the step clamped to -0.2..0.2.
    static double LimitMouseStep(double current, double step);

    sigc::signal<void()> onRotationDampingChanged;
    sigc::signal<void()> onChangeTarget;
    sigc::signal<void()> onChangeFlightControlState;

private:
    Player* GetPlayer() const;
    void ToggleCruise();
    void ToggleSpeedLimiter() { m_speedLimiterActive = !m_speedLimiterActive; }
    void ToggleLandingGear();
    void DropFollowTarget();
    // The heading holds of the states 2 to 8.
    void ApplyHeadingHold(float timeStep, StepRequest& request);
    void MouseSteering(int dx, int dy);
    float ThrustPower() const;

    InputBinding m_input;
    double m_speedLimit = 0;
    bool m_speedLimiterActive = false;
    Body* m_combatTarget = nullptr;
    Body* m_navTarget = nullptr;
    Body* m_followTarget = nullptr;
    bool m_rearView = false;
    bool m_mouseActive = false;
    bool m_mouseFacingDisabled = false;
    bool m_rotationDamping = true;
    bool m_cruiseSpeedLatched = false;
    matrix3x3d m_followOrient;
    vector3d m_followVelocity;
    double m_mouseResidualYaw = 0;
    double m_mouseResidualPitch = 0;
    double m_cruiseSpeed = 0;
    FlightControlState m_flightControlState = FlightControlState::CONTROL_MANUAL;
    float m_fovVertical = 0;
    float m_lowThrustPower = 0.25f;
    float m_aimSensitivity = 1.0f;
    std::array<uint32_t, 3> m_loadedTargetIndices{};
    vector3d m_mouseDir;
    FollowMode m_followMode = FollowMode::FOLLOW_POS;
    CruiseDirection m_cruiseDirection = CruiseDirection::CRUISE_FWD;
    std::array<sigc::connection, 8> m_connections;
};
