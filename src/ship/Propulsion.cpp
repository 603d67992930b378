/*
 * Turns wished velocity changes and turn rates of a body into thruster levels between -1 and 1,
 * and accounts for the fuel those levels burn. Init must supply the body before the steering
 * methods run, since they read its mass, velocity and orientation without a check. The linear
 * methods divide the wished change by what the usable thrust gives in one step, and StoredLevel
 * rescales the quotient where an acceleration cap applies. The angular ones divide by the greatest
 * change of turn rate in one step. UpdateFuel, Render and SaveToJson then read the stored levels.
 */
#include "ship/Propulsion.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "app/CvGlobals.h"
#include "app/InputManager.h"
#include "core/GameClock.h"
#include "core/JsonForms.h"
#include "core/SaveReaders.h"
#include "scenegraph/Model.h"
#include "world/BodyComponentDB.h"
#include "world/DynamicBody.h"

namespace {

constexpr float kNoCap = std::numeric_limits<float>::infinity();

// The roll axis of the player's flight controls reads a value.
bool PlayerRollAxisHeld() {
    return Cv::input && Cv::input->GetAxisBinding("BindAxisRoll")->value != 0.0f;
}

// The direction each body axis uses for a value of that sign: a value of
// exactly 0 selects LEFT, DOWN and FORWARD.
ShipTypeThruster Direction(int axis, double value) {
    switch (axis) {
    case 0:
        return value > 0 ? THRUSTER_RIGHT : THRUSTER_LEFT;
    case 1:
        return value > 0 ? THRUSTER_UP : THRUSTER_DOWN;
    default:
        return value > 0 ? THRUSTER_REVERSE : THRUSTER_FORWARD;
    }
}

double Clamp1(double v) {
    return std::clamp(v, -1.0, 1.0);
}

// A quotient whose divisor is zero or whose result is not finite: no level.
double SafeDiv(double a, double b) {
    if (b == 0.0)
        return 0.0;
    const double q = a / b;
    return std::isfinite(q) ? q : 0.0;
}

} // namespace

void Propulsion::RegisterComponent() {
    BodyComponentDB::RegisterComponent<Propulsion>("Propulsion");
}

Propulsion::Propulsion() {
    std::fill(std::begin(linAccelerationCap), std::end(linAccelerationCap), kNoCap);
}

void Propulsion::Init(DynamicBody* body, SceneGraph::Model* model, int32_t tankMass, double exhaustVelocity,
                      const float thrust[THRUSTER_MAX], float angThrust, const float caps[THRUSTER_MAX]) {
    // The shorter Init resets the caps to none, so they must be copied after it.
    Init(body, model, tankMass, exhaustVelocity, thrust, angThrust);
    std::copy(caps, caps + THRUSTER_MAX, linAccelerationCap);
}

void Propulsion::Init(DynamicBody* body, SceneGraph::Model* model, int32_t tankMass, double exhaustVelocity,
                      const float thrust[THRUSTER_MAX], float angThrust) {
    m_body = body;
    m_model = model;
    fuelTankMass = tankMass;
    effectiveExhaustVelocity = exhaustVelocity;
    std::copy(thrust, thrust + THRUSTER_MAX, linearThrust);
    angularThrust = angThrust;
    std::fill(std::begin(linAccelerationCap), std::end(linAccelerationCap), kNoCap);
}

// Scales from the base values and not from the current ones, so repeated calls do not compound;
// base must therefore not be linearThrust itself.
void Propulsion::SetThrustMultiplier(double multiplier, const float base[THRUSTER_MAX], float baseAngular) {
    for (int i = 0; i < THRUSTER_MAX; ++i)
        linearThrust[i] = float(base[i] * multiplier);
    angularThrust = float(baseAngular * multiplier);
}

PropulsionFuelStatus Propulsion::FuelStatus(double fuel) {
    if (fuel <= 0)
        return PropulsionFuelStatus::EMPTY;
    return fuel > double(0.05f) ? PropulsionFuelStatus::OK : PropulsionFuelStatus::WARNING;
}

