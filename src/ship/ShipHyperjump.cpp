// The hyperjump: countdown, departure in a hyperspace cloud and arrival.

#include "galaxy/StarSystem.h"
#include "lua/LuaEvent.h"
#include "lua/LuaManager.h"
#include "lua/LuaRun.h"
#include "ship/Propulsion.h"
#include "ship/Ship.h"
#include "ship/ShipGame.h"
#include "world/Space.h"
#include "world/WorldGame.h"

// Only sets the countdown going; UpdateHyperspace does the rest. A refused request leaves a
// running countdown untouched, while an accepted one replaces it.
ShipJumpStatus Ship::InitiateHyperjumpTo(const SystemPath& dest, int warmupSeconds, double duration,
                                         const HyperjumpSounds& sounds, LuaRef checks) {
    if (dest.systemIndex == SystemPath::Unset || m_flightState != FlightState::FLYING || warmupSeconds < 1)
        return ShipJumpStatus::SAFETY_LOCKOUT;
    if (Space* space = World::CurrentSpace())
        if (const StarSystem* system = space->GetStarSystem())
            if (dest.IsSameSystem(system->GetPath()))
                return ShipJumpStatus::CURRENT_SYSTEM;
    m_hyperspace.dest = dest;
    m_hyperspace.countdown = float(warmupSeconds);
    m_hyperspace.now = false;
    m_hyperspace.duration = duration;
    m_hyperspace.checks = std::move(checks);
    for (int i = 0; i < 3; ++i)
        m_hyperspace.sounds[i] = sounds[i];
    // Each start and each abort takes a new number, which lets UpdateHyperspace notice that a
    // script changed the jump during its check.
    ++m_hyperspace.serial;
    return ShipJumpStatus::OK;
}

void Ship::AbortHyperjump() {
    m_hyperspace.countdown = 0;
    m_hyperspace.now = false;
    m_hyperspace.duration = 0;
    m_hyperspace.checks = LuaRef();
    ++m_hyperspace.serial;
}

// The jump takes two steps. The one that ends the countdown sets JUMPING and queues
// onShipLeaveSystem; the next one sets HYPERSPACE and swaps the ship for its cloud.
void Ship::UpdateHyperspace(const StepContext& step) {
    // A ship saved while JUMPING leaves at its first step after loading.
    if (m_hyperspace.now || (m_flightState == FlightState::JUMPING && m_hyperspace.countdown <= 0)) {
        m_hyperspace.now = false;
        if (m_flightState == FlightState::FLYING || m_flightState == FlightState::JUMPING) {
            AIClearInstructions();
            SetFlightState(FlightState::HYPERSPACE);
            EnterHyperspace(step);
        }
    }
    if (m_hyperspace.countdown <= 0)
        return;
    // The script's check runs at every step of the countdown, and a false answer aborts the jump.
    // A value that is not a function is popped and ignored.
    if (m_hyperspace.checks.IsValid()) {
        lua_State* L = m_hyperspace.checks.GetLua();
        m_hyperspace.checks.PushCopyToStack();
        if (lua_isfunction(L, -1)) {
            const uint32_t jump = m_hyperspace.serial;
            cv_lua_checked_call(L, 0, 1);
            const bool ok = lua_toboolean(L, -1);
            lua_pop(L, 1);
            // The check aborted this jump (or started another): whatever it
            // answers, this countdown is over.
            if (m_hyperspace.serial != jump)
                return;
            if (!ok) {
                AbortHyperjump();
                return;
            }
        } else {
            lua_pop(L, 1);
        }
    }
    m_hyperspace.countdown -= step.length;
    // The gear must be fully up, not merely rising, when the countdown ends.
    if (m_hyperspace.countdown <= 0 && m_wheelState == 0.0f) {
        m_hyperspace.countdown = 0;
        m_hyperspace.now = true;
        SetFlightState(FlightState::JUMPING);
        OnLeaveSystem();
    } else if (m_wheelState != 0.0f && IsType(OBJECT_PLAYER)) {
        // The player's jump is cancelled as soon as the gear is not fully up, at any point of the
        // countdown; other ships have until its end.
        AbortHyperjump();
        ShipGame::Get().PlaySfxFromBody("Missile_Inbound", this, 1.0f);
    } else if (m_hyperspace.countdown <= 0) {
        // Another ship's gear is not up when the countdown ends: no jump.
        AbortHyperjump();
    }
}

void Ship::EnterHyperspace(const StepContext& step) {
    ShipGame::Get().PlaySfxFromBody(m_hyperspace.sounds[0].c_str(), this, 1.0f);
    Body* cloud = ShipGame::Get().MakeDepartureCloud(this, step.time, step.time + m_hyperspace.duration);
    m_hyperspaceCloud = cloud;
    if (!cloud)
        return;
    // The frame goes first, since the position is given relative to it.
    cloud->SetFrame(GetFrame());
    cloud->SetPosition(GetPosition());
    if (Space* space = step.space) {
        // The ship is removed rather than killed, as it has to come out again through EnterSystem.
        space->RemoveBody(this);
        space->AddBody(cloud);
    }
}

void Ship::OnLeaveSystem() {
    LuaEvent::Queue("onShipLeaveSystem", this);
}

void Ship::OnEnterSystem() {
    m_hyperspaceCloud = nullptr;
}

// The cloud is forgotten before the ship flies again, and the event is queued last. The change to
// FLYING starts the launch lock here too.
void Ship::EnterSystem() {
    OnEnterSystem();
    SetFlightState(FlightState::FLYING);
    LuaEvent::Queue("onShipEnterSystem", this);
}
