/*
 * Turns a requested time acceleration into a granted one. Requests only store an index and a force
 * flag; UpdateTimeAccel weighs them against the player's flight state, nearby bodies and spin, and
 * passes the result to SetTimeAccel, which makes the change. A cap met in flight leaves the
 * request alone, so the rate climbs back once the cause is gone.
 */
#include <algorithm>

#include "core/PhysicsRate.h"
#include "game/Game.h"
#include "lua/LuaEvent.h"
#include "ship/Player.h"
#include "ship/PlayerShipController.h"
#include "ship/Propulsion.h"
#include "world/HyperspaceCloud.h"
#include "world/Space.h"

namespace {

// The highest index a body at distance d allows (none: the top index).
Game::TimeAccel CapForBody(double d, double physRadius) {
    if (d < 1000.0)
        return Game::TIMEACCEL_1X;
    // Small bodies count as 10000 in radius, and for huge ones the fixed margin is the nearer
    // bound. With radius 6000000 and d = 10000000, 1.1 r = 6600000 is passed but 2.5 r = 15000000
    // is not, which gives 100X.
    const double r = std::max(10000.0, physRadius);
    if (d < std::min(1.1 * r, r + 14959800.0))
        return Game::TIMEACCEL_10X;
    if (d < std::min(2.5 * r, r + 149598000.0))
        return Game::TIMEACCEL_100X;
    if (d < std::min(5.0 * r, r + 1495980000.0))
        return Game::TIMEACCEL_1000X;
    if (d < std::min(500.0 * r, r + 14959800000.0))
        return Game::TIMEACCEL_10000X;
    return Game::TIMEACCEL_HYPERSPACE;
}

// Faster spin allows less: w = 0.05 is above 0.02 but not 0.2, so 100X. At 0.002 or below nothing
// is capped.
Game::TimeAccel CapForSpin(double w) {
    if (w > 2.0)
        return Game::TIMEACCEL_1X;
    if (w > 0.2)
        return Game::TIMEACCEL_10X;
    if (w > 0.02)
        return Game::TIMEACCEL_100X;
    if (w > 0.002)
        return Game::TIMEACCEL_1000X;
    return Game::TIMEACCEL_HYPERSPACE;
}

} // namespace

Game::TimeAccel Game::SetTimeAccel(TimeAccel t) {
    const TimeAccel old = m_timeAccel;
    // Under rotation damping, a change to another rate above 1X, downward too, first clears spin,
    // torque and turning thrust together, so that none is carried into the new step length.
    if (t != old && t > TIMEACCEL_1X && m_player && m_player->GetPlayerController() &&
        m_player->GetPlayerController()->GetRotationDamping()) {
        m_player->SetAngVelocity(vector3d(0.0));
        m_player->SetTorque(vector3d(0.0));
        if (Propulsion* propulsion = m_player->GetPropulsion())
            propulsion->SetAngThrusterState(vector3d(0.0));
    }
    if (t < old && m_space) {
        // Taken from the old rate, since the ships' last step was made with it.
        const float halfStep = float(s_timeAccelRates[old] * kPhysicsStep) * 0.5f;
        for (Body* body : m_space->GetBodies())
            if (body->IsType(OBJECT_SHIP))
                static_cast<Ship*>(body)->TimeAccelAdjust(halfStep);
    }
    m_timeAccel = t;
    if (old != TIMEACCEL_PAUSED && t == TIMEACCEL_PAUSED)
        EmitPauseState(true);
    else if (old == TIMEACCEL_PAUSED && t != TIMEACCEL_PAUSED)
        EmitPauseState(false);
    // Stored as the request too; otherwise the next UpdateTimeAccel would grant the earlier
    // request and end a pause set directly.
    if (t == TIMEACCEL_PAUSED || t == TIMEACCEL_HYPERSPACE) {
        m_requestedTimeAccel = t;
        m_forceTimeAccel = false;
    }
    return t;
}