// Burns fuel for the sum of the three level sizes, at a rate set by the forward thrust whichever
// thrusters run. With a tank of 10, an exhaust velocity of 1000 and a forward thrust of 1e6, d is
// 1e5 and the rate 10, so one full level over 0.5 uses 0.05. Fuel falling from 0.07 to 0.02 passes
// from OK to WARNING and sets fuelStatusChanged, which the next call overwrites.
void Propulsion::UpdateFuel(float timeStep) {
    const PropulsionFuelStatus before = FuelStatus(thrusterFuel);
    const float d = float(double(fuelTankMass) * effectiveExhaustVelocity * 10.0);
    const float rate = d > 0 ? linearThrust[THRUSTER_FORWARD] / d : 1e9f;
    const vector3d& l = linearThrusterLevels;
    thrusterFuel -= (std::fabs(l.x) + std::fabs(l.y) + std::fabs(l.z)) * (rate * 0.01f) * timeStep;
    fuelStatusChanged = before != FuelStatus(thrusterFuel);
}

// Applies the rocket equation to the fuel above the reserve. With fuel 0.6, reserve 0.1, a tank of
// 10 and a mass of 20000, f is 5000 and the result is the exhaust velocity times ln(20000 /
// 15000), about 0.288.
double Propulsion::GetUsableDeltaV() const {
    const double f = (thrusterFuel - reserveFuel) * fuelTankMass * 1000.0;
    if (f < 0 || !m_body)
        return 0.0;
    const double m = m_body->GetMass();
    // A saved reserve or fuel that leaves no positive mass ratio gives nothing.
    if (m - f <= 0 || m <= 0)
        return 0.0;
    return effectiveExhaustVelocity * std::log(m / (m - f));
}

float Propulsion::CapMass() const {
    return m_body ? float(m_body->GetMass()) : 0.0f;
}

double Propulsion::UsableThrust(ShipTypeThruster dir, float capMass) const {
    // The argument order matters. Without a body the mass is 0, and 0 times an infinite cap is
    // NaN; std::min then returns its first argument, the uncapped thrust.
    return std::min(linearThrust[dir], capMass * linAccelerationCap[dir]);
}

double Propulsion::GetThrust(ShipTypeThruster dir) const {
    return UsableThrust(dir, CapMass());
}

double Propulsion::Usable(int axis, double sign, float capMass) const {
    return UsableThrust(Direction(axis, sign), capMass);
}

vector3d Propulsion::GetThrust(const vector3d& d) const {
    const float m = CapMass();
    return {Usable(0, d.x, m), Usable(1, d.y, m), Usable(2, d.z, m)};
}

vector3d Propulsion::GetRawThrust(const vector3d& d) const {
    return {linearThrust[Direction(0, d.x)], linearThrust[Direction(1, d.y)],
            linearThrust[Direction(2, d.z)]};
}

double Propulsion::GetMinimumThrust() const {
    const float m = CapMass();
    return std::min(
        {UsableThrust(THRUSTER_LEFT, m), UsableThrust(THRUSTER_RIGHT, m), UsableThrust(THRUSTER_UP, m)});
}

double Propulsion::GetForwardAcceleration() const {
    if (!m_body)
        return 0.0;
    const double mass = m_body->GetMass();
    return SafeDiv(UsableThrust(THRUSTER_FORWARD, float(mass)), mass);
}

// Callers give a level as a share of the usable thrust, but it is stored as a share of
// linearThrust. If a cap leaves 50000 usable of 100000, a level of 0.5 is stored as 0.25. A
// thruster without thrust stores 0, which also avoids dividing by zero.
double Propulsion::StoredLevel(int axis, double level, float capMass) const {
    const ShipTypeThruster dir = Direction(axis, level);
    const double clamped = Clamp1(level);
    if (linearThrust[dir] == 0)
        return 0.0;
    // Uncapped thrust is all usable: its ratio is exactly 1.
    const double usable = UsableThrust(dir, capMass);
    return usable == linearThrust[dir] ? clamped : clamped * (usable / linearThrust[dir]);
}

void Propulsion::SetLinThrusterState(const vector3d& levels) {
    SetLinThrusterState(levels, CapMass());
}

void Propulsion::SetLinThrusterState(const vector3d& levels, float capMass) {
    if (thrusterFuel <= 0) {
        linearThrusterLevels = vector3d(0.0);
        return;
    }
    linearThrusterLevels = {StoredLevel(0, levels.x, capMass), StoredLevel(1, levels.y, capMass),
                            StoredLevel(2, levels.z, capMass)};
}

