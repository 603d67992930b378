// Contacts, hits, the explosion, the ECM and the alert status.

#include <chrono>
#include <cmath>
#include <ctime>
#include <string>

#include "collision/CollisionContact.h"
#include "core/Log.h"
#include "core/Random.h"
#include "lua/LuaEvent.h"
#include "lua/LuaManager.h"
#include "lua/LuaObject.h"
#include "lua/LuaRun.h"
#include "ship/GunManager.h"
#include "ship/Missile.h"
#include "ship/Propulsion.h"
#include "ship/Ship.h"
#include "ship/ShipGame.h"
#include "world/CargoBody.h"
#include "world/Sfx.h"
#include "world/SfxManager.h"
#include "world/ShieldsComponent.h"
#include "world/Space.h"
#include "world/WorldGame.h"

namespace {

// The enum's value is the index into this table, so the names must keep the order of
// ShipAlertStatus, and a new status needs an entry here or the read runs past the end.
const char* AlertName(ShipAlertStatus s) {
    static const char* names[] = {"NONE", "SHIP_NEARBY", "SHIP_FIRING", "MISSILE_DETECTED"};
    return names[int(s)];
}

} // namespace

// The early returns skip both the onShipCollided event and DynamicBody::OnCollision. They cover a
// station contact with bit 0 or 1 of flags set, a dead or scooped container, and a planet met
// while not flying or slower than 30.
bool Ship::OnCollision(Body* other, uint32_t flags, double relVel) {
    if (other->IsType(OBJECT_SPACESTATION) && (flags & 3))
        return true;
    // A container taken aboard by an earlier contact of this step is no
    // longer there: its other contacts neither bump nor damage the ship.
    if (other->IsType(OBJECT_CARGOBODY) && other->IsDead())
        return false;
    if (PropertyNumber("cargo_scoop_cap") > 0 && other->IsType(OBJECT_CARGOBODY)) {
        auto* cargo = static_cast<CargoBody*>(other);
        if (ScoopCargo(cargo)) {
            cargo->Scoop();
            return true;
        }
    }
    if (other->IsType(OBJECT_PLANET)) {
        if (m_flightState != FlightState::FLYING)
            return false;
        // A slow touch only asks for a landing; TestLanded decides on it from the gear, the
        // attitude and the launch lock.
        if (GetVelocity().Length() < 30) {
            m_testLanded = true;
            return true;
        }
    }
    if (other->IsType(OBJECT_SHIP) || other->IsType(OBJECT_SPACESTATION) || other->IsType(OBJECT_PLANET) ||
        other->IsType(OBJECT_STAR) || other->IsType(OBJECT_CARGOBODY))
        LuaEvent::Queue("onShipCollided", this, other);
    return DynamicBody::OnCollision(other, flags, relVel);
}

// The script method OnScoopCargo decides: the container is taken only if its answer counts as true
// in Lua. One that is turned down goes on to the ordinary collision in OnCollision.
bool Ship::ScoopCargo(CargoBody* cargo) {
    if (!Lua::manager)
        return false;
    lua_State* L = Lua::manager->GetLuaState();
    const int top = lua_gettop(L);
    // The scripts count what they take by the cargo value's name. A mod's
    // value that names itself no text now (its GetName changed since the
    // container was made) is left floating rather than failing the scripts.
    cargo->GetCargo().PushCopyToStack();
    std::string why;
    if (!CargoBody::NameOf(L, -1, why)) {
        lua_settop(L, top);
        Log::Error("A ship left a container unscooped, as its cargo value {}", why);
        return false;
    }
    lua_pop(L, 1);
    if (!PushScriptMethod("OnScoopCargo"))
        return false;
    cargo->GetCargo().PushCopyToStack();
    lua_pushinteger(L, cargo->GetQuantity());
    // The count of 3 covers the two values pushed here and one more, so PushScriptMethod has to
    // leave the function and its first argument on the stack.
    cv_lua_checked_call(L, 3, 1);
    const bool taken = lua_toboolean(L, -1);
    lua_settop(L, top);
    return taken;
}

// The shield takes the damage first and the hull gets what is left: with 3 t of shield, 5 t of
// damage empties the shield and costs the hull 2 t. The hull figure may drop below zero here; the
// callers test for that and call Explode, so a hull at exactly 0 survives.
void Ship::TakeHullDamage(float tonnes) {
    if (m_shieldMassLeft > 0) {
        if (m_shieldMassLeft > tonnes) {
            m_shieldMassLeft -= tonnes;
            tonnes = 0;
        } else {
            tonnes -= m_shieldMassLeft;
            m_shieldMassLeft = 0;
        }
        properties.Set("shieldMassLeft", double(m_shieldMassLeft));
    }
    // The cooldown restarts on every hit, even one that the shield absorbs whole.
    m_shieldCooldown = 1;
    m_hullMassLeft -= tonnes;
    properties.Set("hullMassLeft", double(m_hullMassLeft));
    properties.Set("hullPercent", double(GetHullPercent()));
}

