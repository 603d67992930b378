/*
 * Turns a body that has a mass and an orbit into a finished planet: radius, type, temperature,
 * volatiles, life, spin, atmosphere and rings. Mass alone picks the type, and only the terrestrial
 * branch works out a climate, replacing the first temperature estimate. Random values are drawn in
 * sequence from one generator, so adding, removing or moving a draw changes the values after it.
 */
#include "core/Random.h"
#include "galaxy/StarSystemGenerators.h"

#include <cmath>

using GeneratorMath::Abs;
using GeneratorMath::EARTH_MASSES_PER_SOL;
using GeneratorMath::ONE;
using GeneratorMath::SFixed;
using GeneratorMath::Times;

namespace {
constexpr fixed ASTEROID_BELOW(0x5761A);
constexpr fixed BROWN_DWARF_MASS_CAP(0x507D00000000);
constexpr fixed SMALLEST_RADIUS(0x680680);
constexpr int64_t SMALL_BODY_C1 = 0x010375C28F5C28F5;
constexpr int64_t SMALL_BODY_C2 = 0x2822BBECAAB8;

// Up to mass 1 the radius grows with the cube root of the mass, in integer arithmetic; the shift
// by 16 cannot overflow there, as the raw value is at most 2^32.
fixed RadiusFromMass(fixed m) {
    if (m <= ONE) {
        const int64_t y = fixed::MulHi48(int64_t(uint64_t(m.v) << 16), SMALL_BODY_C1);
        const int64_t root = y == 0 ? 0 : fixed::CubeRootOf(y);
        return fixed(fixed::MulHi48(root, SMALL_BODY_C2) >> 16);
    }
    // Mass 100 gives radius 10. From 200 on the radius shrinks slowly with mass; the two curves
    // nearly meet there, at 14.14 and 14.13.
    const double md = m.AsDouble();
    const double r = m < fixed::FromInt(200) ? std::pow(md, 0.5) : (1.0 / std::pow(md, 0.0886)) * 22.6;
    return fixed(int64_t(r * 4294967296.0));
}

// The tidal-locking strength of a body around its parent.
fixed TidalLocking(const SystemBody* body) {
    // Falls with the sixth power of the distance, so twice the distance gives 1/64. Dividing in
    // steps avoids forming that power in one fixed value. A parent past STAR_SM_BH has its mass in
    // Earth masses, not sols; the factor enters twice because that mass is squared.
    const fixed a = body->semiMajorAxis;
    const fixed M = body->parent->mass;
    const fixed aa = a * a;
    const fixed first = body->parent->type <= SystemBody::STAR_SM_BH ? aa : Times(aa, EARTH_MASSES_PER_SOL);
    return ((((ONE / first) * body->mass) / first) * (M * M)) / body->radius / (aa * fixed::FromInt(6286));
}
} // namespace

