/*
 * Forms planets around stars and gravity points, and moons around planets, from a disc of matter.
 * FormPlanets gets the disc from ProtoDisc, then moves a position outwards and asks TryPlanet for
 * a body at each step. Afterwards it names and classifies the children and calls itself on them
 * for their moons. The draws from the shared Random must keep their number and order, or
 * everything generated later from the same seed changes.
 */
#include "core/Log.h"
#include "core/Random.h"
#include "galaxy/Sector.h"
#include "galaxy/StarSystemGenerators.h"

#include <cstdio>

using GeneratorMath::Abs;
using GeneratorMath::EARTH_MASSES_PER_SOL;
using GeneratorMath::EARTH_RADIUS_AU;
using GeneratorMath::ONE;
using GeneratorMath::PI_FIXED;
using GeneratorMath::SFixed;
using GeneratorMath::SOL_RADIUS_AU;
using GeneratorMath::Sqrt;
using GeneratorMath::Times;

namespace {
constexpr fixed DISC_MIN_WIDTH(0x28F5C28);
constexpr fixed STAR_DISC_MASS(0x28F5C28);
constexpr fixed PLANET_DISC_MASS(0x83126E);
constexpr int ATTEMPTS_PER_PRIMARY = 30;

// Disc mass between a and min(b, c) for a density falling to 0 at c.
fixed DiscMassIntegral(fixed a, fixed b, fixed c) {
    // F is the integral of 2x(1 - x/c), so the result still has to be multiplied by a density.
    // With a = 0 and b = c = 3, k is 2/9 and the result 9 * (1 - 2/3) = 3.
    const fixed bb = std::min(b, c);
    const fixed k = fixed::FromInt(2) / Times(c, 3);
    const auto F = [k](fixed x) { return (x * x) * (ONE - k * x); };
    return F(bb) - F(a);
}

fixed DiscDensity(const SystemBody* body, fixed a, fixed b, fixed factor) {
    // A minimum width of about 0.01 AU keeps the integral, used as a divisor below, from being
    // zero when the outer edge lies at or inside the inner one.
    const fixed bb = b < a + DISC_MIN_WIDTH ? a + DISC_MIN_WIDTH : b;
    const fixed I = DiscMassIntegral(a, bb, bb);
    const fixed m =
        body->GetSuperType() > SUPERTYPE_STAR ? body->mass : Times(body->mass, EARTH_MASSES_PER_SOL);
    return (m * factor) / I;
}

// Ends count as part of an interval, so 1 to 2 and 2 to 3 touch. The last two tests catch b lying
// wholly inside a.
bool IntervalsTouch(fixed aMin, fixed aMax, fixed bMin, fixed bMax) {
    const auto within = [](fixed x, fixed lo, fixed hi) { return x >= lo && x <= hi; };
    return within(aMin, bMin, bMax) || within(aMax, bMin, bMax) || within(bMin, aMin, aMax) ||
           within(bMax, aMin, aMax);
}
} // namespace

StarSystemRandomGenerator::Disc
StarSystemRandomGenerator::ProtoDisc(Random& discRand, const StarSystem* system, const SystemBody* primary) {
    Disc disc;
    if (primary->GetSuperType() > SUPERTYPE_STAR) {
        disc.inner = Times(primary->radius * EARTH_RADIUS_AU, 4);
        // The factor is 0.25 in 16.48, and the shift returns to 32.32. A zero Hill radius gives an
        // outer edge of 0, which makes FormPlanets stop without moons.
        const fixed quarterHill(fixed::MulHi48(HillRadius(primary), 0x400000000000) >> 16);
        disc.outer = std::min(fixed::FromInt(5000), quarterHill);
        disc.density = DiscDensity(primary, disc.inner, disc.outer, PLANET_DISC_MASS);
        return disc;
    }

    switch (primary->type) {
    case SystemBody::GRAVPOINT:
        // Planets of a gravity point start at five times the first child's greatest distance, so
        // they circle outside its orbit.
        disc.inner = primary->children.empty() ? ONE : Times(primary->children[0]->orbMax, 5);
        break;
    case SystemBody::BROWN_DWARF:
        disc.inner = Times(primary->radius, 100) * SOL_RADIUS_AU;
        break;
    case SystemBody::WHITE_DWARF:
        disc.inner = Times(primary->radius, 1000) * SOL_RADIUS_AU;
        break;
    default:
        disc.inner = Times(primary->radius, 4) * SOL_RADIUS_AU;
        break;
    }

    if (primary->type == SystemBody::WHITE_DWARF) {
        const fixed scale = fixed::FromInt(100) * discRand.NFixed(2);
        disc.outer = scale * Sqrt(fixed::FromInt(8) * discRand.Fixed() + fixed(1, 2));
    } else {
        disc.outer = Times(Abs(SFixed(discRand)), 100) * Sqrt(primary->mass);
    }

    const fixed w = std::max(disc.outer, disc.inner + DISC_MIN_WIDTH);
    const fixed I = DiscMassIntegral(disc.inner, w, w);
    disc.density = (Times(primary->mass, EARTH_MASSES_PER_SOL) * STAR_DISC_MASS) / I;
    // Thins the disc by radius over mass, at most 1: radius 2 and mass 4 keep half the density.
    const fixed q = primary->radius / primary->mass;
    disc.density = disc.density * (q <= ONE ? q : ONE);

    // A companion star keeps its disc within about a tenth of its closest approach, so 20 AU
    // allows 2 AU. This and the next limit come after the density is set, so they shorten the disc
    // without making it denser.
    if (primary->GetSuperType() == SUPERTYPE_STAR && primary->parent)
        disc.outer = std::min(disc.outer, primary->orbMin * fixed(0x19999999));
    // Relies on the root having a child whenever the system has more than two stars.
    if (system->GetNumStars() > 2)
        disc.outer = std::min(disc.outer, fixed(0x0CCCCCCC) * system->GetRootBody()->children[0]->orbMin);
    return disc;
}