bool Ship::OnDamage(Body* attacker, float kilograms, const CollisionContact& contact) {
    if (m_invulnerable) {
        ShipGame::Get().PlaySfxFromBody("Hull_hit_Small", this, 0.5f);
        return true;
    }
    if (IsDead())
        return true;
    const float d = kilograms * 0.001f;
    // Read before TakeHullDamage lowers it, or the hull's share below would come out wrong: 5 t
    // against 3 t of shield gives 2 t.
    const float before = m_shieldMassLeft;
    TakeHullDamage(d);
    // The transposed orientation turns the world offset of the contact into the ship's own axes.
    m_shields->AddHit(GetOrient().Transpose() * (contact.pos - GetPosition()));
    const float hullDamage = std::max(0.0f, d - before);
    if (m_hullMassLeft < 0) {
        if (attacker)
            LuaEvent::Queue("onShipDestroyed", this, attacker);
        Explode();
        return true;
    }
    if (kilograms > Cv::rng.NextUnit())
        SfxManager::Add(this, Sfx::TYPE_DAMAGE);
    // Hull damage is heard only above a thousandth of the type's hull mass. For a hull of 100 t
    // that means silence up to 0.1 t, the small sound below 1 t and the medium one from there on.
    if (hullDamage > m_type->hullMass / 1000.0f)
        ShipGame::Get().PlaySfxFromBody(
            m_type->hullMass * 0.01f > hullDamage ? "Hull_hit_Small" : "Hull_Hit_Medium", this, 1.0f);
    return true;
}

// Damage without an attacker: unlike OnDamage it queues no onShipDestroyed, and it divides by 100
// rather than 1000, so an amount of 50 is 0.5 t.
bool Ship::DoDamage(float amount) {
    if (m_invulnerable || IsDead())
        return true;
    const float d = amount * 0.01f;
    TakeHullDamage(d);
    // Heat and pressure strike nowhere in particular: a point within the
    // hull's reach, drawn anew each second of the wall clock.
    Random where(uint32_t(std::time(nullptr)));
    const double first = 2 * where.NextUnit() - 1, second = 2 * where.NextUnit() - 1,
                 third = 2 * where.NextUnit() - 1;
    m_shields->AddHit(vector3d(third, second, first) * (0.75 * GetPhysRadius()));
    if (m_hullMassLeft < 0)
        Explode();
    else if (d > Cv::rng.NextUnit())
        SfxManager::Add(this, Sfx::TYPE_DAMAGE);
    return true;
}

void Ship::Explode() {
    if (m_invulnerable)
        return;
    if (Space* space = World::CurrentSpace())
        space->KillBody(this);
    SfxManager::AddExplosion(this);
    ShipGame::Get().PlaySfxFromBody("Explosion_1", this, 1.0f);
    m_propulsion->ClearLinThrusterState();
    m_propulsion->ClearAngThrusterState();
}

Ship::ECMResult Ship::UseECM() {
    const int power = int(PropertyNumber("ecm_power_cap"));
    // Tested before the fitting, so a ship that loses its ECM during the recharge is still told
    // that it is recharging.
    if (m_ecmRecharge > 0)
        return ECM_RECHARGING;
    if (power < 1)
        return ECM_NOT_FITTED;
    ShipGame::Get().PlaySfxFromBody("ECM", this, 1.0f);
    m_ecmRecharge = GetECMRechargeTime();
    Space* space = World::CurrentSpace();
    if (!space)
        return ECM_ACTIVATED;
    for (Body* b : space->GetNearFinder().GetBodiesMaybeNear(this, 4000)) {
        if (b->GetFrame() != GetFrame() || b == this)
            continue;
        // The finder returns only candidates, so the true distance is measured here. Positions can
        // be subtracted because bodies of other frames were skipped above.
        const double d = (b->GetPosition() - GetPosition()).Length();
        if (d >= 4000)
            continue;
        if (b->IsType(OBJECT_MISSILE)) {
            // The chance falls evenly with distance: about three in four at 1000 and one in four
            // at 3000. The missile's owner is not asked, so the ship's own missiles are drawn for
            // too.
            if (Cv::rng.NextUnit() > d / 4000)
                static_cast<Missile*>(b)->ECMAttack(power);
        } else if (b->IsType(OBJECT_SPACESTATION)) {
            LuaEvent::Queue("unlawfulDischargeECM", this);
        }
    }
    return ECM_ACTIVATED;
}

