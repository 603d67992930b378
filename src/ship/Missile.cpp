/*
 * Flies a missile from launch to blast. StaticUpdate runs the guidance command, or clears the
 * thrusters when there is none, and TimeStepUpdate turns the thruster levels into force and
 * torque, updates the fuel and then decides whether to detonate. Collisions, damage and ECM pulses
 * lead to the same Detonate, which kills the missile before it deals damage to nearby bodies. The
 * borrowed owner pointer is cleared by NotifyRemoved, and its loss is itself a trigger.
 */
#include "ship/Missile.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "collision/CollisionContact.h"
#include "core/Lang.h"
#include "core/Random.h"
#include "ship/AICmdKamikaze.h"
#include "ship/Propulsion.h"
#include "world/SfxManager.h"
#include "world/Space.h"
#include "world/WorldGame.h"

namespace {

// One exhaust-smoke clock for every missile.
float s_smokeTimer = 0;

// Missiles and projectiles fall to the default, so they trip the fuze only as the guidance target,
// which ShouldDetonate lets past this filter.
bool IsFuzeTargetType(PhysicsObjectType t) {
    switch (t) {
    case OBJECT_MODELBODY:
    case OBJECT_SHIP:
    case OBJECT_PLAYER:
    case OBJECT_SPACESTATION:
    case OBJECT_TERRAINBODY:
    case OBJECT_PLANET:
    case OBJECT_CARGOBODY:
        return true;
    default:
        return false;
    }
}

} // namespace

const char* Missile::CheckDefinition(const MissileDef& def) {
    const ShipType* type = ShipType::FindDefinition(def.shipType);
    if (!type)
        return "unknown ship type";
    if (type->tag != ShipTypeTag::MISSILE)
        return "ship type is not a missile";
    // Zero is allowed. The isfinite test is needed as well because NaN < 0 is false.
    for (float x :
         {def.fuzeRadius, def.warheadSize, def.effectiveRadius, def.chargeEffectiveness, def.ecmResist})
        if (!std::isfinite(x) || x < 0)
            return "missile numbers must be finite and not negative";
    return nullptr;
}

Missile::Missile(Body* owner, const MissileDef& def) : m_owner(owner), m_def(def) {
    if (owner)
        m_firedBy = FiredBy(*owner);
    if (const char* error = CheckDefinition(def))
        throw std::invalid_argument(error);
    m_propulsion = AddComponent<Propulsion>();
    m_type = ShipType::FindDefinition(def.shipType);
    Init();
}

Missile::~Missile() = default;

void Missile::Init() {
    // Runs for newly launched missiles only; a loaded one calls InitPropulsion directly and so
    // keeps its saved state. The model has to be set before the mass distribution and the
    // propulsion, which use it.
    SetMass(m_type->hullMass * 1000.0);
    SetModel(m_type->modelName.c_str());
    SetMassDistributionFromModel();
    SetLabel(Lang::MISSILE);
    SetArmed(false);
    m_propulsion->thrusterFuel = 1.0;
    m_propulsion->reserveFuel = 0;
    m_guidance.reset();
    SetAIError(0);
    SetDecelerating(false);
    InitPropulsion();
}

void Missile::InitPropulsion() {
    m_propulsion->Init(this, GetModel(), m_type->fuelTankMass, m_type->effectiveExhaustVelocity,
                       m_type->linearThrust, m_type->angularThrust);
}

void Missile::SetArmed(bool armed) {
    m_armed = armed;
    properties.Set("isArmed", armed);
}

void Missile::Arm() {
    SetArmed(true);
}

void Missile::Disarm() {
    SetArmed(false);
}

void Missile::AIKamikaze(Body* target) {
    // Destroys the old command before the new one is built; the second reset alone would do it in
    // the other order.
    m_guidance.reset();
    m_guidance.reset(new AICmdKamikaze(this, target));
}

void Missile::ECMAttack(int strength) {
    // The pulse must be strictly stronger: against a resistance of 1, strength 1 does nothing and
    // 2 detonates.
    if (float(strength) > m_def.ecmResist)
        OnDamage(nullptr, 1.0f, CollisionContact());
}

bool Missile::OnCollision(Body*, uint32_t, double) {
    if (!IsDead())
        Detonate();
    return true;
}

bool Missile::OnDamage(Body*, float, const CollisionContact&) {
    if (!IsDead())
        Detonate();
    return true;
}

void Missile::NotifyRemoved(const Body* removed) {
    if (m_guidance)
        m_guidance->OnDeleted(removed);
    if (removed == m_owner)
        m_owner = nullptr;
}

