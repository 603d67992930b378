// The ship's AI interface: giving, running and clearing AI commands, and
// launching missiles.

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "core/EnumTables.h"
#include "lua/LuaEvent.h"
#include "ship/AICmdDock.h"
#include "ship/AICmdFlyAround.h"
#include "ship/AICmdFlyTo.h"
#include "ship/AICmdFormation.h"
#include "ship/AICmdHoldPosition.h"
#include "ship/AICmdKamikaze.h"
#include "ship/AICmdKill.h"
#include "ship/GunManager.h"
#include "ship/Missile.h"
#include "ship/Propulsion.h"
#include "ship/Ship.h"
#include "ship/ShipController.h"
#include "world/Space.h"
#include "world/WorldGame.h"

// Takes ownership of the controller and deletes the one held before; null leaves the ship without
// one.
void Ship::SetController(ShipController* controller) {
    m_controller.reset(controller);
    // ShipController::StaticUpdate steps the ship through this pointer with no null check, so it
    // has to be set before the controller's first step.
    if (controller)
        controller->m_ship = this;
}

// The caller has already constructed the new command when the old one is destroyed here, so two
// commands exist for a moment.
void Ship::SetAICommand(AICommand* command) {
    AIClearInstructions();
    m_curAICmd.reset(command);
}

void Ship::SetAIReserveFuel() {
    const double f = m_propulsion->thrusterFuel;
    // Half the fuel below 0.5, a flat 0.25 from there up: 0.3 reserves 0.15 and 0.8 reserves 0.25.
    // The two branches meet at 0.5 without a jump.
    m_propulsion->reserveFuel = std::clamp(f < 0.5 ? f * 0.5 : 0.25, 0.0, 1.0);
}

void Ship::AIHoldPosition() {
    SetAICommand(new AICmdHoldPosition(this));
}

void Ship::AIDock(SpaceStation* station) {
    SetAIReserveFuel();
    SetAICommand(new AICmdDock(this, station));
}

void Ship::AIKamikaze(Body* target) {
    SetAICommand(new AICmdKamikaze(this, target));
}

void Ship::AIFlyTo(Body* target) {
    SetAIReserveFuel();
    // A ship is joined in formation at a fixed offset; other bodies are flown to directly. The
    // target is dereferenced here, so it must not be null.
    if (target->IsType(OBJECT_SHIP))
        SetAICommand(new AICmdFormation(this, static_cast<Ship*>(target), vector3d(-1000, 0, 1000)));
    else
        SetAICommand(new AICmdFlyTo(this, target));
}

void Ship::AIKill(Ship* target) {
    SetAIReserveFuel();
    SetAICommand(new AICmdKill(this, target));
}

void Ship::AIOrbit(Body* body, double relativeAltitude) {
    SetAIReserveFuel();
    SetAICommand(new AICmdFlyAround(this, body, relativeAltitude, 2));
}

void Ship::AIClearInstructions() {
    if (!m_curAICmd)
        return;
    m_curAICmd.reset();
    SetDecelerating(false);
}

bool Ship::AIIsAttacking(const Body* body) const {
    if (!m_curAICmd || !body)
        return false;
    // The type tag is what makes each static_cast below valid; other commands never count as
    // attacking.
    switch (m_curAICmd->GetType()) {
    case ShipAICmdName::CMD_KILL:
        return static_cast<const AICmdKill*>(m_curAICmd.get())->GetTarget() == body;
    case ShipAICmdName::CMD_KAMIKAZE:
        return static_cast<const AICmdKamikaze*>(m_curAICmd.get())->GetTarget() == body;
    default:
        return false;
    }
}

// The buffer must hold at least AICommand::kStatusTextSize bytes.
void Ship::AIGetStatusText(char* buffer) const {
    if (m_curAICmd)
        m_curAICmd->GetStatusText(buffer);
    else
        std::snprintf(buffer, AICommand::kStatusTextSize, "AI inactive");
}

// Returns true when no command is left to run, false while one is still in progress or the launch
// lock holds the ship.
bool Ship::AITimeStep(const StepContext& step) {
    if (m_launchLockTimeout > 0)
        return false;
    SetDecelerating(false);
    if (!m_curAICmd) {
        // An idle player ship keeps its thruster levels, while other idle ships have thrust and
        // guns switched off so that nothing stays on from an earlier command.
        if (IsType(OBJECT_PLAYER))
            return true;
        m_propulsion->ClearLinThrusterState();
        m_propulsion->ClearAngThrusterState();
        if (m_guns)
            m_guns->SetAllGroupsFiring(false);
        return true;
    }
    if (!m_curAICmd->TimeStepUpdate(step))
        return false;
    m_curAICmd.reset();
    SetDecelerating(false);
    // The error is read before it is reset to NONE, so the event reports this command's result and
    // the next command starts without it. It also indexes the name table directly, so its values
    // must match the table's positions.
    const int error = GetAIError();
    SetAIError(int(ShipAIError::NONE));
    LuaEvent::Queue("onAICompleted", this, EnumTables::ShipAIError[error].name);
    return true;
}

void Ship::TimeAccelAdjust(float timeStep) {
    if (!m_curAICmd)
        return;
    // The velocity change that the current force gives over timeStep. With force 1000, mass 100
    // and timeStep 0.5 it is 5: a decelerating ship gains that 5, any other has 10 taken off.
    vector3d a = GetForce() * double(timeStep) / GetMass();
    if (!GetDecelerating())
        a = a * -2.0;
    SetVelocity(GetVelocity() + a);
}

void Ship::NotifyRemoved(const Body* removed) {
    if (m_curAICmd)
        m_curAICmd->OnDeleted(removed);
}

// A bad definition throws before anything is created; a ship that is not flying, or no current
// space, gives null.
Missile* Ship::SpawnMissile(const MissileDef& def, Body* target) {
    if (const char* error = Missile::CheckDefinition(def))
        throw std::invalid_argument(error);
    Space* space = World::CurrentSpace();
    if (m_flightState != FlightState::FLYING || !space)
        return nullptr;
    auto* missile = new Missile(this, def);
    missile->SetOrient(GetOrient());
    missile->SetFrame(GetFrame());
    const Aabb box = GetCollMesh() ? GetCollMesh()->GetAabb() : Aabb();
    // Starts 10 units under the lowest point of the ship's box, at its minimum z. A box minimum of
    // y -5 and z -20 gives (0, -15, -20) in the ship's axes, which the orientation then turns into
    // the frame's.
    missile->SetPosition(GetPosition() + GetOrient() * vector3d(0, box.min.y - 10, box.min.z));
    // Elements 2, 5 and 8 are the ship's z axis, which points backwards, so subtracting it sends
    // the missile off 40 faster than the ship in the forward direction.
    missile->SetVelocity(GetVelocity() - vector3d(GetOrient()[2], GetOrient()[5], GetOrient()[8]) * 40.0);
    space->AddBody(missile);
    if (target)
        missile->AIKamikaze(target);
    return missile;
}
