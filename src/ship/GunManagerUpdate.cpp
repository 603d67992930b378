// The gun manager's physics step: aiming with a lead, cooling and firing.

#include <algorithm>
#include <cmath>

#include "scenegraph/MatrixTransform.h"
#include "ship/GunManager.h"
#include "world/Beam.h"
#include "world/Body.h"
#include "world/DynamicBody.h"
#include "world/Projectile.h"

namespace {

// The rotation part of a column-major transform, applied and transposed.
vector3f Rotate(const matrix4x4f& m, const vector3f& v) {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
}
// For a pure rotation the transpose is the inverse, so this undoes Rotate and takes a model-space
// direction into the mount's space.
vector3f RotateBack(const matrix4x4f& m, const vector3f& v) {
    return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[4] * v.x + m[5] * v.y + m[6] * v.z,
            m[8] * v.x + m[9] * v.y + m[10] * v.z};
}

// Without a tag the weapon sits at the model's origin and faces +z.
const matrix4x4f& MountTransform(const GunManager::WeaponMount* mount) {
    return mount->tag ? mount->tag->GetGlobalTransform() : matrix4x4f::Identity;
}

} // namespace

void GunManager::StaticUpdate(const StepContext& step) {
    const float timeStep = step.length;
    // A stop is reported for one step: the pending bits become m_stoppedFiring now and are
    // replaced at the next step. While any are shown m_setsClear stays false, so that the next
    // step comes back to clear them.
    if (!m_setsClear) {
        m_stoppedFiring = m_stoppedFiringPending;
        m_stoppedFiringPending.reset();
        m_firedThisUpdate.reset();
        m_setsClear = m_stoppedFiring.none();
    }
    if (m_weapons.empty()) {
        if (m_isAnyFiring)
            m_isAnyFiring = false;
        return;
    }
    const matrix3x3d& orient = m_owner->GetOrient();
    const double now = step.time;
    bool anyFiring = false;
    for (uint32_t i = 0; i < m_weapons.size(); ++i) {
        Weapon& weapon = m_weapons[i];
        const WeaponGroup& group = m_groups[weapon.group];
        if (group.target) {
            const Body* target = group.target;
            const vector3d p = target->GetPositionRelTo(m_owner);
            const vector3d v = target->GetVelocityRelTo(m_owner->GetFrame()) - m_owner->GetVelocity();
            vector3d a(0.0);
            if (target->IsType(OBJECT_DYNAMICBODY) && target->GetMass() != 0.0)
                a = static_cast<const DynamicBody*>(target)->GetLastForce() / target->GetMass();
            // Multiplying with the vector on the left applies the transpose of orient, which turns
            // the values into the ship's own axes; FireWeapon uses orient * v for the way back.
            UpdateWeaponAim(weapon, p * orient, v * orient, a * orient);
        } else {
            weapon.aimDirection = vector3f(0.f, 0.f, 1.f);
            weapon.leadPosition = vector3d(0.0);
        }

        weapon.temperature =
            std::max(0.f, weapon.temperature - weapon.data.cooling * m_coolingBoost * timeStep);

        // Heat is tested once, before the step's shots, so the temperature can end above overheat
        // and hold the weapon back until it cools. Firing without targeting skips the gimbal test.
        const bool canFire = weapon.data.overheat > weapon.temperature &&
                             (group.fireWithoutTargeting || (group.target && weapon.withinGimbal));
        if (group.firing && canFire && now >= weapon.nextFireTime) {
            const double period = 60.0 / weapon.data.rpm;
            // Counts the shots due up to timeStep past now. At 600 rpm the period is 0.1 s; a
            // weapon due now in a 0.25 s step fires floor(2.5) + 1 = 3 shots, and its next one is
            // due 0.3 s from now.
            const double shots = std::floor((now - weapon.nextFireTime + timeStep) / period) + 1.0;
            const uint32_t n = uint32_t(std::clamp(shots, 1.0, double(kMaxShotsPerStep)));
            for (uint32_t s = 0; s < n; ++s)
                FireWeapon(weapon, step.space);
            weapon.nextFireTime += n * period;
            m_firedThisUpdate.set(i);
            m_setsClear = false;
        }
        if (group.firing) {
            // Time spent held back by heat or the gimbal is not saved up for a burst later.
            weapon.nextFireTime = std::max(weapon.nextFireTime, now);
            anyFiring = true;
        }
    }
    m_isAnyFiring = anyFiring;
}

