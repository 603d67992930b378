/*
 * Turns a sector record into one to four stars, arranges them as a tree of orbits and then passes
 * the stars and the centres of close pairs to FormPlanets. A lone star is the root; two stars hang
 * under a GRAVPOINT centre, and three or four add an outer centre above it. Stars are drawn by
 * type from a table of ranges, and PairOrbit then searches for a wide enough separation for each
 * pair. Everything draws from one Random in a fixed order, so adding, dropping or moving a draw
 * changes whatever is generated after it.
 */
#include "core/Random.h"
#include "galaxy/Sector.h"
#include "galaxy/StarSystemGenerators.h"

#include <algorithm>
#include <cmath>

using GeneratorMath::PI_FIXED;
using GeneratorMath::SFixed;
using GeneratorMath::SOL_RADIUS_AU;

namespace {
// Bounds are inclusive whole hundredths, so drawing stays in integers; a radius of 30 to 60 means
// 0.30 to 0.60 solar radii.
struct StarTypeRow {
    int32_t massMin, massMax;     // hundredths of a solar mass
    int32_t radiusMin, radiusMax; // hundredths of a solar radius
    int32_t tempMin, tempMax;     // kelvin
    int64_t metallicity;          // raw fixed
    bool flattened;
};

// A row's position is its type's enum value, so rows must stay in enum order. Row 0 serves centres
// and is also the fallback for types out of range, where its zero bounds give no mass, radius or
// heat.
constexpr StarTypeRow starTypeTable[] = {
    {0, 0, 0, 0, 0, 0, 0x100000000, false},                       // GRAVPOINT
    {2, 8, 10, 30, 1000, 2000, 0xE6666666, false},                // BROWN_DWARF
    {20, 100, 1, 2, 4000, 40000, 0x80000000, false},              // WHITE_DWARF
    {10, 47, 30, 60, 2000, 3500, 0xB3333333, false},              // STAR_M
    {50, 78, 60, 100, 3500, 5000, 0x99999999, false},             // STAR_K
    {80, 110, 80, 120, 5000, 6000, 0x80000000, false},            // STAR_G
    {115, 170, 110, 150, 6000, 7500, 0x66666666, true},           // STAR_F
    {180, 320, 120, 220, 7500, 10000, 0x4CCCCCCC, true},          // STAR_A
    {200, 300, 120, 290, 10000, 30000, 0x33333333, true},         // STAR_B
    {300, 400, 200, 310, 30000, 60000, 0x19999999, true},         // STAR_O
    {60, 357, 2000, 5000, 2500, 3500, 0xCCCCCCCC, false},         // STAR_M_GIANT
    {125, 500, 1500, 3000, 3500, 5000, 0xA6666666, false},        // STAR_K_GIANT
    {200, 800, 1000, 2000, 5000, 6000, 0x8CCCCCCC, false},        // STAR_G_GIANT
    {250, 900, 800, 1500, 6000, 7500, 0x66666666, true},          // STAR_F_GIANT
    {400, 1000, 600, 1000, 7500, 10000, 0x4CCCCCCC, true},        // STAR_A_GIANT
    {500, 1000, 600, 1000, 10000, 30000, 0x33333333, true},       // STAR_B_GIANT
    {600, 1200, 600, 1000, 30000, 60000, 0x19999999, true},       // STAR_O_GIANT
    {1050, 5000, 7000, 15000, 2500, 3500, 0xE6666666, false},     // STAR_M_SUPER_GIANT
    {1100, 5000, 5000, 9000, 3500, 5000, 0xB3333333, false},      // STAR_K_SUPER_GIANT
    {1200, 5000, 4000, 8000, 5000, 6000, 0x99999999, false},      // STAR_G_SUPER_GIANT
    {1500, 6000, 3500, 7000, 6000, 7500, 0x66666666, true},       // STAR_F_SUPER_GIANT
    {2000, 8000, 3000, 6000, 7500, 10000, 0x4CCCCCCC, true},      // STAR_A_SUPER_GIANT
    {3000, 9000, 2500, 5000, 10000, 30000, 0x33333333, true},     // STAR_B_SUPER_GIANT
    {5000, 10000, 2000, 4000, 30000, 60000, 0x19999999, true},    // STAR_O_SUPER_GIANT
    {5000, 15000, 20000, 40000, 2500, 3500, 0x100000000, false},  // STAR_M_HYPER_GIANT
    {5000, 17000, 17000, 25000, 3500, 5000, 0xB3333333, false},   // STAR_K_HYPER_GIANT
    {5000, 18000, 14000, 20000, 5000, 6000, 0x99999999, false},   // STAR_G_HYPER_GIANT
    {5000, 19000, 12000, 17500, 6000, 7500, 0x66666666, true},    // STAR_F_HYPER_GIANT
    {5000, 20000, 10000, 15000, 7500, 10000, 0x4CCCCCCC, true},   // STAR_A_HYPER_GIANT
    {5000, 23000, 6000, 10000, 10000, 30000, 0x33333333, false},  // STAR_B_HYPER_GIANT
    {10000, 30000, 4000, 7000, 30000, 60000, 0x19999999, true},   // STAR_O_HYPER_GIANT
    {2000, 5000, 2500, 5000, 25000, 35000, 0x100000000, false},   // STAR_M_WF
    {2000, 7500, 2500, 5000, 35000, 45000, 0xCCCCCCCC, true},     // STAR_B_WF
    {2000, 10000, 2500, 5000, 45000, 60000, 0x99999999, true},    // STAR_O_WF
    {20, 2000, 0, 0, 10, 24, 0x100000000, false},                 // STAR_S_BH
    {900000, 1000000, 100, 500, 1, 10, 0x100000000, false},       // STAR_IM_BH
    {2000000, 5000000, 10000, 20000, 10, 24, 0x100000000, false}, // STAR_SM_BH
};
static_assert(sizeof(starTypeTable) / sizeof(starTypeTable[0]) == SystemBodyType::STAR_SM_BH + 1);

constexpr fixed TWO_PI_FIXED(0x6487ED50C);
// A multiple-star system redraws its inner pair until it is compact enough;
// so many failures in a row never happen for real draws.
constexpr int MAX_PAIR_REDRAWS = 1000;

const StarTypeRow& RowOf(SystemBodyType::BodyType type) {
    return starTypeTable[type >= 0 && type <= SystemBodyType::STAR_SM_BH ? type : 0];
}

// Both ends can come up: 10 to 47 takes the remainder by 38. One number is drawn even when the
// ends are equal.
uint32_t DrawInRange(Random& rand, int32_t min, int32_t max) {
    return uint32_t(min) + rand.Int32() % (uint32_t(max) - uint32_t(min) + 1u);
}

fixed PairMinimumDistance(const SystemBody* a, const SystemBody* b) {
    return (fixed(12, 10) * b->radius + fixed(12, 10) * a->radius) * SOL_RADIUS_AU;
}

// Centres have to fall on the solar side, because their mass is the sum of their stars' masses and
// the outer pair is built from it.
double MassInKg(const SystemBody* body) {
    const double unit =
        body->GetSuperType() <= SUPERTYPE_STAR ? SystemBody::SOL_MASS : SystemBody::EARTH_MASS;
    return body->mass.AsDouble() * unit;
}

matrix3x3d RotY(double t) {
    const double c = std::cos(t), s = std::sin(t);
    return matrix3x3d{{c, 0, -s, 0, 1, 0, s, 0, c}};
}
} // namespace

