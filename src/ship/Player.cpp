/*
 * Adds to a ship what the person flying it sees, hears and controls: targets, sounds, alerts, log
 * messages, script events and a cockpit. Many overrides call the Ship version first and react to
 * its result, while EnterHyperspace replaces it with a request to PlayerGame. Targets and cruise
 * settings live in the PlayerShipController, which one constructor creates and the other insists
 * on, and the accessors here pass through to it. StaticUpdate drives the hull creaking and the
 * cockpit, and the manoeuvre getters read the global transfer planner.
 */
#include "ship/Player.h"

#include <cmath>

#include "app/CvGlobals.h"
#include "app/GameConfig.h"
#include "app/InputManager.h"
#include "core/Lang.h"
#include "core/Random.h"
#include "core/SavedGameCorruptException.h"
#include "galaxy/SystemBody.h"
#include "lua/LuaEvent.h"
#include "lua/LuaManager.h"
#include "lua/LuaObject.h"
#include "lua/LuaRun.h"
#include "scenegraph/FindModel.h"
#include "ship/Axes.h"
#include "ship/PlayerGame.h"
#include "ship/PlayerShipController.h"
#include "ship/Propulsion.h"
#include "ship/Sensors.h"
#include "ship/ShipCockpit.h"
#include "ship/ShipGame.h"
#include "ship/SpaceStation.h"
#include "ship/TransferPlanner.h"
#include "world/Frame.h"

using FlightControlState = ShipControllerFlightControlState;

namespace {

// Shared by the whole program: a new sound on a handle stops its last one.
Sound::Handle s_hyperdriveSound;
Sound::Handle s_landingGearSound;

} // namespace

Player::Player(const ShipType::Id& type) : Ship(type) {
    SetController(new PlayerShipController());
    InitCockpit();
}

Player::Player(const nlohmann::json& obj, Space* space) : Ship(obj, space) {
    // The ship's part made the controller its save names: the player's
    // ship is flown by the player's controller alone.
    if (GetController()->GetType() != 1)
        throw SavedGameCorruptException();
    InitCockpit();
}

Player::~Player() = default;

void Player::RegisterRestorer() {
    Body::RegisterRestorer(OBJECT_PLAYER, [](const nlohmann::json& obj, Space* space) -> Body* {
        return new Player(obj, space);
    });
}

PlayerShipController* Player::GetPlayerController() const {
    // The unchecked cast relies on the constructors: one installs this controller type and the
    // other refuses a save that names a different one.
    return static_cast<PlayerShipController*>(GetController());
}

Body* Player::GetCombatTarget() const {
    return GetPlayerController()->GetCombatTarget();
}
Body* Player::GetNavTarget() const {
    return GetPlayerController()->GetNavTarget();
}
Body* Player::GetFollowTarget() const {
    return GetPlayerController()->GetFollowTarget();
}
void Player::SetCombatTarget(Body* target, bool setFollowTo) {
    GetPlayerController()->SetCombatTarget(target, setFollowTo);
}
void Player::SetNavTarget(Body* target) {
    GetPlayerController()->SetNavTarget(target);
}
void Player::SetFollowTarget(Body* target) {
    GetPlayerController()->SetFollowTarget(target);
}
void Player::ChangeCruiseSpeed(double delta) {
    GetPlayerController()->ChangeCruiseSpeed(delta);
}

bool Player::IsManuallyPiloted() const {
    return !AIIsActive();
}

void Player::LowHullWarning() {
    if (!IsDead() && GetHullPercent() < 25.0f)
        ShipGame::Get().PlaySfxFromBody("warning", this, 0.5f);
}

bool Player::OnDamage(Body* attacker, float kilograms, const CollisionContact& contact) {
    // The base call comes first so that the warning judges the hull after this hit.
    const bool result = Ship::OnDamage(attacker, kilograms, contact);
    LowHullWarning();
    return result;
}