void Missile::StaticUpdate(const StepContext& step) {
    if (m_guidance) {
        // True means the command is finished. The thrusters keep their last levels until the next
        // call takes the other branch and clears them.
        if (m_guidance->TimeStepUpdate(step))
            m_guidance.reset();
    } else {
        m_propulsion->ClearLinThrusterState();
        m_propulsion->ClearAngThrusterState();
    }
    s_smokeTimer += step.length;
    const vector3d& levels = m_propulsion->linearThrusterLevels;
    if (levels == vector3d(0.0))
        return;
    if (!(s_smokeTimer > 4) && !(step.length > 0.1 * Cv::rng.NextUnit()))
        return;
    s_smokeTimer = 0;
    const double speed = std::min(100.0, GetVelocity().Length() * 10 * std::max(1.0, std::fabs(levels.z)));
    SfxManager::AddThrustSmoke(this, float(speed), GetOrient() * vector3d(0, 0, 5));
}

void Missile::TimeStepUpdate(const StepContext& step) {
    const vector3d& lin = m_propulsion->linearThrusterLevels;
    const vector3d raw = m_propulsion->GetRawThrust(lin);
    AddRelForce(vector3d(lin.x * raw.x, lin.y * raw.y, lin.z * raw.z));
    AddRelTorque(m_propulsion->angularThrusterLevels * double(m_propulsion->angularThrust));
    DynamicBody::TimeStepUpdate(step);
    m_propulsion->UpdateFuel(step.length);
    if (IsDead())
        return;
    // Losing the owner detonates even an unarmed missile, as does having been launched without
    // one; m_armed matters to the fuze alone.
    if (!m_owner)
        Detonate();
    else if (m_armed && step.space && ShouldDetonate(*step.space))
        Detonate();
}

bool Missile::ShouldDetonate(Space& space) {
    const Body* target = m_guidance && m_guidance->GetType() == ShipAICmdName::CMD_KAMIKAZE
                             ? static_cast<const AICmdKamikaze*>(m_guidance.get())->GetTarget()
                             : nullptr;
    for (const Body* c : space.GetNearFinder().GetBodiesMaybeNear(this, m_def.fuzeRadius)) {
        if (c == this || (c != target && !IsFuzeTargetType(c->GetType())))
            continue;
        const double d = (c->GetPosition() - GetPosition()).Length();
        // Inside the fuze radius, c must also be moving against the missile's own velocity, both
        // taken in the missile's frame. A body at rest there gives a dot product of 0 and sets the
        // fuze off only at less than 10, where direction no longer counts.
        if (d < m_def.fuzeRadius && c->GetVelocityRelTo(GetFrame()).Dot(GetVelocity()) < 0)
            return true;
        if (d < 10)
            return true;
    }
    return false;
}

void Missile::Detonate() {
    Space* space = World::CurrentSpace();
    if (!space)
        return;
    // Killing the missile first ends chain reactions: if the blast sets off another missile whose
    // own blast reaches back here, OnDamage finds this one dead and does not detonate it again.
    space->KillBody(this);
    const Body* target = m_guidance && m_guidance->GetType() == ShipAICmdName::CMD_KAMIKAZE
                             ? static_cast<const AICmdKamikaze*>(m_guidance.get())->GetTarget()
                             : nullptr;
    for (Body* b : space->GetNearFinder().GetBodiesMaybeNear(this, m_def.effectiveRadius)) {
        // Positions are subtracted directly below, which has meaning only for bodies in the same
        // frame.
        if (b == this || b->IsType(OBJECT_PROJECTILE) || b->GetFrame() != GetFrame())
            continue;
        const double distance = (b->GetPosition() - GetPosition()).Length();
        if (!(distance < m_def.effectiveRadius))
            continue;
        // The blast weakens with the distance l to the body's surface. For g = 20 at distance 120,
        // l is 100 and k is 400 / 40000 = 0.01, so a warhead size of 100 deals about 67.7.
        const double g = b->GetPhysRadius();
        const double l = std::max(0.0, distance - g);
        // The part of the sphere of radius l that b's disc covers; all of it
        // at contact.
        double k = l > 0 ? M_PI * g * g / (4 * M_PI * l * l) : 1.0;
        // Applied before the cap of 1, so the shaped charge helps at a distance but adds nothing
        // at contact.
        if (b == target)
            k *= m_def.chargeEffectiveness;
        const double damage = m_def.warheadSize * std::min(1.0, k) * 4.184 * 16.18033;
        // Written as a negation so that NaN is dropped along with small damage.
        if (!(damage >= 5) || !std::isfinite(damage))
            continue;
        b->OnDamage(m_owner, float(damage), CollisionContact());
        if (b->IsType(OBJECT_SHIP))
            m_firedBy.QueueHit(b, m_owner);
    }
    SfxManager::Add(this, 1);
}

void Missile::Render(Graphics::Renderer* renderer, const Camera* camera, const vector3d& viewCoords,
                     const matrix4x4d& viewTransform) {
    if (IsDead())
        return;
    m_propulsion->Render();
    RenderModel(renderer, camera, viewCoords, viewTransform);
}
