// The ship's two updates of each physics step and the forces of the air.

#include <algorithm>
#include <cmath>

#include "core/Random.h"
#include "galaxy/SystemBody.h"
#include "lua/LuaEvent.h"
#include "scenegraph/Animation.h"
#include "scenegraph/Model.h"
#include "scenegraph/NavLights.h"
#include "ship/Axes.h"
#include "ship/BodySound.h"
#include "ship/GunManager.h"
#include "ship/PlayerGame.h"
#include "ship/Propulsion.h"
#include "ship/Sensors.h"
#include "ship/Ship.h"
#include "ship/ShipController.h"
#include "ship/ShipGame.h"
#include "sound/Sound.h"
#include "world/Frame.h"
#include "world/Space.h"

namespace {

// Zero counts as positive. In the drag terms this does not matter, since the squared speed is zero
// as well.
double SignOrPlus(double x) {
    return x >= 0 ? 1.0 : -1.0;
}

const char* FuelStatusName(PropulsionFuelStatus s) {
    switch (s) {
    case PropulsionFuelStatus::OK:
        return "OK";
    case PropulsionFuelStatus::WARNING:
        return "WARNING";
    // Any state other than the two above is reported to scripts as empty.
    default:
        return "EMPTY";
    }
}

// Ramps a looping engine sound toward its gains; one that is not playing
// starts silent first, so that it swells in.
void RampThrusterLoop(Sound::Handle& handle, const char* name, float left, float right, float rate) {
    handle.RampVolume(left, right, rate, rate);
    if (handle.IsPlaying())
        return;
    // The ramp set above was for a sound already playing; the newly started one needs its own, or
    // it would stay at zero volume.
    handle.Play(name, 0.0f, 0.0f, Sound::OpRepeat);
    handle.RampVolume(left, right, rate, rate);
}

} // namespace

// Null when the ship has no frame, the frame has no body, or the body is not a planet, so a
// non-null result also proves that the frame exists.
Body* Ship::FramePlanet() const {
    const Frame* frame = Frame::GetFrame(GetFrame());
    Body* body = frame ? frame->GetBody() : nullptr;
    return body && body->IsType(OBJECT_PLANET) ? body : nullptr;
}

void Ship::StaticUpdate(const StepContext& step) {
    const float dt = step.length;
    // Comes before the check for death, so the engine loops keep following the thruster levels of
    // a player's ship that has died.
    if (IsType(OBJECT_PLAYER))
        UpdateThrusterSounds();
    if (IsDead())
        return;
    m_controller->StaticUpdate(step);
    // Only the air of a planet's rotating frame heats the hull: elsewhere the
    // atmospheric force is zero, and the step need not read it or the mass.
    Body* planet = FramePlanet();
    // The frame needs no null check here, because FramePlanet found the planet through it.
    if (planet && Frame::GetFrame(GetFrame())->IsRotFrame()) {
        const double t = GetHullTemperature();
        if (t > 1)
            DoDamage(float(t));
    }
    if (m_flightState == FlightState::FLYING && planet) {
        double pressure, density;
        GetAtmosphericState(pressure, density);
        if (pressure > std::max(1, m_atmoShieldLevel) * m_type->atmosphericPressureLimit)
            DoDamage(float(pressure - m_type->atmosphericPressureLimit));
    }
    UpdateAlertState(step);
    UpdateFuelScoop(dt);
    // The lock runs down only in flight and is dropped by a jump. In the other states, such as
    // docked, it keeps its value.
    if (m_flightState == FlightState::FLYING)
        m_launchLockTimeout = std::max(0.0f, m_launchLockTimeout - dt);
    else if (m_flightState == FlightState::JUMPING || m_flightState == FlightState::HYPERSPACE)
        m_launchLockTimeout = 0;
    if (m_guns)
        m_guns->StaticUpdate(step);
    if (const GunManager* guns = m_guns)
        UpdateWeaponSounds(*guns);
    if (m_ecmRecharge > 0)
        m_ecmRecharge = std::max(0.0f, m_ecmRecharge - dt);
    if (m_shieldCooldown > 0)
        m_shieldCooldown = std::max(0.0f, m_shieldCooldown - dt);
    if (m_shieldMassLeft < m_shieldMass) {
        // An absent or zero booster counts as 1. Each unit of dt restores 0.4% of the full shield
        // mass, so empty shields fill over 250 units, or 125 with a booster of 2.
        double booster = PropertyNumber("shield_energy_booster_cap");
        if (booster == 0)
            booster = 1;
        m_shieldMassLeft =
            float(std::clamp(double(m_shieldMassLeft) + double(float(booster * 0.004)) * m_shieldMass * dt,
                             0.0, double(m_shieldMass)));
        static const StringName shieldMassLeft("shieldMassLeft");
        m_shieldMassLeftProperty.Write(properties, shieldMassLeft, double(m_shieldMassLeft));
    }
    if (m_wheelTransition != 0) {
        // A full movement takes about 3.3 units of dt (1 / 0.3). The clamp puts the state on
        // exactly 0 or 1 at the end, which is what makes the equality test below reliable.
        m_wheelState = std::clamp(m_wheelState + m_wheelTransition * 0.3f * dt, 0.0f, 1.0f);
        if (m_wheelState == 0.0f || m_wheelState == 1.0f) {
            m_wheelTransition = 0;
            // With the transition back at 0, TimeStepUpdate would skip the gear; this flag makes
            // it apply the final position once more.
            m_forceWheelUpdate = true;
            if (m_landingGearAnimation)
                GetModel()->SetAnimationActive(GetModel()->GetAnimationIndex(m_landingGearAnimation), false);
        }
    }
    if (m_testLanded)
        TestLanded();
    // The level only switches the repair on; the rate is the same for every level, and the hull
    // stops at the type's full mass.
    if (m_hullAutorepairLevel != 0 && m_hullMassLeft < float(m_type->hullMass)) {
        m_hullMassLeft = std::min(float(m_type->hullMass), m_hullMassLeft + 0.1f * dt);
        static const StringName hullMassLeft("hullMassLeft"), hullPercent("hullPercent");
        m_hullMassLeftProperty.Write(properties, hullMassLeft, double(m_hullMassLeft));
        m_hullPercentProperty.Write(properties, hullPercent, double(GetHullPercent()));
    }
    UpdateHyperspace(step);
}