SystemBody* StarSystemRandomGenerator::TryPlanet(Random& rand, StarSystem::GeneratorAPI* system,
                                                 SystemBody* primary, fixed pos, fixed outer, fixed density) {
    // The periapsis is drawn between pos and pos + spread. Around a star with pos 1 and outer 10,
    // the spread is 0.5 + 0.81 = 1.31, and a draw of 0.5 gives 1.655.
    fixed spread = pos * fixed(0x80000000);
    if (primary->GetSuperType() == SUPERTYPE_STAR) {
        const fixed h = ONE - pos / outer;
        spread = spread + (h * h) * pos;
    }
    const fixed ap = spread * Abs(SFixed(rand)) + pos;
    // A rejected try has still used up draws, so the caller can repeat it at the same position
    // with a different outcome.
    if (ap > outer)
        return nullptr;

    const fixed h = ONE - ap / outer;
    // Eccentricity is held down near the primary and freer near the edge: halfway out, h is 0.5
    // and the draw is scaled by 0.75.
    const fixed e = rand.NFixed(3) * (ONE - h * h);
    // ap is the periapsis: 1 with e = 0.5 gives a = 2 and an apoapsis of 3.
    const fixed a = ap / (ONE - e);
    const fixed apo = Times(a, 2) - ap;
    if (apo > outer)
        return nullptr;

    // W is the width of disc the planet gathers from, starting at pos; the factor is about 1.35.
    // With pos 1, apo 3 and e 0.5 it is 3.05 * 0.25 = 0.7625.
    const fixed W = (fixed(0x159999999) * apo - pos) * ((ONE - e) * (ONE - e));
    const fixed I = DiscMassIntegral(pos, pos + W, outer);
    // Mass is weighted to peak at a third of the disc and reach 0 at its edge. With outer 9, a =
    // 1.5 gives r1 = 0.5, while a = 6 gives r2 = 0.5 and g = 0.75.
    const fixed T = outer * fixed(0x55555555);
    const fixed r1 = std::min(a / T, ONE);
    const fixed aBeyond = a - T;
    const fixed r2 = (aBeyond.v < 0 ? fixed() : aBeyond) / (outer - T);
    const fixed g = ONE - r2 * r2;
    const fixed s = fixed(0x80000000) * SFixed(rand) + fixed(0x80000000);

    fixed mass = s * r1 * g * I * density;
    // The factors are not negative, so a negative product is a sign of overflow and is replaced by
    // the largest value.
    if (mass.v < 0) {
        Log::InfoPrintf("WARNING: planetary mass has overflowed! (child %d of %s)\n",
                        int(primary->children.size()), primary->name.c_str());
        mass = fixed(INT64_MAX);
    }

    // Created only after both rejections, so a failed try leaves no body behind in the system.
    SystemBody* planet = system->NewBody();
    planet->semiMajorAxis = a;
    planet->eccentricity = e;
    planet->axialTilt = fixed(0xA30EACD7) * rand.NFixed(2);
    planet->type = SystemBody::PLANET_TERRESTRIAL;
    planet->seed = rand.Int32();
    planet->mass = mass;
    planet->parent = primary;
    planet->rotationPeriod = fixed(rand.Int32() % 200 + 1, 24);
    planet->orbitalOffset = Times(rand.Fixed(), 2) * PI_FIXED;
    // Drawn in its own statement because C++ does not fix the order in which the operands of a
    // product are evaluated, and SFixed draws too.
    const fixed f = rand.Fixed();
    planet->inclination = f * fixed(0xAA7EF9DB) * Abs(SFixed(rand)) * PI_FIXED * fixed(0x80000000);
    planet->argOfPeriapsis = SFixed(rand) * PI_FIXED;
    // About one planet in twenty is turned to a retrograde orbit.
    if (rand.Int32() < 0x0CCCCCCCu)
        planet->inclination = PI_FIXED - planet->inclination;
    planet->orbitalPhase = Times(rand.Fixed(), 2) * PI_FIXED;
    planet->SetOrbitFromParameters();
    planet->SetAtmFromParameters();
    return planet;
}