fixed StarMetallicityOf(int32_t type) {
    return fixed(RowOf(SystemBodyType::BodyType(type)).metallicity);
}

void StarSystemRandomGenerator::FillStar(SystemBody* body, SystemBodyType::BodyType type, Random& rand) {
    const StarTypeRow& row = RowOf(type);
    body->type = type;
    body->seed = rand.Int32();
    body->radius = fixed(DrawInRange(rand, row.radiusMin, row.radiusMax), 100);
    if (row.flattened) {
        const fixed f = rand.Fixed();
        // The factor is 0.8, so f = 0.5 gives a ratio of 1.2. Squaring f pulls the result towards
        // round.
        body->aspectRatio = fixed::FromInt(1) + f * (f * fixed(0xCCCCCCCC));
    }
    body->mass = fixed(DrawInRange(rand, row.massMin, row.massMax), 100);
    body->averageTemp = int32_t(DrawInRange(rand, row.tempMin, row.tempMax));
    body->CalcStarColor();
}

// Redraws the whole star, not just its mass. After 16 tries the last star stays even if it is too
// heavy, which is certain when the type's lightest mass exceeds the limit, such as a STAR_G of at
// least 0.80 against 0.47.
void StarSystemRandomGenerator::FillStarLighterThan(SystemBody* body, SystemBodyType::BodyType type,
                                                    fixed maxMass, Random& rand) {
    for (int i = 0; i < 16; i++) {
        FillStar(body, type, rand);
        if (body->mass <= maxMass)
            break;
    }
}