void Ship::UpdateThrusterSounds() {
    // One sound of each kind for the whole program: only the player's ship
    // is heard by its engines. Quieter from the cockpit.
    static Sound::Handle large, small;
    const float volume = Sound::GetSfxVolume() * (PlayerGame::Get().IsExteriorView() ? 1.0f : 0.5f);
    // The main engines: up, down, forward and back on both sides; sideways
    // thrust on the side it pushes from.
    const vector3d& linear = m_propulsion->linearThrusterLevels;
    // Example: z = -1 and x = 0.4 give a base of 0.5, then 0.7 on the left and 0.5 on the right.
    // Several axes at full level can add up to more than 1, so the sums are clamped before the
    // volume is applied.
    const float base = float(0.5 * std::abs(linear.y) + 0.5 * std::abs(linear.z));
    float left = base, right = base;
    if (linear.x > 0)
        left = base + 0.5f * float(linear.x);
    else
        right = base - 0.5f * float(linear.x);
    RampThrusterLoop(large, "Thruster_large", std::clamp(left, 0.0f, 1.0f) * volume,
                     std::clamp(right, 0.0f, 1.0f) * volume, 4.0f);
    const float turning = float(m_propulsion->angularThrusterLevels.Length()) * volume * 0.1f;
    RampThrusterLoop(small, "Thruster_Small", turning, turning, 5.0f);
}

// The weapon's index also addresses the fired and stopped sets, so this must run after the guns'
// own update of the same step.
void Ship::UpdateWeaponSounds(const GunManager& guns) {
    const auto& weapons = guns.GetWeapons();
    const auto& fired = guns.GetFiredThisUpdate();
    const auto& stopped = guns.GetStoppedFiring();
    for (uint32_t i = 0; i < weapons.size(); ++i) {
        const bool firedNow = fired.test(i);
        if (weapons[i].data.type == 1) { // a beam
            Sound::Handle& handle = m_beamSounds[i % 2];
            // A beam is one looping sound: started when the weapon fires, given new stereo volumes
            // while its group keeps firing, and ended when the weapon is reported as stopped.
            // Other weapons play a single sound per shot.
            if (guns.GetGroupFiring(weapons[i].group)) {
                float left = 0, right = 0;
                BodySound::StereoFromBody(*this, 1.0f, &left, &right);
                if (firedNow)
                    handle.Play("Beam_laser", left, right, Sound::OpRepeat);
                else
                    handle.SetVolume(left, right);
            } else if (stopped.test(i)) {
                handle.Stop();
            }
        } else if (firedNow) {
            ShipGame::Get().PlaySfxFromBody("Pulse_Laser", this, 1.0f);
        }
    }
    // Queued once per update, however many weapons fired.
    if (guns.AnyFiredThisUpdate())
        LuaEvent::Queue("onShipFiring", this);
}