float Ship::GetECMRechargeTime() const {
    return float(PropertyNumber("ecm_recharge_cap"));
}

// Keeps the script property in step with the field but queues no event; UpdateAlertState does
// that.
void Ship::SetAlertState(AlertStatus status) {
    m_alertStatus = status;
    properties.Set("alertStatus", std::string(AlertName(status)));
}

void Ship::UpdateAlertState(const StepContext& step) {
    if (m_radarLevel <= 0) {
        if (m_alertStatus != AlertStatus::NONE) {
            SetAlertState(AlertStatus::NONE);
            LuaEvent::Queue("onShipAlertChanged", this, "NONE");
        }
        return;
    }
    const double now = step.time;
    // Time has gone back behind the last scan. Without this reset no scan would run until the
    // clock caught up, and the old findings would stand.
    if (m_lastAlertUpdate > now) {
        m_lastAlertUpdate = 0;
        m_shipNear = m_shipFiring = m_missileDetected = false;
    }
    Space* space = step.space;
    if (space && now >= m_lastAlertUpdate + 1) {
        m_lastAlertUpdate = now;
        m_shipNear = m_shipFiring = m_missileDetected = false;
        // Only ships and missiles can raise an alert, and once a ship is near
        // only a firing one changes the outcome: the distance is measured
        // only where it can decide something.
        for (Body* b : space->GetNearFinder().GetCraftMaybeNear(this, 100000)) {
            if (b == this)
                continue;
            if (b->IsType(OBJECT_SHIP)) {
                const auto* other = static_cast<const Ship*>(b);
                const bool firing = other->m_guns && other->m_guns->IsFiring();
                if ((m_shipNear && !firing) || other->m_type->tag == ShipTypeTag::STATIC_SHIP ||
                    other->m_flightState == FlightState::LANDED ||
                    other->m_flightState == FlightState::DOCKED ||
                    b->GetPositionRelTo(this).LengthSqr() >= 1e10)
                    continue;
                m_shipNear = true;
                if (firing) {
                    m_shipFiring = true;
                    // Nothing found later could matter more, so the scan stops. One scan therefore
                    // never reports a firing ship and a missile together.
                    break;
                }
            } else if (b->IsType(OBJECT_MISSILE) && b->GetPositionRelTo(this).LengthSqr() < 1e10 &&
                       static_cast<const Missile*>(b)->GetOwner() != this) {
                m_missileDetected = true;
                break;
            }
        }
    }
    const AlertStatus before = m_alertStatus;
    const bool n = m_shipNear, f = m_shipFiring, m = m_missileDetected;
    switch (m_alertStatus) {
    case AlertStatus::NONE:
        if (n)
            SetAlertState(AlertStatus::SHIP_NEARBY);
        // The tests run on purpose without else: a later one overrides an earlier one, so the
        // strongest finding sets the status.
        if (f) {
            m_lastFiringAlert = now;
            SetAlertState(AlertStatus::SHIP_FIRING);
        }
        if (m) {
            m_lastFiringAlert = now;
            SetAlertState(AlertStatus::MISSILE_DETECTED);
        }
        break;
    case AlertStatus::SHIP_NEARBY:
        if (!n && !m)
            SetAlertState(AlertStatus::NONE);
        else if (f) {
            m_lastFiringAlert = now;
            SetAlertState(AlertStatus::SHIP_FIRING);
        } else if (m) {
            m_lastFiringAlert = now;
            SetAlertState(AlertStatus::MISSILE_DETECTED);
        }
        break;
    // SHIP_FIRING and MISSILE_DETECTED share this branch and do not change into each other. With a
    // ship still near, the alert holds for 60 s after the last threat: one last seen at 100 lapses
    // to SHIP_NEARBY at 160. With nothing near it ends at once.
    default:
        if (!n && !m)
            SetAlertState(AlertStatus::NONE);
        else if (f || m)
            m_lastFiringAlert = now;
        else if (now >= m_lastFiringAlert + 60)
            SetAlertState(AlertStatus::SHIP_NEARBY);
        break;
    }
    // Compared only after the switch, so passing through SHIP_NEARBY on the way to SHIP_FIRING
    // queues a single event.
    if (m_alertStatus != before)
        LuaEvent::Queue("onShipAlertChanged", this, AlertName(m_alertStatus));
}