// Picks one separation s and one eccentricity for the pair, then splits s around the common centre
// of mass. Both masses must be set beforehand, and their sum must not be zero because it divides
// below.
void StarSystemRandomGenerator::PairOrbit(SystemBody* a, SystemBody* b, fixed minDist, Random& rand) {
    const fixed m = a->mass + b->mass;
    // The heavier member gets the smaller share: masses 3 and 1 give a quarter of s to the first
    // and three quarters to the second.
    const fixed qa = b->mass / m;
    const fixed qb = a->mass / m;
    const fixed e = rand.NFixed(3);

    // The scale doubles in 32-bit arithmetic and wraps; once it has wrapped to
    // 0 no later attempt can reach minDist, so the search stops there.
    fixed s;
    uint32_t k = 1;
    while (k != 0) {
        const uint32_t r1 = rand.Int32();
        const uint32_t r2 = rand.Int32();
        // Chooses one of three overlapping bands with roughly equal chance: 0.01 to 1, 0.1 to 10
        // or 1 to 100 AU, before scaling by k.
        const uint32_t j = r1 % 3;
        const uint32_t A = j == 0 ? r2 % 100 + 1 : j == 1 ? r2 % 991 + 10 : r2 % 9901 + 100;
        s = fixed(int64_t(uint64_t(fixed(A, 100).v) * uint64_t(int64_t(int32_t(k)))));
        // Doubling from 1 reaches 0 after 32 passes, which is the limit on attempts.
        k *= 2;
        if (s - s * e >= minDist)
            break;
    }

    a->semiMajorAxis = s * qa;
    b->semiMajorAxis = s * qb;
    a->eccentricity = b->eccentricity = e;

    const double aKg = MassInKg(a), bKg = MassInKg(b);
    const double totalKg = bKg + aKg;
    const double ecc = e.AsDouble();
    a->orbit.SetShapeForPairMember(a->semiMajorAxis.AsDouble() * SystemBody::AU, totalKg, aKg, ecc);
    b->orbit.SetShapeForPairMember(b->semiMajorAxis.AsDouble() * SystemBody::AU, totalKg, bKg, ecc);

    const uint32_t u = rand.Int32();
    const float phiF = float(u * (1.0 / 4294967296.0) * 3.141592653589793);
    const double phi = phiF;
    const double c = std::cos(-1.5707963705062866), sn = std::sin(-1.5707963705062866);
    // X is the quarter turn that SetOrbitFromParameters also applies when the inclination is zero.
    const matrix3x3d X{{1, 0, 0, 0, c, sn, 0, -sn, c}};
    a->orbit.SetOrientation(RotY(phi) * X);
    b->orbit.SetOrientation(RotY(phi - 3.141592653589793) * X);

    b->orbitalPhase = b->orbitalPhase + PI_FIXED;
    if (b->orbitalPhase > TWO_PI_FIXED)
        b->orbitalPhase -= TWO_PI_FIXED;
    if (a->orbitalPhase > TWO_PI_FIXED)
        a->orbitalPhase -= TWO_PI_FIXED;
    if (a->orbitalPhase.v < 0)
        a->orbitalPhase += TWO_PI_FIXED;

    const int32_t offset = int32_t(std::roundf(phiF * 10000.0f));
    a->orbitalOffset = b->orbitalOffset = fixed(offset, 10000);

    // These limits describe the distance between the two members, not each one's distance from the
    // centre as in SetOrbitFromParameters. Run relies on that when it spaces the outer pair.
    const fixed orbMin = s - s * e;
    a->orbMin = b->orbMin = orbMin;
    // Twice s less the minimum is s + s * e: with s = 10 and e = 0.2 the limits are 8 and 12.
    // Doubling as uint64_t makes an overflow wrap instead of being undefined.
    a->orbMax = b->orbMax = fixed(int64_t(uint64_t(s.v) * 2)) - orbMin;
}