bool Player::DoDamage(float amount) {
    const bool result = Ship::DoDamage(amount);
    // The damage sets the chance of a sound: an amount of 30 gives p = 0.3, which is compared with
    // a random number.
    const float p = amount * 0.01f;
    if (double(p) > Cv::rng.NextUnit()) {
        LowHullWarning();
        // Both sides carry the factor 0.01, so this compares hull mass with damage. With a hull
        // mass of 20, an amount of 30 plays the medium sound and 10 the small one.
        const char* name = float(GetShipType()->hullMass) * 0.01f > p ? "Hull_hit_Small" : "Hull_Hit_Medium";
        ShipGame::Get().PlaySfxFromBody(name, this, 1.0f);
    }
    return result;
}

void Player::NotifyRemoved(const Body* removed) {
    GetSensors().Forget(removed);
    PlayerShipController::ForgetLastTargetAhead(removed);
    PlayerShipController* c = GetPlayerController();
    // Cleared before the combat target is handled, so that a ship which was both leaves the
    // navigation slot free for its cloud. A different navigation target is kept.
    if (removed == c->GetNavTarget())
        c->SetNavTarget(nullptr);
    if (removed == c->GetCombatTarget()) {
        c->SetCombatTarget(nullptr, false);
        // A combat target that jumped away leaves its departure cloud.
        if (!c->GetNavTarget() && removed->IsType(OBJECT_SHIP))
            c->SetNavTarget(static_cast<const Ship*>(removed)->GetHyperspaceCloud());
    }
    if (removed == c->GetFollowTarget()) {
        c->SetFollowTarget(nullptr);
        // Fixed-speed flight ends with the loss of the followed body; other control states are
        // left as they are.
        if (c->GetFlightControlState() == FlightControlState::CONTROL_FIXSPEED)
            c->SetFlightControlState(FlightControlState::CONTROL_MANUAL);
    }
    Ship::NotifyRemoved(removed);
}

void Player::StaticUpdate(const StepContext& step) {
    Ship::StaticUpdate(step);
    UpdateHullStress(step.InverseRate());
    if (m_cockpit)
        m_cockpit->Update(this, step.length);
}

void Player::UpdateHullStress(float inverseRate) {
    // Acceleration comes from the last force, and jerk is its change since the previous call times
    // the inverse rate: a change of 0.1 at a rate of 60 gives a jerk of 6.
    const vector3d a = GetLastForce() / GetMass();
    m_lastJerk = (a - m_lastAcceleration) * double(inverseRate);
    const vector3d up = Axes::Column(GetInterpOrient(), 1);
    // Only the parts along the ship's up axis count, and both must pass. The acceleration tested
    // is the previous call's, as m_lastAcceleration is replaced at the end.
    if (std::fabs(up.Dot(m_lastAcceleration)) > 10.0 && std::fabs(up.Dot(m_lastJerk)) > 2.5) {
        if (!m_creakSound.IsPlaying()) {
            // Limited to 0 .. 0.3: a small jerk must not give a negative gain.
            const float v = std::clamp((float(m_lastJerk.Length()) - 50.0f) * 0.05f, 0.0f, 0.3f);
            // The volume is fixed when the sound starts, because this block is skipped while it
            // plays. A jerk of 52 gives 0.1, and 56 or more gives the full 0.3.
            m_creakSound.Play("metal_creaking", v, v, Sound::OpRepeat);
            m_creakSound.RampVolume(v, v, 0.3f, 0.3f);
        }
    } else if (m_creakSound.IsPlaying()) {
        m_creakSound.FadeOut(1.5f, 0);
    }
    // Stored last, since the jerk and the creak test above both need the old value.
    m_lastAcceleration = a;
}

bool Player::SetWheelState(bool down) {
    // When the ship refuses the change, neither the sound nor the cruise direction may follow.
    if (!Ship::SetWheelState(down))
        return false;
    s_landingGearSound.Play(down ? "UC_out" : "UC_in", 1.0f, 1.0f, 0);
    // Lowered gear makes cruise control act along the up direction, and raised gear returns it to
    // forward.
    GetPlayerController()->SetCruiseDirection(down ? CruiseDirection::CRUISE_UP
                                                   : CruiseDirection::CRUISE_FWD);
    return true;
}

ShipJumpStatus Player::InitiateHyperjumpTo(const SystemPath& dest, int warmupSeconds, double duration,
                                           const HyperjumpSounds& sounds, LuaRef checks) {
    const ShipJumpStatus status = Ship::InitiateHyperjumpTo(dest, warmupSeconds, duration, sounds, checks);
    if (status == ShipJumpStatus::OK)
        s_hyperdriveSound.Play(m_hyperspace.sounds[1].c_str(), 1.0f, 1.0f, 0);
    return status;
}