void GunManager::UpdateWeaponAim(Weapon& weapon, const vector3d& position, const vector3d& velocity,
                                 const vector3d& acceleration) {
    const matrix4x4f& mount = MountTransform(weapon.mount);
    if (weapon.data.type == 0) {
        const vector3d p = position - vector3d(mount.GetTranslate());
        const double s = weapon.data.projectile.speed;
        // Solves |p + v t| = s t for the time t at which a shot of speed s meets the target. A
        // negative D means that they never meet, and the aim stays on the target's present place.
        const double A = p.LengthSqr();
        const double B = 2.0 * velocity.Dot(p);
        const double D = B * B - 4.0 * A * (velocity.LengthSqr() - s * s);
        weapon.leadPosition = p;
        if (D >= 0.0) {
            // A zero divisor gives inf or NaN, which the range test refuses.
            const double t = 2.0 * A / (std::sqrt(D) - B);
            // For a target at rest 1000 m away and s = 500, A = 1e6, B = 0 and D = 1e12, so t =
            // 2e6 / 1e6 = 2 s. Acceleration has no part in finding t and is added afterwards. A
            // shot that would expire before t gets no lead.
            if (t >= 0.0 && t <= weapon.data.projectile.lifespan)
                weapon.leadPosition = p + velocity * t + acceleration * (t * t * 0.5);
        }
    } else if (weapon.data.type == 1) {
        weapon.leadPosition = position;
    }
    const vector3d d = weapon.leadPosition.Normalized();
    const vector3f l = RotateBack(mount, vector3f(float(d.x), float(d.y), float(d.z)));
    const vector2f& limit = weapon.mount->gimbalLimit;
    // The limits form an ellipse, not a box: with limits 1 and 0.5, ratios of 0.8 and 0.4 give
    // 0.64 + 0.64 = 1.28 and are outside, though each is within its own limit. The test of l.z is
    // needed because a target behind gives the same ratios as one in front.
    const float gx = (l.x / l.z) / limit.x, gy = (l.y / l.z) / limit.y;
    // NaN from a zero limit fails the test: outside the gimbal.
    weapon.withinGimbal = l.z > 0 && gx * gx + gy * gy <= 1.f;
    weapon.aimDirection = weapon.withinGimbal ? l : vector3f(0.f, 0.f, 1.f);
}

void GunManager::FireWeapon(Weapon& weapon, Space* space) {
    const WeaponData& data = weapon.data;
    uint32_t count = data.numBarrels;
    // Staggered barrels take turns, one shot a call. Otherwise each barrel fires and adds its own
    // heat, so 3 barrels at 2 heat add 6.
    if (data.staggerBarrels || data.numBarrels == 1) {
        weapon.lastBarrel = uint8_t((weapon.lastBarrel + 1) % data.numBarrels);
        count = 1;
    }
    const matrix4x4f& mount = MountTransform(weapon.mount);
    // The aim goes from the mount's space to the model's, then through orient to the axes of the
    // owner's position and velocity.
    const vector3f dirModel = Rotate(mount, weapon.aimDirection).Normalized();
    const vector3f start = mount.GetTranslate();
    const matrix3x3d& orient = m_owner->GetOrient();
    const vector3d dir = orient * vector3d(dirModel.x, dirModel.y, dirModel.z);
    const vector3d pos = orient * vector3d(start.x, start.y, start.z) + m_owner->GetPosition();
    const vector3d baseVel = m_owner->GetVelocity();
    for (uint32_t b = 0; b < count; ++b) {
        weapon.temperature += data.heatPerShot;
        if (data.projectile.beam)
            Beam::Add(space, m_owner, data.projectile, pos, baseVel, dir);
        else
            Projectile::Add(space, m_owner, data.projectile, pos, baseVel,
                            dir * double(data.projectile.speed));
    }
}