void Propulsion::SetLinThrusterState(int axis, double level) {
    if (axis < 0 || axis > 2)
        return;
    double& slot = axis == 0   ? linearThrusterLevels.x
                   : axis == 1 ? linearThrusterLevels.y
                               : linearThrusterLevels.z;
    slot = thrusterFuel <= 0 ? 0.0 : StoredLevel(axis, level, CapMass());
}

void Propulsion::SetAngThrusterState(const vector3d& levels) {
    if (thrusterFuel <= 0) {
        angularThrusterLevels = vector3d(0.0);
        return;
    }
    angularThrusterLevels = {Clamp1(levels.x), Clamp1(levels.y), Clamp1(levels.z)};
}

void Propulsion::Render() {
    if (!m_model)
        return;
    m_model->SetThrust(
        vector3f(float(linearThrusterLevels.x), float(linearThrusterLevels.y), float(linearThrusterLevels.z)),
        vector3f(float(-angularThrusterLevels.x), float(-angularThrusterLevels.y),
                 float(-angularThrusterLevels.z)));
    m_model->GetRenderData().time = GameClock::Now();
}

// Here target is in body axes and external forces are not counted. With a mass of 1000, a step of
// 0.1 and a usable thrust of 50000, one step can change the velocity by 5, so a missing 2 gives
// level 0.4 and a missing 20 gives 1.
void Propulsion::ThrustToMatchBodyVelocity(const vector3d& target, float step) {
    const double mass = m_body->GetMass();
    const double k = SafeDiv(step, mass);
    const float capMass = float(mass);
    const vector3d r = target - m_body->GetVelocity() * m_body->GetOrient();
    const double rv[3] = {r.x, r.y, r.z};
    double out[3];
    for (int i = 0; i < 3; ++i) {
        const double reach = k * Usable(i, rv[i], capMass);
        double level = SafeDiv(rv[i], reach);
        if (thrusterFuel <= 0)
            level = 0;
        out[i] = StoredLevel(i, Clamp1(level), capMass);
    }
    linearThrusterLevels = {out[0], out[1], out[2]};
}

bool Propulsion::ThrustForVelocityChange(const vector3d& dv, const vector3d& maxLevels, float step) {
    const double mass = m_body->GetMass();
    const double k = SafeDiv(step, mass);
    const vector3d e = (m_body->GetExternalForce() * k) * m_body->GetOrient();
    return LevelsForVelocityChange(dv, e, maxLevels, k, float(mass));
}

// Here e is the velocity change the external force makes by itself during the step, so the
// thrusters need supply only the rest. The return value is tested after the clamp to maxLevels: a
// needed level of 1.5 under a limit of 2 returns false and is stored as 1 before any cap, while
// under a limit of 1 it is cut first and returns true.
bool Propulsion::LevelsForVelocityChange(const vector3d& dv, const vector3d& e, const vector3d& maxLevels,
                                         double k, float capMass) {
    const vector3d r = dv - e;
    const double rv[3] = {r.x, r.y, r.z};
    const double mv[3] = {maxLevels.x, maxLevels.y, maxLevels.z};
    double levels[3];
    bool fits = true;
    for (int i = 0; i < 3; ++i) {
        const double level = SafeDiv(rv[i], Usable(i, rv[i], capMass) * k);
        levels[i] = std::clamp(level, -std::fabs(mv[i]), std::fabs(mv[i]));
        fits = fits && levels[i] >= -1.0 && levels[i] <= 1.0;
    }
    SetLinThrusterState(vector3d(levels[0], levels[1], levels[2]), capMass);
    return fits;
}