void Player::AbortHyperjump() {
    // Played on the same handle as the sound from InitiateHyperjumpTo, so it cuts that one off.
    s_hyperdriveSound.Play(m_hyperspace.sounds[2].c_str(), 1.0f, 1.0f, 0);
    Ship::AbortHyperjump();
}

Missile* Player::SpawnMissile(const MissileDef& def, Body* target) {
    Missile* missile = Ship::SpawnMissile(def, target);
    if (missile)
        Sound::PlaySfx("Missile_launch", 1.0f, 1.0f, 0);
    return missile;
}

void Player::SetShipType(const ShipType::Id& shipId) {
    Ship::SetShipType(shipId);
    // The cockpit model depends on the ship type, so it is chosen again for the new one.
    InitCockpit();
}

void Player::SetAlertState(AlertStatus status) {
    // Read before Ship::SetAlertState at the end stores the new status, because the messages
    // depend on the change.
    const AlertStatus old = GetAlertStatus();
    const auto log = [](const char* text) { PlayerGame::Get().GameLog(text); };
    switch (status) {
    case AlertStatus::NONE:
        if (old != AlertStatus::NONE)
            log(Lang::ALERT_CANCELLED);
        break;
    case AlertStatus::SHIP_NEARBY:
        // Coming from any other alert this is a step down; coming from NONE it is a first
        // sighting.
        log(old != AlertStatus::NONE ? Lang::DOWNGRADING_ALERT_STATUS : Lang::SHIP_DETECTED_NEARBY);
        Sound::PlaySfx("OK", 1.0f, 1.0f, 0);
        break;
    case AlertStatus::SHIP_FIRING:
        log(Lang::LASER_FIRE_DETECTED);
        Sound::PlaySfx("warning", 0.2f, 0.2f, 0);
        break;
    case AlertStatus::MISSILE_DETECTED:
        log(Lang::MISSILE_DETECTED);
        Sound::PlaySfx("warning", 0.2f, 0.2f, 0);
        break;
    }
    Ship::SetAlertState(status);
}

void Player::OnLeaveSystem() {
    Ship::OnLeaveSystem();
    LuaEvent::Queue("onLeaveSystem", static_cast<Ship*>(this));
}

void Player::EnterHyperspace(const StepContext&) {
    s_hyperdriveSound.Play(m_hyperspace.sounds[0].c_str(), 1.0f, 1.0f, 0);
    PlayerShipController* c = GetPlayerController();
    // The targets belong to the system being left, so they are dropped together with the control
    // mode and thruster levels that acted on them.
    c->SetNavTarget(nullptr);
    c->SetCombatTarget(nullptr, false);
    c->SetFollowTarget(nullptr);
    c->SetFlightControlState(FlightControlState::CONTROL_MANUAL);
    GetPropulsion()->ClearAngThrusterState();
    GetPropulsion()->ClearLinThrusterState();
    PlayerGame::Get().WantHyperspace();
}

void Player::OnDocked(SpaceStation* station, int port) {
    Ship::OnDocked(station, port);
    LuaEvent::Queue("onPlayerDocked", static_cast<Ship*>(this), station, port);
}

void Player::OnUndocked(SpaceStation* station, int port) {
    Ship::OnUndocked(station, port);
    LuaEvent::Queue("onPlayerUndocked", static_cast<Ship*>(this), station, port);
}

void Player::OnEnterSystem() {
    GetPlayerController()->SetFlightControlState(FlightControlState::CONTROL_MANUAL);
}

void Player::InitCockpit() {
    // Dropped first, so that each early return below leaves no cockpit; the users of m_cockpit
    // test for null.
    m_cockpit.reset();
    if (!Cv::config || Cv::config->Int("EnableCockpit", 0) == 0)
        return;
    std::string name;
    const std::string& typeCockpit = GetShipType()->cockpitName;
    // The ship type's own cockpit is preferred, then the default model. If neither is found, the
    // name stays empty and the ship flies without a cockpit.
    if (!typeCockpit.empty() && Cv::FindModel(typeCockpit, false))
        name = typeCockpit;
    else if (Cv::FindModel("default_cockpit", false))
        name = "default_cockpit";
    if (name.empty())
        return;
    m_cockpit = std::make_unique<ShipCockpit>(name, this);
    m_cockpit->OnActivated(this);
}