void Game::RequestTimeAccel(TimeAccel t, bool force) {
    m_requestedTimeAccel = t;
    m_forceTimeAccel = force;
}

// Steps only from 1X up to 10000X. Outside that range the request stays, but the force flag is
// still replaced.
void Game::RequestTimeAccelInc(bool force) {
    if (m_requestedTimeAccel >= TIMEACCEL_1X && m_requestedTimeAccel < TIMEACCEL_10000X)
        m_requestedTimeAccel = TimeAccel(m_requestedTimeAccel + 1);
    m_forceTimeAccel = force;
}

void Game::RequestTimeAccelDec(bool force) {
    if (m_requestedTimeAccel > TIMEACCEL_1X && m_requestedTimeAccel <= TIMEACCEL_10000X)
        m_requestedTimeAccel = TimeAccel(m_requestedTimeAccel - 1);
    m_forceTimeAccel = force;
}

// True when a new rate was granted; a pause answers false even when it has just taken effect.
bool Game::UpdateTimeAccel() {
    m_timeAccelLimit = TimeAccelLimit::NONE;
    m_timeAccelLimitBody.clear();
    m_timeAccelLimitCargo = false;
    if (m_requestedTimeAccel == TIMEACCEL_PAUSED) {
        SetTimeAccel(TIMEACCEL_PAUSED);
        return false;
    }
    TimeAccel granted = m_requestedTimeAccel;
    // Lowers the grant to a cap, noting why when it does.
    const auto cap = [&](TimeAccel limit, TimeAccelLimit why, const Body* body = nullptr) {
        // An equal cap changes nothing, so the first cause to reach a limit stays the one
        // reported.
        if (limit >= granted)
            return;
        granted = limit;
        m_timeAccelLimit = why;
        m_timeAccelLimitBody = body ? body->GetLabel() : std::string();
        m_timeAccelLimitCargo = body && body->IsType(OBJECT_CARGOBODY);
    };
    switch (m_player->GetFlightState()) {
    case Ship::FlightState::HYPERSPACE:
        granted = m_requestedTimeAccel = TIMEACCEL_HYPERSPACE;
        m_forceTimeAccel = false;
        break;
    case Ship::FlightState::DOCKING:
    case Ship::FlightState::UNDOCKING:
    case Ship::FlightState::JUMPING:
        m_forceTimeAccel = false;
        // Lowers the request itself: 1000X becomes 10X and stays so after docking, until a new
        // request.
        granted = m_requestedTimeAccel = std::min(m_requestedTimeAccel, TIMEACCEL_10X);
        break;
    case Ship::FlightState::DOCKED:
    case Ship::FlightState::LANDED:
        break;
    case Ship::FlightState::FLYING:
        if (m_player->GetAlertStatus() == Ship::AlertStatus::SHIP_FIRING)
            cap(TIMEACCEL_1X, TimeAccelLimit::SHIP_FIRING);
        // Force skips the body and spin caps, but not the one for a firing ship above.
        if (m_forceTimeAccel)
            break;
        if (m_player->GetAlertStatus() == Ship::AlertStatus::SHIP_NEARBY) {
            cap(TIMEACCEL_10X, TimeAccelLimit::SHIP_NEARBY);
        } else {
            for (const Body* body : m_space->GetBodies()) {
                // The player is at distance 0 from itself and would hold the rate at 1X.
                if (body == m_player || body->IsType(OBJECT_HYPERSPACECLOUD))
                    continue;
                const double d = body->GetPositionRelTo(m_player).Length();
                cap(CapForBody(d, body->GetPhysRadius()), TimeAccelLimit::NEAR_BODY, body);
            }
        }
        if (!m_player->GetAICommand())
            cap(CapForSpin(m_player->GetAngVelocity().Length()), TimeAccelLimit::SPIN);
        break;
    }
    if (granted == m_timeAccel)
        return false;
    SetTimeAccel(granted);
    return true;
}