// Needs a parent, mass, orbit, and the initial spin and tilt, which are blended below. The
// system's star list must be filled, as life depends on it.
void StarSystemRandomGenerator::ClassifyPlanet(StarSystem::GeneratorAPI* system, SystemBody* body,
                                               Random& rand) {
    // The star or pair this body (or its planet) orbits.
    const SystemBody* p = body;
    const SystemBody* S = body->parent;
    while (S && S->GetSuperType() != SUPERTYPE_NONE && S->GetSuperType() != SUPERTYPE_STAR) {
        p = S;
        S = S->parent;
    }
    // For a moon p is its planet, so this is the planet's mean distance from the star.
    const fixed dist((p->orbMin + p->orbMax).v >> 1);
    body->averageTemp = EquilibriumTemperature(system, S, dist, fixed(), fixed());

    const fixed m = body->mass;
    body->radius = RadiusFromMass(m);
    // The factor runs from 1.2 for a draw of 0 down to just above 0.8.
    const double scale = 1.2 - rand.Int32() * (1.0 / 4294967296.0) * 0.4;
    body->radius = std::max(fixed(int64_t(scale * body->radius.AsDouble() * 4294967296.0)), SMALLEST_RADIUS);

    const SystemBody* metalSource = body->parent;
    if (metalSource->type > SystemBody::STAR_SM_BH && metalSource->parent)
        metalSource = metalSource->parent;
    body->metallicity = StarMetallicityOf(metalSource->type) * rand.Fixed();
    body->volcanicity = (m >= ONE ? ONE : m) * rand.Fixed();
    body->atmosOxidizing = rand.Fixed();
    // Cleared here because the branches below set only what their type has.
    body->life = body->atmosDensity = body->volatileLiquid = body->volatileIces = fixed();

    if (m > fixed::FromInt(4121)) {
        body->type = SystemBody::BROWN_DWARF;
        body->averageTemp += 1000 + int32_t(rand.Int32() % 1001);
        // Changes the unit from Earth masses to sols; m keeps the old one.
        body->mass = std::min(m, BROWN_DWARF_MASS_CAP) / fixed::FromInt(EARTH_MASSES_PER_SOL);
        body->radius = fixed(10 + rand.Int32() % 21, 100);
        body->CalcStarColor();
    } else if (m > fixed::FromInt(6)) {
        body->type = SystemBody::PLANET_GAS_GIANT;
        body->atmosDensity = Abs(fixed::FromInt(8) * SFixed(rand) + fixed(0x10CCCCCCC));
        body->atmosOxidizing = Abs(fixed(0x4CCCCCCC) * SFixed(rand));
    } else if (m < ASTEROID_BELOW) {
        body->type = SystemBody::PLANET_ASTEROID;
    } else {
        body->type = SystemBody::PLANET_TERRESTRIAL;
        fixed amount = Times(rand.Fixed(), 2);
        if (rand.Int32() % 3 != 0)
            amount = amount * m;
        // A mass of 1 or more beats every 32-bit draw and keeps its volatiles; a mass of 0.25
        // loses them about three times in four.
        if (m.v < int64_t(rand.Int32()))
            amount = fixed();

        const int32_t T0 = body->averageTemp;
        fixed albedo, greenhouse;
        if (T0 < 196) {
            albedo = fixed(0xD5555555);
        } else if (T0 < 274) {
            albedo = fixed(1, 2);
            greenhouse = amount * fixed(0x55555555);
        } else {
            greenhouse = amount * fixed(0x55555555) + amount * fixed(0x33333333);
            if (T0 > 373)
                greenhouse += amount * fixed(0x55555555);
        }
        // Bends large values so they stay below 1. The curve joins without a jump at 0.7, and 1.0
        // becomes about 0.91.
        if (greenhouse > fixed(0xB3333333)) {
            const fixed q = greenhouse * greenhouse;
            greenhouse = (q * q) / (q * q + fixed(0x1A574107));
        }

        const int32_t T = EquilibriumTemperature(system, S, dist, albedo, greenhouse);
        body->averageTemp = T;
        const fixed Tf(T, 1);
        // The three shares add up to 1: at 300 degrees gas is 0.75, liquid about 0.214 and ice the
        // remaining 0.036.
        const fixed gas = Tf / (Tf + fixed::FromInt(100));
        const fixed liquid = (ONE - gas) * (Tf / (Tf + fixed::FromInt(50)));
        const fixed ice = ONE - liquid - gas;
        body->atmosDensity = gas * amount;
        body->volatileLiquid = liquid * amount;
        body->volatileIces = ice * amount;

        if (body->volatileLiquid.v > 0 && T > 273.15 - 60 && T < 273.15 + 200) {
            // Both ends of the orbit must be temperate, not just the mean distance.
            const int32_t Tp = EquilibriumTemperature(system, S, p->orbMax, albedo, greenhouse);
            const int32_t Ta = EquilibriumTemperature(system, S, p->orbMin, albedo, greenhouse);
            if (Tp > 263.15 && Tp < 363.15 && Ta > 263.15 && Ta < 363.15) {
                fixed heaviest;
                for (const SystemBody* star : system->GetStars())
                    heaviest = std::max(heaviest, star->mass);
                const fixed limit(5, 2);
                // A heaviest star of 1 sol allows life up to 1.5; from 2.5 sols on there is none.
                const fixed h = heaviest < limit ? limit - heaviest : fixed();
                body->life = h * rand.Fixed();
            }
        }
    }

    const fixed L = TidalLocking(body);
    if (L > fixed::FromInt(10)) {
        body->rotationPeriod = fixed(int32_t(int64_t(std::round(body->GetOrbit().Period()))), 86400);
        body->axialTilt = body->inclination;
    } else if (L > fixed(0x28F5C28)) {
        // Between 0.01 and 10 spin and tilt are blended towards the locked values: at 0.05 the
        // weight is one half. At or below 0.01 they stay as they were.
        const fixed f = L / (L + fixed(0x0CCCCCCC));
        const fixed periodFixed = fixed::FromInt(int64_t(body->GetOrbit().Period()));
        const fixed days = ((f * periodFixed) / fixed::FromInt(3600)) / fixed::FromInt(24);
        body->rotationPeriod = days + body->rotationPeriod * (ONE - f);
        body->axialTilt = body->inclination * f + body->axialTilt * (ONE - f);
    }

    // Kept last, when type, temperature, radius and volatiles have their final values.
    body->SetAtmFromParameters();
    body->PickAtmosphere();
    body->DecideRings(false);
}
