/*
 * Derives a body's physical figures, orbit, atmosphere and place among its neighbours from its
 * stored fields. Stars and centres hold mass in solar units and other bodies in Earth units, so
 * GetSuperType decides the conversion behind gravity, density and orbits. SetOrbitFromParameters
 * and SetAtmFromParameters store derived values that other code reads, and must run again when
 * their inputs change. The remaining queries work on the parent and child links, which have to be
 * in place first.
 */
#include "galaxy/SystemBody.h"

#include "core/Log.h"
#include "core/MathConstants.h"
#include "galaxy/StarSystem.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double GAS_CONSTANT = 8.3144621;
constexpr double GAS_GIANT_MOLAR_MASS = 0.0023139903;
constexpr double ROCKY_MOLAR_MASS = 0.02897;
constexpr double GAS_GIANT_SPECIFIC_HEAT = 12950.0;
constexpr double ROCKY_SPECIFIC_HEAT = 1000.5;
constexpr double PASCAL_TO_ATMOSPHERES = 9.869232667160129e-6;

matrix3x3d RotateX(double t) {
    const double c = std::cos(t), s = std::sin(t);
    return matrix3x3d{{1, 0, 0, 0, c, s, 0, -s, c}};
}
matrix3x3d RotateY(double t) {
    const double c = std::cos(t), s = std::sin(t);
    return matrix3x3d{{c, 0, -s, 0, 1, 0, s, 0, c}};
}
matrix3x3d RotateZ(double t) {
    const double c = std::cos(t), s = std::sin(t);
    return matrix3x3d{{c, s, 0, -s, c, 0, 0, 0, 1}};
}

// Sums density along a straight line that passes the centre at distance a + c, inside a shell of
// outer radius a + b, using 16 midpoints. With a = 3, b = 2 and c = 1 half the line is 3 long and
// the first sample lies at -2.8125. c must not exceed b, or the root is taken of a negative
// number.
double OpticalDepth(double a, double b, double c, double H) {
    const double k = (a + c) * (a + c);
    const double e = std::sqrt((a + b) * (a + b) - k);
    const double d = 2.0 * e * 0.0625;
    double sum = 0.0;
    for (int i = 0; i < 16; i++) {
        const double x = (i + 0.5) * d - e;
        sum += std::exp(-(std::sqrt(x * x + k) - a) / H) * d;
    }
    return sum;
}

void ScatterCoefficients(double a, double b, double H, float out[3]) {
    out[0] = float(OpticalDepth(a, b, 0.0, H));
    // The logarithm of the ratio is the rate at which depth falls off with height: out[0] times
    // exp(-out[1]) gives back the depth one unit higher. out[0] must be written first.
    out[1] = float(std::log(out[0] / OpticalDepth(a, b, 1.0, H)));
    const float difference = float(std::sqrt(a * a + 1.0) - a);
    out[2] = float(std::exp(-difference / H) / (out[0] * 0.421463));
}
} // namespace

SystemBody::SystemBody(const SystemPath& path_, StarSystem* system_) : system(system_), path(path_) {}

SystemBody::~SystemBody() = default;

BodySuperType SystemBody::GetSuperType() const {
    if (type == GRAVPOINT)
        return SUPERTYPE_NONE;
    if (type >= BROWN_DWARF && type <= STAR_SM_BH)
        return SUPERTYPE_STAR;
    if (type == PLANET_GAS_GIANT)
        return SUPERTYPE_GAS_GIANT;
    if (type == PLANET_ASTEROID || type == PLANET_TERRESTRIAL)
        return SUPERTYPE_ROCKY_PLANET;
    if (type == STARPORT_ORBITAL || type == STARPORT_SURFACE)
        return SUPERTYPE_STARPORT;
    // An unknown type is reported and then treated like a centre, so its mass and radius count in
    // solar units.
    Log::InfoPrintf("Warning: Invalid SuperBody Type found.\n");
    return SUPERTYPE_NONE;
}

double SystemBody::GetRadius() const {
    if (GetSuperType() > SUPERTYPE_STAR)
        return radius.AsDouble() * EARTH_RADIUS;
    // A star read without an aspect ratio is taken as round.
    const fixed aspect = aspectRatio.v == 0 ? fixed::FromInt(1) : aspectRatio;
    // Dividing by the aspect ratio shrinks flattened stars: a radius of 1.2 with a ratio of 1.2
    // counts as 1. The fallback above also prevents a division by zero.
    return (radius / aspect).AsDouble() * SOL_RADIUS;
}