// Shrinks dv as a whole, and not axis by axis, so that the thrust keeps its direction. If one step
// can give 2 on x and 20 on z, a dv of (4, 0, -10) is halved to (2, 0, -5). Later axes can only
// shrink it further, so those already checked still fit. Takes dv in body axes but returns the
// undelivered remainder in frame axes.
vector3d Propulsion::ThrustAlongVelocityChange(const vector3d& dv, float step) {
    const double mass = m_body->GetMass();
    const double k = SafeDiv(step, mass);
    const float capMass = float(mass);
    const vector3d& force = m_body->GetExternalForce();
    const matrix3x3d& orient = m_body->GetOrient();
    const vector3d ext = force * orient;
    const vector3d thrust(Usable(0, dv.x, capMass), Usable(1, dv.y, capMass), Usable(2, dv.z, capMass));
    const vector3d signedThrust(dv.x > 0 ? thrust.x : -thrust.x, dv.y > 0 ? thrust.y : -thrust.y,
                                dv.z > 0 ? thrust.z : -thrust.z);
    const vector3d reach((ext.x + signedThrust.x) * k, (ext.y + signedThrust.y) * k,
                         (ext.z + signedThrust.z) * k);
    const double rv[3] = {std::fabs(reach.x), std::fabs(reach.y), std::fabs(reach.z)};
    vector3d c = dv;
    for (int i = 0; i < 3; ++i) {
        const double ci = std::fabs(i == 0 ? c.x : i == 1 ? c.y : c.z);
        if (ci > rv[i])
            c = c * (rv[i] / ci);
    }
    LevelsForVelocityChange(c, (force * k) * orient, vector3d(1.0), k, capMass);
    return orient * (dv - c);
}

bool Propulsion::ThrustToMatchVelocity(const vector3d& target, const vector3d& maxLevels, float step) {
    return ThrustForVelocityChange((target - m_body->GetVelocity()) * m_body->GetOrient(), maxLevels, step);
}

double Propulsion::MaxAngularAccel() const {
    return SafeDiv(angularThrust, m_body->GetAngularInertia());
}

// Takes direction in frame axes and returns the angle still to turn, measured before the new
// levels act. When the nose is already on it the wished rate stays zero, so the levels brake what
// rotation is left.
double Propulsion::TurnToFaceDirection(const vector3d& direction, double bonus, float step) {
    const double h = step;
    const double a = MaxAngularAccel();
    vector3d n = (direction * m_body->GetOrient()).Normalized();
    vector3d w(0.0);
    double angle = 0;
    if (n.z > -0.99999999) {
        angle = std::acos(std::clamp(-n.z, -1.0, 1.0));
        const double speed = IdealTurnRate(angle, 0, a, step) + bonus;
        // Almost straight behind, x and y are too small to define a turning axis, so one is chosen
        // by force.
        if (n.z > 0.999999)
            n.x = 1;
        const double l = std::sqrt(n.x * n.x + n.y * n.y);
        if (l > 0)
            w = vector3d(n.y / l * speed, -n.x / l * speed, 0);
    }
    const vector3d c = m_body->GetAngVelocity() * m_body->GetOrient();
    const double ha = h * a;
    vector3d levels(SafeDiv(w.x - c.x, ha), SafeDiv(w.y - c.y, ha), SafeDiv(w.z - c.z, ha));
    // While the player holds the roll axis, the roll level already set is kept instead of being
    // braked to zero.
    if (m_body->GetType() == OBJECT_PLAYER && PlayerRollAxisHeld())
        levels.z = angularThrusterLevels.z;
    SetAngThrusterState(levels);
    return angle;
}

// Sets only the roll level, from the angle between up and the body's y axis as seen along z. If up
// points along positive z or has no part across z, it returns 0 and leaves the level alone.
double Propulsion::RollToUpDirection(const vector3d& up, double bonus, float step) {
    const vector3d u = up * m_body->GetOrient();
    if (u.z > 0.99999)
        return 0;
    const double l = std::sqrt(u.x * u.x + u.y * u.y);
    if (l == 0)
        return 0;
    double angle = 0, s = 0;
    if (u.y / l < 0.99999999) {
        angle = std::acos(std::clamp(u.y / l, -1.0, 1.0));
        s = IdealTurnRate(angle, 0, MaxAngularAccel(), step) + bonus;
        if (u.x / l > 0)
            s = -s;
    }
    const double c = (m_body->GetAngVelocity() * m_body->GetOrient()).z;
    angularThrusterLevels.z = Clamp1(SafeDiv(s - c, step * MaxAngularAccel()));
    return angle;
}

