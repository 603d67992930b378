/*
 * Moves a body by the forces on it within its frame, and saves and restores that motion. Forces
 * and torques gather in accumulators until TimeStepUpdate turns them into velocity, then into
 * position and orientation, and clears them. It then has CalcExternalForce work out gravity, drag
 * and the rotating frame's forces for the next step to add. The step also keeps the old position
 * and the turn it made, from which UpdateInterpTransform derives the poses between two steps.
 */
#include "world/DynamicBody.h"

#include <cmath>

#include "collision/CollisionContact.h"
#include "core/SaveReaders.h"
#include "core/SaveWriters.h"
#include "core/SavedGameCorruptException.h"
#include "galaxy/SystemBody.h"
#include "world/Frame.h"
#include "world/TerrainBody.h"

DynamicBody::DynamicBody() {
    m_oldPos = GetPosition();
    SetFlags(FLAG_CAN_MOVE_FRAME);
}

DynamicBody::DynamicBody(const nlohmann::json& obj, Space* space) : ModelBody(obj, space) {
    m_oldPos = GetPosition();
    SetFlags(FLAG_CAN_MOVE_FRAME);
    try {
        const nlohmann::json& d = SaveRead::Object(obj, "dynamic_body");
        m_force = SaveRead::Vector(d.value("force", nlohmann::json()));
        m_torque = SaveRead::Vector(d.value("torque", nlohmann::json()));
        m_vel = SaveRead::Vector(d.value("vel", nlohmann::json()));
        m_angVel = SaveRead::Vector(d.value("ang_vel", nlohmann::json()));
        m_mass = SaveRead::Finite(d, "mass");
        m_massRadius = SaveRead::Finite(d, "mass_radius");
        m_angInertia = SaveRead::Finite(d, "ang_inertia");
        m_isMoving = d.at("is_moving").get<bool>();
    } catch (const nlohmann::json::exception& e) {
        throw SavedGameCorruptException(e.what());
    }
    // Every step divides by both.
    if (!(std::isfinite(m_mass) && m_mass > 0) || !(std::isfinite(m_angInertia) && m_angInertia > 0))
        throw SavedGameCorruptException();
    // Keeps the rule of SetMoving: a body at rest carries no velocity or pending force, whatever
    // the save says.
    if (!m_isMoving)
        m_vel = m_angVel = m_force = m_torque = vector3d(0.0);
    m_decelerating = false;
    m_aiError = 0;
}

void DynamicBody::SaveToJson(nlohmann::json& obj, Space* space) {
    ModelBody::SaveToJson(obj, space);
    nlohmann::json d = nlohmann::json::object();
    d["force"] = nullptr;
    SaveWrite::Vector(d["force"], m_force);
    d["torque"] = nullptr;
    SaveWrite::Vector(d["torque"], m_torque);
    d["vel"] = nullptr;
    SaveWrite::Vector(d["vel"], m_vel);
    d["ang_vel"] = nullptr;
    SaveWrite::Vector(d["ang_vel"], m_angVel);
    d["mass"] = m_mass;
    d["mass_radius"] = m_massRadius;
    d["ang_inertia"] = m_angInertia;
    d["is_moving"] = m_isMoving;
    obj["dynamic_body"] = std::move(d);
}

void DynamicBody::PostLoadFixup(Space* space) {
    ModelBody::PostLoadFixup(space);
    // Taken again after the base class's fixup, so that interpolation starts from the position it
    // left.
    m_oldPos = GetPosition();
}

void DynamicBody::SetMass(double m) {
    m_mass = m;
    m_angInertia = 0.4 * m_mass * m_massRadius * m_massRadius;
}

// Takes half the bounding radius as the mass radius and treats the body as a solid sphere, whose
// inertia is 0.4 m r². A bounding radius of 10 and a mass of 1 give a mass radius of 5 and an
// inertia of 10. Without a mesh the former mass radius stays. SetMass applies the same formula, so
// the two may be called in either order.
void DynamicBody::SetMassDistributionFromModel() {
    if (const auto& mesh = GetCollMesh())
        m_massRadius = 0.5 * mesh->GetAabb().radius;
    m_angInertia = 0.4 * m_mass * m_massRadius * m_massRadius;
}

void DynamicBody::SetMoving(bool moving) {
    m_isMoving = moving;
    if (!moving)
        m_vel = m_angVel = m_force = m_torque = vector3d(0.0);
}

const Body* DynamicBody::RotatingPlanet() const {
    const Frame* f = Frame::GetFrame(GetFrame());
    if (!f || !f->IsRotFrame() || !f->GetBody() || !f->GetBody()->IsType(OBJECT_PLANET))
        return nullptr;
    return f->GetBody();
}

// Both results are 0 unless the body is in a planet's rotating frame, so callers can take a
// density of 0 as no air.
void DynamicBody::GetAtmosphericState(double& pressure, double& density) const {
    pressure = density = 0;
    if (const Body* planet = RotatingPlanet())
        static_cast<const TerrainBody*>(planet)->GetAtmosphericState(GetPosition().Length(), pressure,
                                                                     density);
}

double DynamicBody::CalcAtmosphericDrag(double velSqr, double area, double coeff) const {
    double pressure, density;
    GetAtmosphericState(pressure, density);
    if (density <= 0)
        return 0.0;
    return 0.5 * density * velSqr * area * coeff;
}