// The custom stage must have run before this one, since its flag decides whether any stars are
// made here.
bool StarSystemRandomGenerator::Run(Random& rand, RefCountedPtr<Galaxy>, RefCountedPtr<const Sector> sector,
                                    RefCountedPtr<StarSystem::GeneratorAPI> sys,
                                    SystemGenerationFlags* flags) {
    if (flags->hasCustomBodies)
        return true;
    StarSystem::GeneratorAPI* system = sys.Get();
    const Sector::SystemRecord& rec = sector->systems[system->GetPath().systemIndex];
    const uint32_t n = std::clamp<uint32_t>(rec.numStars, 1, 4);
    const std::string& N = rec.name;

    SystemBody* star[4] = {};
    SystemBody* AB = nullptr;
    SystemBody* CD = nullptr;
    if (n == 1) {
        SystemBody* s = system->NewBody();
        s->parent = nullptr;
        s->name = N;
        s->orbMin = s->orbMax = fixed();
        FillStar(s, rec.starType[0], rand);
        system->rootBody.Reset(s);
        system->numStars = 1;
        star[0] = s;
    } else {
        AB = system->NewBody();
        AB->type = SystemBody::GRAVPOINT;
        AB->parent = nullptr;
        AB->name = N + " A,B";
        system->rootBody.Reset(AB);
        SystemBody* A = system->NewBody();
        A->name = N + " A";
        A->parent = AB;
        FillStar(A, rec.starType[0], rand);
        SystemBody* B = system->NewBody();
        B->name = N + " B";
        B->parent = AB;
        FillStarLighterThan(B, rec.starType[1], A->mass, rand);
        AB->mass = B->mass + A->mass;
        AB->children.push_back(A);
        AB->children.push_back(B);
        star[0] = A;
        star[1] = B;

        const fixed dAB = PairMinimumDistance(A, B);
        // A plain pair keeps its first orbit. When an outer companion follows, the inner pair is
        // redrawn until its members stay within 100 AU of each other; if the tries run out, the
        // last orbit stands.
        for (int attempt = 0; attempt < MAX_PAIR_REDRAWS; attempt++) {
            PairOrbit(A, B, dAB, rand);
            system->numStars = 2;
            if (n < 3 || A->orbMax <= fixed::FromInt(100))
                break;
        }

        if (n >= 3) {
            SystemBody* X;
            SystemBody* C;
            if (n == 3) {
                C = system->NewBody();
                C->name = N + " C";
                C->orbMin = C->orbMax = fixed();
                FillStarLighterThan(C, rec.starType[2], A->mass, rand);
                system->numStars = 3;
                X = C;
            } else {
                CD = system->NewBody();
                CD->type = SystemBody::GRAVPOINT;
                CD->name = N + " C,D";
                CD->orbMax = fixed();
                C = system->NewBody();
                C->name = N + " C";
                C->parent = CD;
                FillStarLighterThan(C, rec.starType[2], A->mass, rand);
                SystemBody* D = system->NewBody();
                D->name = N + " D";
                D->parent = CD;
                FillStarLighterThan(D, rec.starType[3], C->mass, rand);
                PairOrbit(C, D, PairMinimumDistance(C, D), rand);
                CD->mass = D->mass + C->mass;
                CD->children.push_back(C);
                CD->children.push_back(D);
                system->numStars = 4;
                X = CD;
                star[3] = D;
            }
            star[2] = C;
            SystemBody* R = system->NewBody();
            R->type = SystemBody::GRAVPOINT;
            R->parent = nullptr;
            R->name = N;
            R->mass = X->mass + AB->mass;
            AB->parent = R;
            X->parent = R;
            system->rootBody.Reset(R);
            // The closest approach asked for is four times the summed inner widths: 12 and 8 AU
            // ask for 80. A lone C counts as zero, and the argument is computed before the call
            // overwrites C's own limits.
            PairOrbit(AB, X, fixed(int64_t(uint64_t((C->orbMax + A->orbMax).v) * 4)), rand);
            R->children.push_back(AB);
            R->children.push_back(X);
        }
    }

    // With several stars the root is a GRAVPOINT, so the metallicity is 1 whatever the stars are;
    // a single STAR_G gives 0.5.
    system->metallicity = StarMetallicityOf(system->rootBody->type);
    for (uint32_t i = 0; i < system->numStars; i++)
        system->stars.push_back(star[i]);
    // Single stars come first, then the centres of the close pairs. The outermost centre of three
    // or four stars is not passed on.
    for (uint32_t i = 0; i < system->numStars; i++)
        FormPlanets(system, star[i], rand);
    if (system->numStars > 1)
        FormPlanets(system, AB, rand);
    if (system->numStars == 4)
        FormPlanets(system, CD, rand);
    return true;
}