// With onlyNonZero, an axis whose desired rate is within 0.001 of zero gets level 0 and keeps
// turning freely. Otherwise a desired 0 brakes: a current rate of 0.2 with ha at 0.1 asks for -2,
// which ends as -1.
void Propulsion::TurnToMatchAngularVelocity(const vector3d& desired, const vector3d& maxLevels,
                                            bool onlyNonZero, float step) {
    const vector3d c = m_body->GetAngVelocity() * m_body->GetOrient();
    const double ha = step * MaxAngularAccel();
    const double d[3] = {desired.x, desired.y, desired.z};
    const double cv[3] = {c.x, c.y, c.z};
    const double mv[3] = {maxLevels.x, maxLevels.y, maxLevels.z};
    double levels[3];
    for (int i = 0; i < 3; ++i) {
        if (onlyNonZero && std::fabs(d[i]) <= 0.001)
            levels[i] = 0;
        else
            levels[i] = std::clamp(SafeDiv(d[i] - cv[i], ha), -std::fabs(mv[i]), std::fabs(mv[i]));
    }
    SetAngThrusterState(vector3d(levels[0], levels[1], levels[2]));
}

vector3d Propulsion::GetLeadDirection(const Body* target, const vector3d& accel, double speed) const {
    return LeadDirection(target->GetPositionRelTo(m_body), target->GetVelocityRelTo(m_body), accel, speed);
}

// Estimates the flight time twice, first from the present distance and then from the predicted
// one. For a target 1000 ahead moving sideways at 100, and a speed of 1000, the times are 1 and
// about 1.005, so the aim lies about 100.5 to the side.
vector3d Propulsion::LeadDirection(const vector3d& p, const vector3d& v, const vector3d& accel,
                                   double speed) {
    if (speed == 0)
        return p.Normalized();
    const double t = p.Length() / speed;
    const vector3d p1 = p + v * t + accel * (0.5 * t * t);
    const double t2 = p1.Length() / speed;
    const vector3d p2 = p + v * t2 + accel * (0.5 * t2 * t2);
    return p2.Normalized();
}

void Propulsion::SaveToJson(nlohmann::json& object) const {
    // Zero levels are left out of the save; LoadFromJson accepts their absence but requires both
    // fuel keys.
    if (angularThrusterLevels.LengthSqr() != 0)
        VectorToJson(object["ang_thrusters"], angularThrusterLevels);
    if (linearThrusterLevels.LengthSqr() != 0)
        VectorToJson(object["thrusters"], linearThrusterLevels);
    object["thruster_fuel"] = thrusterFuel;
    object["reserve_fuel"] = reserveFuel;
}

void Propulsion::LoadFromJson(const nlohmann::json& object) {
    const vector3d ang = SaveRead::Vector(object.value("ang_thrusters", nlohmann::json()));
    const vector3d lin = SaveRead::Vector(object.value("thrusters", nlohmann::json()));
    SetAngThrusterState(ang);
    SetLinThrusterState(lin);
    const double fuel = object.at("thruster_fuel").get<double>();
    const double reserve = object.at("reserve_fuel").get<double>();
    // Both numbers are checked before either is stored, so a bad one leaves the old fuel and
    // reserve in place.
    if (!std::isfinite(fuel) || !std::isfinite(reserve))
        throw std::domain_error("thruster fuel is not a finite number");
    thrusterFuel = fuel;
    reserveFuel = reserve;
}

// Gives the mean speed over the coming step for a braking approach, with a tenth held back as
// margin. For distance 50, speed 0, acceleration 1 and step 0.1, v is 9 and falls to 8.9, giving
// 8.95. Where braking would stop the body within the step, it returns the speed that covers the
// distance in exactly one step. A negative distance is solved as its mirror image.
double IdealClosingSpeed(double distance, double speed, double acceleration, float step) {
    if (distance < 0)
        return -IdealClosingSpeed(-distance, -speed, acceleration, step);
    const double h = step;
    const double v = 0.9 * std::sqrt(2 * acceleration * distance + speed * speed);
    if (v - h * acceleration <= 0)
        return SafeDiv(distance, h);
    return (v + (v - h * acceleration)) / 2;
}

double IdealTurnRate(double angle, double speed, double acceleration, float step) {
    const double h = step;
    const double v = 0.9 * std::sqrt(2 * acceleration * angle + speed * speed);
    if (v - h * acceleration <= 0)
        return SafeDiv(angle, h);
    return (v + (v - h * acceleration)) / 2;
}