void Ship::UpdateFuelScoop(float dt) {
    if (m_flightState != FlightState::FLYING || m_fuelScoopLevel <= 0)
        return;
    Body* planet = FramePlanet();
    const SystemBody* sbody = planet ? planet->GetSystemBody() : nullptr;
    if (!sbody || !sbody->CanScoopFuel())
        return;
    double pressure, density;
    GetAtmosphericState(pressure, density);
    const double speed = GetVelocity().Length();
    const vector3d nose = -Axes::Column(GetOrient(), 2);
    // The speed is tested before the division by it. The dot product is the cosine between nose
    // and flight direction, so above 0.9 the ship must fly within about 26 degrees of where it
    // points.
    if (m_freeCargo <= 0 || speed <= 0 || (GetVelocity() / speed).Dot(nose) <= 0.9 || speed * density <= 30)
        return;
    // At a speed of 2000, a density of 0.1 and scoop level 1, this adds 0.04 per unit of dt, so a
    // unit of fuel takes about 25.
    m_fuelScoopAccumulator += speed * density * 0.0002 * m_fuelScoopLevel * dt;
    if (m_fuelScoopAccumulator > 1) {
        // Only whole units are handed to scripts and the rest is carried over: 2.3 reports 2 and
        // keeps 0.3. The remainder also survives times when the ship is not scooping.
        const double n = std::floor(m_fuelScoopAccumulator);
        LuaEvent::Queue("onShipScoopFuel", this, planet, int64_t(n));
        m_fuelScoopAccumulator -= n;
    }
}

void Ship::TimeStepUpdate(const StepContext& step) {
    const float dt = step.length;
    const vector3d& lin = m_propulsion->linearThrusterLevels;
    const vector3d raw = m_propulsion->GetRawThrust(lin);
    // Thrust, torques and the drag coefficient are all set ahead of DynamicBody::TimeStepUpdate,
    // so that the base step finds them in place. Fuel is accounted for after it.
    AddRelForce(vector3d(lin.x * raw.x, lin.y * raw.y, lin.z * raw.z));
    AddRelTorque(m_propulsion->angularThrusterLevels * double(m_propulsion->angularThrust));
    AddTorque(CalcAtmosphericTorque(step.rate));
    // The gear's animation follows the wheel state only while that moves or
    // after it was set outright.
    if (m_landingGearAnimation && (m_wheelTransition != 0 || m_forceWheelUpdate)) {
        m_landingGearAnimation->SetProgress(m_wheelState);
        if (m_forceWheelUpdate) {
            m_landingGearAnimation->Interpolate();
            m_forceWheelUpdate = false;
        }
    }
    if (!m_cargoQueue.empty())
        SpawnQueuedCargo(step);
    // The coefficient grows with the gear: 0.1 when it is up, 0.125 when it is fully down.
    SetDragCoeff((m_wheelState * 0.25 + 1) * 0.1);
    DynamicBody::TimeStepUpdate(step);
    m_propulsion->UpdateFuel(dt);
    UpdateFuelStats();
    static const StringName fuel("fuel");
    // The tank level is a fraction and scripts see a percentage, so 0.5 is written as 50. It is
    // written before the event below is queued, so a handler does not find the old level.
    m_fuelProperty.Write(properties, fuel, m_propulsion->thrusterFuel * 100);
    if (m_propulsion->fuelStatusChanged)
        LuaEvent::Queue("onShipFuelChanged", this, FuelStatusName(m_propulsion->GetFuelState()));
    // The lights blink while the gear is (even partly) down. Once this
    // update has hidden them, only this update could show them again: a ship
    // flying with its gear up leaves them alone.
    const bool lightsOn = m_wheelState > 0.01f;
    if (lightsOn || !m_navLightsHidden) {
        m_navLights->SetEnabled(lightsOn);
        m_navLights->Update(dt);
        m_navLightsHidden = !lightsOn;
    }
    // Only the player's radar looks around; the others' stay untouched.
    if (IsType(OBJECT_PLAYER))
        m_sensors->Update(step);
}

// Takes ownership in either case: outside flight the body is deleted, so after a false result the
// caller must not touch it again.
bool Ship::SpawnCargo(Body* cargo) {
    if (m_flightState != FlightState::FLYING) {
        delete cargo;
        return false;
    }
    m_cargoQueue.push_back(cargo);
    return true;
}

