// The player's targets: setting them, choosing them by the keys, and firing
// a missile at the combat target.

#include <cmath>
#include <utility>
#include <vector>

#include "ship/Axes.h"
#include "ship/GunManager.h"
#include "ship/Player.h"
#include "ship/PlayerGame.h"
#include "ship/PlayerShipController.h"
#include "ship/Sensors.h"
#include "world/Frame.h"
#include "world/Space.h"
#include "world/WorldGame.h"

namespace {

// The body last chosen by TargetObjectAhead; only compared, never followed,
// and forgotten when it leaves the Space, so that a new body at its address
// is not mistaken for it.
const Body* s_lastTargetAhead = nullptr;

// Within 3 degrees of the view direction.
const double TargetConeCos = std::cos(0.05235987755982989);

bool IsInFramesOf(const Body* a, const Body* b) {
    for (FrameId f = b->GetFrame(); f.valid();) {
        const Frame* frame = Frame::GetFrame(f);
        if (!frame)
            break;
        if (frame->GetBody() == a)
            return true;
        f = frame->GetParent();
    }
    return false;
}

void SetGunTarget(Ship* ship, Body* target) {
    if (GunManager* guns = ship->GetComponent<GunManager>())
        guns->SetGroupTarget(0, target);
}

bool IsCombatKind(const Body* b) {
    return b->IsType(OBJECT_SHIP) || b->IsType(OBJECT_MISSILE);
}

} // namespace

void PlayerShipController::ForgetLastTargetAhead(const Body* removed) {
    if (!removed || removed == s_lastTargetAhead)
        s_lastTargetAhead = nullptr;
}

void PlayerShipController::SetNavTarget(Body* target) {
    m_navTarget = target;
    onChangeTarget.emit();
}

void PlayerShipController::SetFollowTarget(Body* target) {
    m_followTarget = target;
    m_followVelocity = target && m_ship ? target->GetVelocityRelTo(m_ship->GetFrame()) : vector3d(0.0);
    onChangeTarget.emit();
}

void PlayerShipController::SetCombatTarget(Body* target, bool setFollowTo) {
    if (setFollowTo)
        SetFollowTarget(target);
    m_combatTarget = target;
    if (m_ship)
        SetGunTarget(m_ship, target);
    onChangeTarget.emit();
}

bool PlayerShipController::TargetSortBefore(const Body* a, double da, const Body* b, double db) {
    if (std::fabs(da - db) / (da + db) < 0.05) {
        if (IsInFramesOf(a, b))
            return true;
        if (IsInFramesOf(b, a))
            return false;
    }
    return da < db;
}

void PlayerShipController::TargetObjectAhead() {
    Space* space = World::CurrentSpace();
    if (!space || !m_ship)
        return;
    vector3d offset(0.0);
    matrix3x3d orient = matrix3x3d::Identity;
    PlayerGame::Get().ShipCamera(offset, orient);
    auto candidates = space->BodiesInAngle(m_ship, offset, -Axes::Column(orient, 2), TargetConeCos);
    // The order is not a strict weak ordering (the frame rule is not
    // transitive), which a library sort may not be given: an insertion sort
    // only compares neighbours and stays within the list.
    for (size_t i = 1; i < candidates.size(); i++) {
        for (size_t j = i; j > 0; j--) {
            const auto& prev = candidates[j - 1];
            const auto& cur = candidates[j];
            if (!TargetSortBefore(cur.first, cur.second, prev.first, prev.second))
                break;
            std::swap(candidates[j - 1], candidates[j]);
        }
    }

    const double range = m_ship->GetRadarLevel() >= 1 ? 1e9 : 1e6;
    Body* fallback = nullptr;
    Body* choice = nullptr;
    for (const auto& [body, distance] : candidates) {
        const PhysicsObjectType type = body->GetType();
        if (type == OBJECT_PROJECTILE)
            continue;
        if ((type == OBJECT_SHIP || type == OBJECT_CARGOBODY || type == OBJECT_HYPERSPACECLOUD) &&
            distance > range)
            continue;
        const Body* current = IsCombatKind(body) ? m_combatTarget : m_navTarget;
        if (!fallback && body != current)
            fallback = body;
        if (s_lastTargetAhead) {
            if (s_lastTargetAhead == body)
                s_lastTargetAhead = nullptr;
        } else if (body != current) {
            choice = body;
            break;
        }
    }
    if (!choice)
        choice = fallback;
    s_lastTargetAhead = choice;

    if (choice && IsCombatKind(choice)) {
        m_combatTarget = choice;
        SetGunTarget(m_ship, choice);
    } else if (choice) {
        m_navTarget = choice;
    } else if (m_combatTarget) {
        m_combatTarget = nullptr;
        SetGunTarget(m_ship, nullptr);
    } else {
        m_navTarget = nullptr;
    }
    onChangeTarget.emit();
}

void PlayerShipController::CycleHostileTarget() {
    if (!m_ship || !m_ship->IsType(OBJECT_PLAYER))
        return;
    m_combatTarget = GetPlayer()->GetSensors().FindHostileTarget(1, m_combatTarget);
    SetGunTarget(m_ship, m_combatTarget);
    onChangeTarget.emit();
}

void PlayerShipController::FireMissileAtTarget() {
    if (!m_combatTarget || !m_ship || !m_ship->IsType(OBJECT_PLAYER))
        return;
    GetPlayer()->FireMissileAt(m_combatTarget);
}