void Player::OnCockpitActivated() {
    if (m_cockpit)
        m_cockpit->OnActivated(this);
}

void Player::DoFixspeedTakeoff(SpaceStation* station) {
    PlayerShipController* c = GetPlayerController();
    c->SetCruiseDirection(CruiseDirection::CRUISE_UP);
    SetFlightState(FlightState::FLYING);
    c->SetFlightControlState(FlightControlState::CONTROL_FIXSPEED);
    // ChangeCruiseSpeed takes a difference, so this asks for a speed of 2 whatever the present
    // one: from 30 it passes -28.
    c->ChangeCruiseSpeed(2.0 - c->GetCruiseSpeed());
    // A ground station, or none, needs only the climb set up above; the rest matches the motion of
    // an orbiting station.
    if (!station || station->IsGroundStation())
        return;
    c->SetFollowTarget(station);
    c->SetFollowMode(FollowMode::FOLLOW_ORI);
    // Carried along by the station's spin, with a push up out of the bay.
    const vector3d p = GetPosition();
    const vector3d w = station->GetAngVelocity();
    const vector3d up = Axes::Column(GetOrient(), 1);
    SetAngVelocity(w);
    SetPosition(p + up * 0.01);
    // The cross product is the speed of a point turning with the station about the frame's origin:
    // a spin of 0.1 with p 100 away at right angles gives 10. It uses p from before the small
    // shift, and without it the bay would sweep into the ship.
    SetVelocity(w.Cross(p) + up * 0.05);
}

void Player::FireMissileAt(Body* target) {
    // On success the method and the ship itself are on the Lua stack.
    if (!PushScriptMethod("FireMissileAt"))
        return;
    lua_State* L = Lua::manager->GetLuaState();
    lua_pushstring(L, "any");
    LuaObject<Body>::PushToLua(L, target);
    // The three arguments are the ship, "any" and the target. The single result is popped below to
    // leave the stack balanced.
    cv_lua_checked_call(L, 3, 1);
    lua_pop(L, 1);
}

int Player::GetManeuverTime() const {
    // A zero velocity offset means that no manoeuvre is planned. GetManeuverVelocity uses the same
    // test.
    if (!Cv::planner || Cv::planner->GetOffsetVel() == vector3d(0.0))
        return 0;
    return int(Cv::planner->GetStartTime());
}

vector3d Player::GetManeuverVelocity() const {
    const Frame* frame = Frame::GetFrame(GetFrame());
    // A rotating frame's spin would distort the velocities, so its parent is used to find the body
    // being orbited.
    if (frame && frame->IsRotFrame())
        frame = Frame::GetFrame(frame->GetParent());
    const SystemBody* body = frame ? frame->GetSystemBody() : nullptr;
    if (!Cv::planner || Cv::planner->GetOffsetVel() == vector3d(0.0) || !body)
        return vector3d(0.0);
    const Orbit orbit = ComputeOrbit();
    // A semi-major axis of 0 is taken as having no usable orbit, so there is nothing to compare
    // the plan with.
    if (orbit.GetSemiMajorAxis() == 0)
        return vector3d(0.0);
    const BodySuperType super = body->GetSuperType();
    // The stored mass is scaled by the kind of body: a value of 2 becomes 3.97784e30 for a star
    // and 1.19484e25 for a planet.
    const double unit = super == SUPERTYPE_NONE || super == SUPERTYPE_STAR ? 1.98892e30 : 5.9742e24;
    const double mass = body->mass.AsDouble() * unit;
    // Finds when the present orbit passes the planned position, so that both velocities below
    // belong to the same point.
    const double t = orbit.TimeAtPosition(Cv::planner->GetPosition(), mass);
    // The result is the change of velocity to make: a planned (0, 0, 1050) against an orbital (0,
    // 0, 1000) gives (0, 0, 50).
    return Cv::planner->GetVel() - orbit.VelocityAtTime(mass, t);
}