double SystemBody::GetMassInKg() const {
    return mass.AsDouble() * (GetSuperType() > SUPERTYPE_STAR ? EARTH_MASS : SOL_MASS);
}

double SystemBody::SurfaceGravity() const {
    const double r = GetRadius();
    // Written as a negation so that a NaN radius is caught as well as zero.
    if (!(r > 0.0))
        return 0.0;
    return Orbit::G * GetMassInKg() / (r * r);
}

double SystemBody::CalcEscapeVelocity() const {
    const double r = GetRadius();
    if (!(r > 0.0))
        return 0.0;
    // Surface gravity times r is GM / r, so this equals the usual root of 2GM / r.
    return std::sqrt(2.0 * SurfaceGravity() * r);
}

double SystemBody::CalcMeanDensity() const {
    const double r = GetRadius();
    if (!(r > 0.0))
        return 0.0;
    return GetMassInKg() / (r * r * r * 4.1887902047863905);
}

// Needs the parent's mass to be final. Under a GRAVPOINT the parent's mass stands for the whole
// pair and the body's own mass is passed too; under any other parent only the central mass counts.
void SystemBody::SetOrbitFromParameters() {
    if (!parent) {
        orbit = Orbit::FromStaticPosition(vector3d(0.0, 0.0, 0.0));
        orbMin = orbMax = fixed();
        return;
    }
    const double a = semiMajorAxis.AsDouble() * AU;
    const double e = eccentricity.AsDouble();
    if (parent->type == GRAVPOINT)
        orbit.SetShapeForPairMember(a, parent->GetMassInKg(), GetMassInKg(), e);
    else
        orbit.SetShapeAroundCentralMass(a, parent->GetMassInKg(), e);
    orbit.SetMeanAnomalyAtStart(orbitalPhase.AsDouble());

    // A surface port turns the opposite way about Y and ignores argOfPeriapsis, as its two angles
    // are a longitude and a latitude.
    if (type == STARPORT_SURFACE)
        orbit.SetOrientation(RotateY(orbitalOffset.AsDouble()) * RotateX(inclination.AsDouble() - PI / 2));
    else
        orbit.SetOrientation(RotateY(-orbitalOffset.AsDouble()) * RotateX(inclination.AsDouble() - PI / 2) *
                             RotateZ(argOfPeriapsis.AsDouble()));

    orbMin = semiMajorAxis - semiMajorAxis * eccentricity;
    // Twice the axis less the minimum: an axis of 5 with eccentricity 0.1 gives limits of 4.5 and
    // 5.5.
    orbMax = semiMajorAxis + semiMajorAxis - orbMin;
}

namespace {
struct GasProperties {
    double molarMass;
    double specificHeat;
};
GasProperties GasOf(const SystemBody& body) {
    if (body.GetSuperType() == SUPERTYPE_GAS_GIANT)
        return {GAS_GIANT_MOLAR_MASS, GAS_GIANT_SPECIFIC_HEAT};
    return {ROCKY_MOLAR_MASS, ROCKY_SPECIFIC_HEAT};
}
} // namespace

void SystemBody::SetAtmFromParameters() {
    const double T = averageTemp;
    const GasProperties gas = GasOf(*this);
    // Ideal gas law, turned into atmospheres. A rocky body with density 1.2 at 288 K comes to
    // about 0.98.
    atmosPressure = atmosDensity.AsDouble() / gas.molarMass * GAS_CONSTANT * T * PASCAL_TO_ATMOSPHERES;
    const double g = SurfaceGravity();
    // Without gravity or warmth the formula has no finite answer: no height.
    if (atmosPressure < 0.002 || !(g > 0.0) || !(T > 0.0)) {
        atmosHeight = 0.0;
        return;
    }
    const double L = g / gas.specificHeat;
    // Solves the formula in GetAtmPressure for the altitude where pressure has fallen to 0.001
    // atmospheres. The 0.002 cut-off above keeps the logarithm negative and so the height
    // positive.
    atmosHeight =
        (1.0 - std::exp(std::log(0.001 / atmosPressure) * L * GAS_CONSTANT / (gas.molarMass * g))) * T / L;
}

double SystemBody::GetAtmPressure(double altitude) const {
    const double T = averageTemp;
    if (!(T > 0.0))
        return 0.0;
    const GasProperties gas = GasOf(*this);
    const double L = SurfaceGravity() / gas.specificHeat;
    // Temperature falls steadily with height and reaches zero at T / L, about 29.4 km for a rocky
    // body at 288 K and 9.8 m/s2. Clamping there avoids raising a negative number to a fractional
    // power.
    const double base = std::max(0.0, 1.0 - L * altitude / T);
    return atmosPressure * std::pow(base, gas.specificHeat * gas.molarMass / GAS_CONSTANT);
}

