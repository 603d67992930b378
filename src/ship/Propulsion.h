#pragma once

#include <cmath>
#include <cstdint>

#include <nlohmann/json_fwd.hpp>

#include "core/RefCounted.h"
#include "core/Vector3.h"
#include "ship/ShipType.h"

class Body;
class DynamicBody;
namespace SceneGraph {
class Model;
}

// Fuel status by the fraction of the tank left (script enum
// "PropulsionFuelStatus").
enum class PropulsionFuelStatus : int32_t { OK = 0, WARNING = 1, EMPTY = 2 };

// The body component of thrusters and thruster fuel of a ship or missile:
// thrusts and caps, the current levels, the tank, and the steering arithmetic
// the autopilot, the AI and the flight assistance share. Stored by value in
// its BodyComponentDB pool, keyed by the owner body, which sets it up with
// Init, turns the levels into forces each step, calls UpdateFuel and saves it
// inside its own save object. Body and model are borrowed from the owner.
// Main thread only.
class Propulsion : public RefCounted {
public:
    static constexpr uint64_t kComponentTypeId = 0x881ce1b478dcd26bULL;

    // Makes the component pool; start-up's step, after the world's pools.
    static void RegisterComponent();

    Propulsion();
    virtual ~Propulsion() = default;
    virtual void SaveToJson(nlohmann::json& object) const;
    // Levels are judged against the fuel held before the fuel is read.
    // Throws nlohmann::json errors for a wrong type and std::domain_error for
    // a fuel value that is not finite.
    virtual void LoadFromJson(const nlohmann::json& object);

    void Init(DynamicBody* body, SceneGraph::Model* model, int32_t fuelTankMass,
              double effectiveExhaustVelocity, const float linearThrust[THRUSTER_MAX], float angularThrust,
              const float linAccelerationCap[THRUSTER_MAX]);
    // Missiles: no acceleration caps.
    void Init(DynamicBody* body, SceneGraph::Model* model, int32_t fuelTankMass,
              double effectiveExhaustVelocity, const float linearThrust[THRUSTER_MAX], float angularThrust);
    void SetThrustMultiplier(double multiplier, const float baseLinearThrust[THRUSTER_MAX],
                             float baseAngularThrust);
    void SetModel(SceneGraph::Model* model) { m_model = model; }
    DynamicBody* GetBody() const { return m_body; }

    void UpdateFuel(float timeStep);
    double GetUsableDeltaV() const;
    static PropulsionFuelStatus FuelStatus(double fuel);
    PropulsionFuelStatus GetFuelState() const { return FuelStatus(thrusterFuel); }

    double GetThrust(ShipTypeThruster direction) const;
    vector3d GetThrust(const vector3d& direction) const;
    vector3d GetRawThrust(const vector3d& direction) const;
    double GetMinimumThrust() const;
    double GetForwardAcceleration() const;

    void SetLinThrusterState(const vector3d& levels);
    void SetLinThrusterState(int axis, double level);
    void SetAngThrusterState(const vector3d& levels);
    void ClearLinThrusterState() { ClearLevels(linearThrusterLevels); }
    void ClearAngThrusterState() { ClearLevels(angularThrusterLevels); }
    // Hands the levels to the model's thruster flames (drawing).
    void Render();

    // Steering within one physics step of `step` game seconds (h), the step
    // the owner is handed. A zero divisor (a step of no time, no thrust, no
    // angular thrust) gives level 0.
    void ThrustToMatchBodyVelocity(const vector3d& targetVelocityBody, float step);
    bool ThrustForVelocityChange(const vector3d& deltaVBody, const vector3d& maxLevels, float step);
    vector3d ThrustAlongVelocityChange(const vector3d& deltaVBody, float step);
    bool ThrustToMatchVelocity(const vector3d& targetVelocity, const vector3d& maxLevels, float step);
    double TurnToFaceDirection(const vector3d& direction, double angularSpeedBonus, float step);
    double RollToUpDirection(const vector3d& up, double angularSpeedBonus, float step);
    void TurnToMatchAngularVelocity(const vector3d& desiredBody, const vector3d& maxLevels,
                                    bool onlyNonZeroAxes, float step);
    vector3d GetLeadDirection(const Body* target, const vector3d& targetAcceleration,
                              double projectileSpeed) const;
    // The same from the target's position and velocity relative to the body,
    // for a caller that has them already.
    static vector3d LeadDirection(const vector3d& targetPosition, const vector3d& targetVelocity,
                                  const vector3d& targetAcceleration, double projectileSpeed);

    // What a step does not read comes first; what every step reads starts
    // on a cache line of its own and spans two.
    float linAccelerationCap[THRUSTER_MAX];
    double reserveFuel = 0;
    alignas(64) vector3d linearThrusterLevels;
    vector3d angularThrusterLevels;
    double thrusterFuel = 0;
    double effectiveExhaustVelocity = 100000;
    float linearThrust[THRUSTER_MAX] = {};
    float angularThrust = 0;
    int32_t fuelTankMass = 1;
    bool fuelStatusChanged = false;

private:
    // Zeroes the levels unless they are zeros already (-0 and NaN are not):
    // an idle ship, cleared every step, then leaves the line clean.
    static void ClearLevels(vector3d& levels) {
        if (levels.x != 0 || levels.y != 0 || levels.z != 0 || std::signbit(levels.x) ||
            std::signbit(levels.y) || std::signbit(levels.z))
            levels = vector3d(0.0);
    }
    // The body's mass in the single precision the caps are applied in; 0
    // without a body.
    float CapMass() const;
    // A direction's thrust limited by its acceleration cap at that mass.
    double UsableThrust(ShipTypeThruster direction, float capMass) const;
    // The usable thrust of the direction the sign of each axis selects.
    double Usable(int axis, double sign, float capMass) const;
    double StoredLevel(int axis, double level, float capMass) const;
    void SetLinThrusterState(const vector3d& levels, float capMass);
    // ThrustForVelocityChange with the step over the mass (k) and the
    // external force's share of the change already worked out.
    bool LevelsForVelocityChange(const vector3d& deltaVBody, const vector3d& externalBody,
                                 const vector3d& maxLevels, double k, float capMass);
    double MaxAngularAccel() const;

    DynamicBody* m_body = nullptr;
    SceneGraph::Model* m_model = nullptr;
};

// The speed from which the given acceleration brings a body to rest over the
// distance (signed), averaged over this step and the next (`step` seconds).
double IdealClosingSpeed(double distance, double speed, double acceleration, float step);
double IdealTurnRate(double angle, double speed, double acceleration, float step);
