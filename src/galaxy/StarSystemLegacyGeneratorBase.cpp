/*
 * Supplies arithmetic the generator stages share: a random spread, a square root, the Hill radius
 * and a temperature estimate. EquilibriumTemperature takes light from StellarFlux and the
 * distances between stars from StarToStarDistance, which estimates them from the body tree. Values
 * are 32.32 fixed point, with 16.48 inside HillRadius to keep more digits of small fractions.
 */
#include "core/Random.h"
#include "galaxy/StarSystemGenerators.h"

#include <cmath>

using GeneratorMath::EARTH_MASSES_PER_SOL;

namespace {
using u128 = unsigned __int128;

fixed StellarFlux(fixed radius, int32_t temperature, fixed distance) {
    // The raw factor is about 1/5778, so a star at 5778 K with radius 1 gives a flux of about 1 at
    // distance 1.
    const fixed x = fixed(temperature, 1) * fixed(743331);
    const fixed y = x * x * x * x;
    return (y * radius * radius) / (distance * distance);
}

fixed HalfOrbit(const SystemBody* b) {
    return fixed((b->orbMin + b->orbMax).v >> 1);
}

bool IsAncestorOf(const SystemBody* ancestor, const SystemBody* body) {
    for (const SystemBody* b = body; b; b = b->parent)
        if (b == ancestor)
            return true;
    return false;
}

// How far another star is, estimated from where both sit in the tree.
fixed StarToStarDistance(const SystemBody* s, const SystemBody* x, fixed dist) {
    std::vector<const SystemBody*> a, b;
    for (const SystemBody* p = s; p; p = p->parent)
        a.push_back(p);
    for (const SystemBody* p = x; p; p = p->parent)
        b.push_back(p);
    const SystemBody* common = nullptr;
    // Both chains end at the root, so equal tails are shared ancestors. Popping them leaves the
    // branches where the paths part; a star that is an ancestor of the other ends with an empty
    // chain, and common, the star itself, stands in.
    while (!a.empty() && !b.empty() && a.back() == b.back()) {
        common = a.back();
        a.pop_back();
        b.pop_back();
    }
    if (a.empty())
        a.push_back(common);
    if (b.empty())
        b.push_back(common);
    const SystemBody* A = a.back();
    const SystemBody* B = b.back();
    if (A->IsCoOrbitalWith(B))
        return HalfOrbit(A);
    if (B->IsCoOrbital())
        return IsAncestorOf(A, B) ? dist : HalfOrbit(A);
    if (A->IsCoOrbital())
        return HalfOrbit(B);
    return std::max(A->semiMajorAxis, B->semiMajorAxis);
}
} // namespace

fixed GeneratorMath::SFixed(Random& rand) {
    const uint64_t a = rand.Int32();
    const uint64_t b = rand.Int32();
    const uint64_t c = rand.Int32();
    // The sum lies in [0, 3) and the factor is about 2/3, so three draws of 0.5 give about 0.
    // Values near 0 are likelier than the ends.
    return fixed(int64_t(a + b + c)) * fixed(0xAAAAAAAA) - fixed::FromInt(1);
}

fixed GeneratorMath::Sqrt(fixed x) {
    if (x.v <= 0)
        return fixed();
    const u128 n = u128(uint64_t(x.v)) << 32;
    // Integer square root of a 96-bit value; the result fits 48 bits.
    uint64_t r = uint64_t(std::sqrt(double(n)));
    // A double holds 53 bits of a number that may need 95, so the estimate can be slightly off;
    // these loops step it to the exact floor.
    while (u128(r) * r > n)
        r--;
    while (u128(r + 1) * (r + 1) <= n)
        r++;
    return fixed(int64_t(r));
}

int64_t StarSystemLegacyGeneratorBase::HillRadius(const SystemBody* body) {
    const BodySuperType st = body->GetSuperType();
    if (st <= SUPERTYPE_STAR || !body->parent)
        return 0;
    const SystemBody* parent = body->parent;
    // The ratio below needs both masses in earth masses, while stars and gravity points hold solar
    // masses.
    const fixed parentMass = parent->GetSuperType() > SUPERTYPE_STAR
                                 ? parent->mass
                                 : fixed(int64_t(uint64_t(parent->mass.v) * EARTH_MASSES_PER_SOL));
    const int64_t one48 = int64_t(1) << 48;
    const int64_t a48 = int64_t(uint64_t(body->semiMajorAxis.v) << 16);
    const int64_t e48 = int64_t(uint64_t(body->eccentricity.v) << 16);
    // The radius is a(1-e) times the cube root of m/(3M): a = 2, e = 0.5 and a ratio of 0.001 give
    // 1 * 0.1 = 0.1 AU.
    const int64_t periapsis = fixed::MulHi48(a48, one48 - e48);
    const int64_t t48 = int64_t(uint64_t((body->mass / fixed(int64_t(uint64_t(parentMass.v) * 3))).v) << 16);
    // The cube root of nothing is nothing (a massless body has no sphere).
    const int64_t root = t48 == 0 ? 0 : fixed::CubeRootOf(t48);
    return fixed::MulHi48(periapsis, root);
}

int32_t StarSystemLegacyGeneratorBase::EquilibriumTemperature(const StarSystem* system,
                                                              const SystemBody* star, fixed distance,
                                                              fixed albedo, fixed greenhouse) {
    fixed flux = StellarFlux(star->radius, star->averageTemp, distance);
    fixed d;
    for (const SystemBody* other : system->GetStars()) {
        if (other != star) {
            d = StarToStarDistance(star, other, distance);
            flux += StellarFlux(other->radius, other->averageTemp, d);
        } else {
            flux += StellarFlux(star->radius, star->averageTemp, d);
        }
    }
    const fixed one = fixed::FromInt(1);
    const fixed q = (flux * (one - albedo)) / (one - greenhouse);
    // A greenhouse above 1 can make q negative, and its square root would be NaN.
    if (q.v < 0)
        return 0;
    const double t1 = std::sqrt(double(q.v));
    const double t2 = std::sqrt(double(int64_t(t1)));
    // Two square roots give the fourth root of the raw value, which is 256 for a q of 1.0; the
    // result is then 256 * 279 >> 8 = 279.
    return int32_t(int64_t(t2)) * 279 >> 8;
}