double SystemBody::GetAtmDensity(double altitude, double pressure) const {
    const GasProperties gas = GasOf(*this);
    const double L = SurfaceGravity() / gas.specificHeat;
    const double temperature = averageTemp - L * altitude;
    if (!(temperature > 0.0))
        return 0.0;
    // The constant is the gas constant for pressure in atmospheres, so pressure must be in the
    // unit that GetAtmPressure returns.
    return pressure / (temperature * 8.20573609671848e-5) * gas.molarMass;
}

// Reads mass and radius in Earth units whatever the type, so it suits planets. A temperature below
// 1 is replaced by 165 to keep the scale height from vanishing.
AtmosphereParameters SystemBody::ComputeAtmosphere() const {
    AtmosphereParameters params;
    const double T = averageTemp < 1 ? 165.0 : double(averageTemp);
    const double r = radius.AsDouble() * EARTH_RADIUS;
    const double g = mass.AsDouble() * EARTH_MASS * Orbit::G / (r * r);
    const double M =
        GetSuperType() == SUPERTYPE_GAS_GIANT ? GAS_GIANT_MOLAR_MASS : double(float(ROCKY_MOLAR_MASS));
    params.planetRadius = float(r);
    params.density = float(atmosDensity.AsDouble() * 1e-5);
    params.color = atmosColor;
    // A body without size or mass has no scale height: a bare surface.
    if (!(r > 0.0) || !(g > 0.0) || !std::isfinite(g)) {
        params.outerRadius = 1.0f;
        params.invScaleHeight = 20.0f;
        return params;
    }
    const float H = float(T * GAS_CONSTANT / (M * g));
    params.invScaleHeight = std::max(float(GetRadius() / double(H)), 20.0f);
    // The shell ends ten scale heights up, as a multiple of the radius. At 288 K and 9.8 m/s2 a
    // scale height is about 8.4 km, so a rocky body of 6,400 km radius gets about 1.013.
    params.outerRadius = float(1.0 + double(H * 10.0f) / GetRadius());
    const float radiusKm = float(r / 1000.0);
    const float atmosphereKm = (params.outerRadius - 1.0f) * radiusKm;
    ScatterCoefficients(radiusKm, atmosphereKm, H, params.rayleighCoefficients);
    ScatterCoefficients(radiusKm, atmosphereKm, H / 6.66, params.mieCoefficients);
    params.rayleighScaleHeight = H;
    params.mieScaleHeight = float(H / 6.66);
    return params;
}

void SystemBody::PickAtmosphere() {
    if (type == PLANET_GAS_GIANT) {
        atmosColor = Color4ub(255, 255, 255, 3);
        return;
    }
    if (type == PLANET_ASTEROID || atmosDensity.AsDouble() <= 0.001) {
        atmosColor = Color4ub(0, 0, 0, 0);
        return;
    }
    const double x = atmosOxidizing.AsDouble();
    double r, g, b;
    // Bands are tested from the top down, so each one's upper limit is the test before it and
    // their order matters. At x = 0.6 red is 0.75 and is stored as 191.
    if (x > 0.95) {
        r = (0.95f - x) * 15 + 1;
        g = (0.95f - x) * 10 + 0.95f;
        b = std::pow(x, 5);
    } else if (x > 0.7) {
        r = x + 0.05f;
        g = 0.7f - x + 1;
        b = 0.8f;
    } else if (x > 0.65) {
        r = 0.65f - x + 1;
        g = 0.8f;
        b = x + 0.25;
    } else if (x > 0.55) {
        r = 1 + 5 * (0.55f - x);
        g = 0.35f - 5 * (0.55f - x);
        b = 0.4f;
    } else if (x > 0.2) {
        r = g = b = 1;
    } else if (x > 0.15) {
        r = 0.5 - 5 * (0.15f - x);
        g = 0;
        b = 0.5 + 5 * (0.15f - x);
    } else if (x > 0.1) {
        r = 0.8f - 4 * (0.1f - x);
        g = 1;
        b = 0.5 - 10 * (0.1f - x);
    } else {
        r = g = b = 1;
    }
    // Truncates and keeps the low eight bits, so colours must stay within 0 to 1; 1.01 would
    // become 257 and end up as 1.
    const auto channel = [](double v) { return uint8_t(int64_t(v * 255)); };
    atmosColor = Color4ub(channel(r), channel(g), channel(b), 255);
}