vector3d DynamicBody::CalcAtmosphericForce() const {
    double pressure, density;
    GetAtmosphericState(pressure, density);
    if (density <= 0)
        return vector3d(0.0);
    const double r = GetClipRadius();
    // Drag against the velocity, for a disc of the clip radius. The velocity is the one within the
    // frame, so the air counts as turning with it.
    return -m_vel.Normalized() * m_vel.LengthSqr() * 0.5 * density * M_PI * r * r * m_dragCoeff;
}

void DynamicBody::CalcExternalForce() {
    const Frame* f = Frame::GetFrame(GetFrame());
    if (!f)
        return;
    const Body* b = f->GetBody();
    const vector3d& r = GetPosition();
    if (b && !b->IsType(OBJECT_SPACESTATION)) {
        const double d = r.Length();
        // Inverse-square pull towards the frame's origin, where its body is taken to stand.
        m_gravityForce = -(r / d) * G * b->GetMass() * m_mass / (d * d);
    } else {
        m_gravityForce = vector3d(0.0);
    }
    m_externalForce = m_gravityForce;
    if (b && f->IsRotFrame() && b->IsType(OBJECT_PLANET)) {
        const vector3d a = CalcAtmosphericForce();
        // Lets drag grow by at most the body's mass in force per step, while a fall in drag
        // applies at once. With mass 10, a former drag of 20 and a new one of 50 along the same
        // line, the steps give 30, 40, then 50.
        const vector3d c = m_atmosForce + a.Normalized() * m_mass;
        m_atmosForce = a.LengthSqr() > c.LengthSqr() ? c : a;
        m_externalForce += m_atmosForce;
    } else {
        m_atmosForce = vector3d(0.0);
    }
    if (f->IsRotFrame()) {
        const vector3d w(0.0, f->GetAngSpeed(), 0.0);
        // The centrifugal force, then the Coriolis force, for a frame turning about its y axis.
        // With w = (0, 2, 0), r = (3, 0, 0) and mass 1, the first adds 12 along x, away from the
        // axis.
        m_externalForce -= w.Cross(w.Cross(r)) * m_mass;
        m_externalForce -= w.Cross(GetVelocity()) * (2.0 * m_mass);
    }
}

void DynamicBody::TimeStepUpdate(const StepContext& step) {
    const double dt = step.length;
    m_oldPos = GetPosition();
    if (m_isMoving) {
        m_force += m_externalForce;
        // Velocity is advanced before position, so the move uses the new velocity: from rest, a
        // force of 4 on mass 2 over 0.5 s gives a velocity of 1 and a move of 0.5.
        m_vel += m_force * dt * (1.0 / m_mass);
        m_angVel += m_torque * dt * (1.0 / m_angInertia);
        const double w = m_angVel.Length();
        // A body that does not turn only moves its collision geoms; one
        // that turns places them once for both.
        if (w > 1e-16)
            MoveAndTurn(GetPosition() + m_vel * dt, matrix3x3d::Rotate(w * dt, m_angVel / w) * GetOrient());
        else
            SetPosition(GetPosition() + m_vel * dt);
        m_oldAngDisplacement = m_angVel * dt;
        m_lastForce = m_force;
        m_lastTorque = m_torque;
        // A lasting push must be added again for each step; m_lastForce and m_lastTorque keep what
        // was applied.
        m_force = m_torque = vector3d(0.0);
        CalcExternalForce();
    } else {
        m_oldAngDisplacement = vector3d(0.0);
    }
    ModelBody::TimeStepUpdate(step);
}

void DynamicBody::SetFrame(FrameId f) {
    ModelBody::SetFrame(f);
    // These were worked out for the old frame, and drag in the new one builds up from zero.
    m_externalForce = m_atmosForce = m_gravityForce = vector3d(0.0);
}

// Alpha 0 gives the pose before the step, 1 the present one. Orientation is found by turning back
// from the present: after a turn of 0.2, alpha 0.25 turns back 0.15. The threshold also keeps a
// zero turn from being divided by.
void DynamicBody::UpdateInterpTransform(double alpha) {
    const vector3d pos = m_oldPos * (1.0 - alpha) + GetPosition() * alpha;
    const double l = m_oldAngDisplacement.Length();
    if (l * (1.0 - alpha) > 1e-16)
        SetInterpTransform(pos,
                           matrix3x3d::Rotate(-l * (1.0 - alpha), m_oldAngDisplacement / l) * GetOrient());
    else
        SetInterpTransform(pos, GetOrient());
}

bool DynamicBody::OnCollision(Body* other, uint32_t, double relVel) {
    if (other->IsType(OBJECT_MISSILE))
        return true;
    // Damage grows with the other body's mass, or with this body's own when the other is not
    // dynamic. A mass of 1000 at a relative speed of 10 gives about 1. Cargo is passed even damage
    // below the threshold.
    const double m = other->IsType(OBJECT_DYNAMICBODY) ? other->GetMass() : m_mass;
    const double damage = m * double(1e-5f) * relVel * relVel;
    if (IsType(OBJECT_CARGOBODY) || damage > 0.001) {
        CollisionContact none;
        OnDamage(other, float(damage), none);
    }
    return true;
}

Orbit DynamicBody::ComputeOrbit() const {
    const Frame* f = Frame::GetFrame(GetFrame());
    if (!f)
        return Orbit();
    // In a rotating frame the body is treated as fixed at its position, so its velocity is not
    // used.
    if (f->IsRotFrame())
        return Orbit::FromStaticPosition(GetPosition());
    const SystemBody* s = f->GetSystemBody();
    if (!s)
        return Orbit();
    return Orbit::FromPositionAndVelocity(GetPositionRelTo(GetFrame()), GetVelocityRelTo(GetFrame()),
                                          s->GetMassInKg());
}
