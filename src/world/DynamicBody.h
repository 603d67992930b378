#pragma once

#include "galaxy/Orbit.h"
#include "world/ModelBody.h"

// A model body that moves under forces: it sums the forces and torques its
// owner applies during a step, adds gravity, drag and the forces of a
// rotating frame, and integrates once per step (semi-implicit Euler).
// Velocities in a rotating frame are relative to the turning frame. Main
// thread only.
class DynamicBody : public ModelBody {
public:
    static constexpr double G = 6.67428e-11;

    DynamicBody();
    // SavedGameCorruptException also for a mass or inertia that is not a
    // positive finite number.
    DynamicBody(const nlohmann::json& obj, Space* space);

    PhysicsObjectType GetType() const override { return OBJECT_DYNAMICBODY; }
    bool IsType(PhysicsObjectType t) const override {
        return t == OBJECT_DYNAMICBODY || ModelBody::IsType(t);
    }
    void PostLoadFixup(Space* space) override;
    // Final: the steering and the step read these through ships and dynamic
    // bodies many times a step, and need no virtual call for them.
    void SetVelocity(const vector3d& v) final { m_vel = v; }
    vector3d GetVelocity() const final { return m_vel; }
    void SetAngVelocity(const vector3d& w) final { m_angVel = w; }
    vector3d GetAngVelocity() const final { return m_angVel; }
    double GetMass() const final { return m_mass; }
    bool OnCollision(Body* other, uint32_t flags, double relVel) override;
    void TimeStepUpdate(const StepContext& step) override;
    void SetFrame(FrameId f) override;
    void UpdateInterpTransform(double alpha) override;
    void SaveToJson(nlohmann::json& obj, Space* space) override;
    // The drag of the atmosphere the body moves through.
    virtual vector3d CalcAtmosphericForce() const;

    void AddForce(const vector3d& f) { m_force += f; }
    void AddRelForce(const vector3d& f) { m_force += GetOrient() * f; }
    void AddRelTorque(const vector3d& t) { m_torque += GetOrient() * t; }
    void AddTorque(const vector3d& t) { m_torque += t; }
    void SetTorque(const vector3d& t) { m_torque = t; }
    void SetMass(double m);
    void SetMassDistributionFromModel();
    void SetMoving(bool moving);
    bool IsMoving() const { return m_isMoving; }
    void CalcExternalForce();
    double CalcAtmosphericDrag(double velSqr, double area, double coeff) const;
    void GetAtmosphericState(double& pressure, double& density) const;
    // The orbit about the frame's body; an empty orbit without a system body.
    Orbit ComputeOrbit() const;

    double GetAngularInertia() const { return m_angInertia; }
    double GetMassRadius() const { return m_massRadius; }
    const vector3d& GetLastForce() const { return m_lastForce; }
    const vector3d& GetLastTorque() const { return m_lastTorque; }
    const vector3d& GetExternalForce() const { return m_externalForce; }
    const vector3d& GetAtmosForce() const { return m_atmosForce; }
    const vector3d& GetGravityForce() const { return m_gravityForce; }
    const vector3d& GetForce() const { return m_force; }
    const vector3d& GetTorque() const { return m_torque; }
    double GetDragCoeff() const { return m_dragCoeff; }
    void SetDragCoeff(double c) { m_dragCoeff = c; }
    bool GetDecelerating() const { return m_decelerating; }
    // Written only on a change: the AI clears it every step.
    void SetDecelerating(bool d) {
        if (m_decelerating != d)
            m_decelerating = d;
    }
    int GetAIError() const { return m_aiError; }
    void SetAIError(int e) { m_aiError = e; }

private:
    // The planet whose rotating frame holds the body, or null.
    const Body* RotatingPlanet() const;

    // Only these two are not read or written every step.
    double m_massRadius = 1;
    int m_aiError = 0;
    bool m_decelerating = false;
    double m_dragCoeff = 0.1;
    vector3d m_oldPos;
    vector3d m_oldAngDisplacement;
    vector3d m_force;
    vector3d m_torque;
    vector3d m_vel;
    vector3d m_angVel;
    double m_mass = 1;
    double m_angInertia = 1;
    bool m_isMoving = true;
    vector3d m_externalForce;
    vector3d m_atmosForce;
    vector3d m_gravityForce;
    vector3d m_lastForce;
    vector3d m_lastTorque;
};