// Stricter than PickAtmosphere: a terrestrial body of density 0.005 gets a colour but does not
// count as atmospheric.
bool SystemBody::IsAtmospheric() const {
    return atmosDensity > fixed(1, 100);
}

bool SystemBody::CanScoopFuel() const {
    if (type == PLANET_GAS_GIANT)
        return true;
    return type == PLANET_TERRESTRIAL && atmosDensity > fixed(1, 100) && atmosOxidizing > fixed(3, 10) &&
           atmosOxidizing <= fixed(55, 100);
}

// Planets circling the centre of a star pair do not count, because a GRAVPOINT is not of the star
// supertype.
bool SystemBody::IsPrimaryPlanet() const {
    const BodySuperType st = GetSuperType();
    return (st == SUPERTYPE_ROCKY_PLANET || st == SUPERTYPE_GAS_GIANT) && parent &&
           parent->GetSuperType() == SUPERTYPE_STAR;
}

// Position decides: only the first two children of a centre form its pair. The members must
// therefore be added before anything else that circles the centre.
bool SystemBody::IsCoOrbital() const {
    if (!parent || parent->type != GRAVPOINT)
        return false;
    const auto& siblings = parent->children;
    return (siblings.size() > 0 && siblings[0] == this) || (siblings.size() > 1 && siblings[1] == this);
}

bool SystemBody::IsCoOrbitalWith(const SystemBody* other) const {
    if (!parent || parent->type != GRAVPOINT || parent->children.size() < 2)
        return false;
    const auto& c = parent->children;
    return (c[0] == this && c[1] == other) || (c[1] == this && c[0] == other);
}

// Looks at direct children only, and gives 0 when there are none.
double SystemBody::OutermostChildOrbit() const {
    fixed largest;
    for (const SystemBody* child : children)
        largest = std::max(largest, child->orbMax);
    return largest.AsDouble() * AU;
}

namespace {
struct PlacedStar {
    SystemBody* body;
    vector3d position;
};

// Walks down from the root, adding each body's orbital offset to its parent's position, and
// records the stars and self on the way. Surface ports and bodies without a real orbit keep the
// parent's position.
void CollectStars(SystemBody* body, const vector3d& parentPosition, double time, const SystemBody* self,
                  std::vector<PlacedStar>& stars, vector3d& selfPosition) {
    vector3d position = parentPosition;
    if (std::fabs(body->GetOrbit().GetSemiMajorAxis()) > 1e-6 && body->type != SystemBody::STARPORT_SURFACE)
        position += body->GetOrbit().PositionAtTime(time);
    if (body == self)
        selfPosition = position;
    if (body->GetSuperType() == SUPERTYPE_STAR)
        stars.push_back({body, position});
    for (SystemBody* child : body->children) {
        // Leaves that are neither stars nor self cannot affect the result. Without the exception
        // for self, selfPosition would stay at the origin.
        if (child->children.empty() && child->GetSuperType() != SUPERTYPE_STAR && child != self)
            continue;
        CollectStars(child, position, time, self, stars, selfPosition);
    }
}
} // namespace

// The nearest star up the parent chain wins, the body itself included, without any distance check.
// Only bodies with no star above them, such as planets of a pair's centre, are compared by
// distance at the given time. A tree without stars gives null.
SystemBody* SystemBody::GetNearestJumpable(double time) {
    SystemBody* root = this;
    for (SystemBody* b = this; b; b = b->parent) {
        if (b->GetSuperType() == SUPERTYPE_STAR)
            return b;
        root = b;
    }
    std::vector<PlacedStar> stars;
    vector3d selfPosition(0.0, 0.0, 0.0);
    CollectStars(root, vector3d(0.0, 0.0, 0.0), time, this, stars, selfPosition);
    SystemBody* best = nullptr;
    double bestDistance = 0.0;
    for (const PlacedStar& s : stars) {
        const double d = (s.position - selfPosition).LengthSqr();
        if (!best || d < bestDistance) {
            best = s.body;
            bestDistance = d;
        }
    }
    return best;
}

// Undoes the links of the whole subtree, visiting the children before the list is emptied. Nothing
// is freed here, since the links are plain pointers.
void SystemBody::ClearParentAndChildPointers() {
    for (SystemBody* child : children)
        child->ClearParentAndChildPointers();
    parent = nullptr;
    system = nullptr;
    children.clear();
}