void Ship::SpawnQueuedCargo(const StepContext& step) {
    const double now = step.time;
    // A last release later than the present means that the clock has gone back, for example with
    // another game; without the reset the queue would wait until the old time came round again.
    if (m_lastCargoSpawn > now)
        m_lastCargoSpawn = 0;
    // At most one body leaves per call, and at least 0.2 of step time apart, so that queued bodies
    // do not appear inside one another.
    if (now < m_lastCargoSpawn + 0.2)
        return;
    m_lastCargoSpawn = now;
    Body* cargo = m_cargoQueue.front();
    m_cargoQueue.pop_front();
    if (!cargo)
        return;
    // The body is placed 5 below the lowest point of the collision mesh, or 5 below the ship's
    // origin if it has no mesh.
    const double bottom = GetCollMesh() ? GetCollMesh()->GetAabb().min.y : 0.0;
    cargo->SetFrame(GetFrame());
    cargo->SetPosition(GetPosition() + GetOrient() * vector3d(0, bottom - 5, 0));
    // The draws are separate variables to fix their order; as constructor arguments they could be
    // evaluated in any order, and the same seed could give different results.
    const double u1 = Cv::rng.NextUnit(), u2 = Cv::rng.NextUnit(), u3 = Cv::rng.NextUnit();
    cargo->SetVelocity(GetVelocity() + GetOrient() * vector3d(u1 - 0.5, u2 - 10.5, u3 - 0.5));
    if (Space* space = step.space)
        space->AddBody(cargo);
    else
        delete cargo;
}

vector3d Ship::CalcAtmosphericForce() const {
    double pressure, density;
    GetAtmosphericState(pressure, density);
    if (density == 0)
        return vector3d(0.0);
    const vector3d v = GetVelocity();
    // Multiplying from the left applies the transposed matrix, which for a rotation is its
    // inverse: the velocity is now in the ship's axes. The last line turns the force back.
    const vector3d l = v * GetOrient();
    const double q = 0.5 * density;
    vector3d f(-SignOrPlus(l.x) * q * l.x * l.x * m_type->sideCrossSec * m_type->sideDragCoeff,
               -SignOrPlus(l.y) * q * l.y * l.y * m_type->topCrossSec * m_type->topDragCoeff,
               -SignOrPlus(l.z) * q * l.z * l.z * m_type->frontCrossSec * m_type->frontDragCoeff);
    // The sine of the angle between the flight direction and the ship's horizontal plane. A ship
    // at rest gets 0, which avoids a division by zero.
    const double n = v.LengthSqr() < 1e-18 ? 0.0 : l.y / v.Length();
    if (std::fabs(n) < 0.61) {
        const double lift = CalcAtmosphericDrag(l.z * l.z, m_type->topCrossSec, m_type->liftCoeff);
        // Lift peaks at |n| = 0.31, where the cosine is 1, and has faded to about 0.07 at the
        // limit of 0.61. The sign pushes up along the ship's y axis when it is sinking relative to
        // its nose (n below 0), and down otherwise.
        f.y += -SignOrPlus(n) * std::cos((std::fabs(n) - 0.31) * 5) * lift * 0.2;
    }
    return GetOrient() * f;
}

vector3d Ship::CalcAtmosphericTorque(double rate) const {
    // Only a rotating planet's frame has air; vacuum pays no further lookup.
    const Frame* frame = Frame::GetFrame(GetFrame());
    if (!frame || !frame->IsRotFrame() || !FramePlanet())
        return vector3d(0.0);
    const vector3d v = GetVelocity();
    // Besides leaving slow ships alone, this keeps a zero vector from being normalized below.
    if (v.Length() <= 100)
        return vector3d(0.0);
    // The axis that turns the nose towards the flight direction. Its length is the sine of the
    // angle between them, so the torque vanishes once they line up.
    const vector3d axis = (-Axes::Column(GetOrient(), 2)).Cross(v.Normalized());
    const double drag = CalcAtmosphericDrag(v.LengthSqr(), m_type->topCrossSec, 0.1);
    // The reciprocal of the time acceleration's rate, 0 for a step of no time.
    const double k = rate > 0 ? 1.0 / rate : 0.0;
    return axis * drag * (m_type->sideCrossSec + m_type->topCrossSec) / (4 * m_type->frontCrossSec) * 0.3 *
           m_type->aeroStability * k;
}

double Ship::GetHullTemperature() const {
    const double m = GetMass();
    if (m <= 0)
        return 0.0;
    // The air's force in multiples of standard gravity, divided by what the hull stands;
    // StaticUpdate does damage above 1. Without a shield level the limit is 45 g with the gear up,
    // (0 + 1 + 2) * 15, and 15 g with it down. Each shield level adds 15.
    return GetAtmosForce().Length() / (m * 9.81) / ((m_atmoShieldLevel + 1 + 2 * (1 - m_wheelState)) * 15);
}

float Ship::GetAtmosphericPressureLimit() const {
    // Levels 0 and 1 both leave the type's own limit; with a limit of 10, level 3 gives 30.
    return float(std::max(1, m_atmoShieldLevel) * m_type->atmosphericPressureLimit);
}