void StarSystemRandomGenerator::FormPlanets(StarSystem::GeneratorAPI* system, SystemBody* primary,
                                            Random& rand) {
    const BodySuperType st = primary->GetSuperType();
    const SystemPath& path = system->GetPath();
    // The disc has its own generator, seeded from the primary and the sector, so shaping it takes
    // no draws from rand.
    const uint32_t discSeed[6] = {
        0xF5123A90, primary->seed, uint32_t(path.sectorX), uint32_t(path.sectorY), uint32_t(path.sectorZ),
        0xABCD1234};
    Random discRand(discSeed, 6);
    const Disc disc = ProtoDisc(discRand, system, primary);
    if (disc.outer < disc.inner || disc.density.v <= 0)
        return;

    const fixed clearance = st == SUPERTYPE_STAR ? Times(primary->radius, 10) * SOL_RADIUS_AU
                                                 : Times(primary->radius, 16) * EARTH_RADIUS_AU;
    const fixed x = rand.NFixed(5) * disc.outer;
    const fixed y = SFixed(rand);
    // y lies in [-1, 1), so the clearance is multiplied by 0.5 up to 5.5 and the first position is
    // always beyond the inner edge.
    fixed pos = clearance * (fixed(5, 2) * y + fixed::FromInt(3)) + x + disc.inner;

    const fixed rings = primary->ringsMaxRadius;
    // Failed tries count towards the limit and leave pos where it was.
    for (int tries = 0; pos < disc.outer && tries < ATTEMPTS_PER_PRIMARY; tries++) {
        SystemBody* planet = TryPlanet(rand, system, primary, pos, disc.outer, disc.density);
        if (!planet)
            continue;
        primary->children.push_back(planet);
        // A moon whose orbit touches the rings removes them by setting both radii to 0.
        if (rings.v != 0 && st == SUPERTYPE_ROCKY_PLANET &&
            IntervalsTouch(planet->orbMin, planet->orbMax, primary->ringsMinRadius,
                           primary->ringsMaxRadius)) {
            primary->ringsMinRadius = primary->ringsMaxRadius = fixed();
            primary->ringsBaseColor = Color4ub(255, 255, 255, 255);
        }
        const fixed f1 = rand.Fixed();
        const fixed f2 = rand.Fixed();
        const fixed f3 = rand.Fixed();
        // The next position is 1.2 to 2.2 times the greatest distance of this orbit, so orbits
        // cannot overlap: orbMax 2 and three draws of 0.5 give 2 * 1.325 = 2.65.
        pos = planet->orbMax * (f1 * f2 * f3 + fixed(12, 10));
    }

    const bool primaryIsStarLike = st == SUPERTYPE_STAR || st == SUPERTYPE_NONE;
    // Counts only the bodies named here, so a companion star among the children takes no letter.
    int index = 0;
    for (size_t c = 0; c < primary->children.size(); c++) {
        SystemBody* child = primary->children[c];
        if (child->GetSuperType() == SUPERTYPE_STAR)
            continue;
        char suffix[16];
        if (primaryIsStarLike)
            std::snprintf(suffix, sizeof(suffix), " %c", char('a' + index));
        else
            std::snprintf(suffix, sizeof(suffix), " %d", index + 1);
        child->name = primary->name + suffix;
        ClassifyPlanet(system, child, rand);
        // Only stars and gravity points pass this on to their children, which ends the recursion
        // at moons. Classification comes first and shares rand, so swapping the two calls would
        // change the draws of both.
        if (primaryIsStarLike)
            FormPlanets(system, child, rand);
        index++;
    }
}
