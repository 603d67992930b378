/*
 * Checks generated star systems against fixed numbers and against rules that hold for whole trees.
 * Several tests rebuild known systems and compare raw fixed-point fields, so a random draw that is
 * added, dropped or reordered shows up as a changed value. Another walks a block of sectors and
 * checks how bodies, parents, paths and sector records fit together. The rest cover paths that
 * name no system or body, and the text dump, including its report of write errors.
 */
#include "../support/WriteToString.h"
#include "GalaxyTestSetup.h"
#include "core/EnumStrings.h"
#include "galaxy/StarSystem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

// The enum tables are filled once for the suite, before any fixture object exists. Each test then
// gets its own galaxy from the member initialiser.
class StarSystemGeneration : public testing::Test {
protected:
    static void SetUpTestSuite() { EnumStrings::Init(); }
    // Goes straight to the generator instead of the star system cache. The result is empty when
    // the path's system index does not exist, so callers check it before use.
    RefCountedPtr<StarSystem> Build(const SystemPath& path) {
        return galaxy->GetGenerator()->BuildStarSystem(galaxy, path, nullptr);
    }
    RefCountedPtr<Galaxy> galaxy = TestGalaxy();
};

// Star values from a separate script, star_system_model.py beside this file,
// that replays the seeding (lookup3 and PCG32) and the star draws of the
// stage with 32.32 arithmetic.
struct StarValues {
    uint32_t body;
    uint32_t seed;
    // Raw 32.32 values, where 4294967296 is 1.0. A mass of 2190433320 is therefore about 0.51.
    int64_t radius, aspect, mass;
    int32_t temp;
};

TEST_F(StarSystemGeneration, StarsFollowTheirDraws) {
    struct Case {
        SystemPath path;
        std::vector<StarValues> stars;
    };
    // A lone star is body 0. In the triple system the stars start at body 1, because body 0 is the
    // gravity point of the inner pair.
    const Case cases[] = {
        {SystemPath(10, 2, 0, 0), {{0, 3023903167u, 3135326126, 4294967296, 2190433320, 4258}}},
        {SystemPath(10, 2, 1, 1),
         {{1, 2264234862u, 4982162063, 4494202951, 6012954214, 6431},
          {2, 721061447u, 1889785610, 4294967296, 644245094, 3046},
          {3, 295120100u, 730144440, 4294967296, 257698037, 1723}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SystemPath::Format(c.path));
        RefCountedPtr<StarSystem> system = Build(c.path);
        ASSERT_TRUE(system);
        // Asserted rather than expected, because the loop below indexes both lists by the same i.
        ASSERT_EQ(system->GetStars().size(), c.stars.size());
        for (size_t i = 0; i < c.stars.size(); i++) {
            const StarValues& want = c.stars[i];
            const SystemBody* star = system->GetStars()[i];
            EXPECT_EQ(star->GetPath().bodyIndex, want.body);
            EXPECT_EQ(star->seed, want.seed);
            EXPECT_EQ(star->radius.v, want.radius);
            EXPECT_EQ(star->aspectRatio.v, want.aspect);
            EXPECT_EQ(star->mass.v, want.mass);
            EXPECT_EQ(star->averageTemp, want.temp);
        }
    }
}

TEST_F(StarSystemGeneration, FirstPlanetFollowsItsDraws) {
    // The disc, the first attempt and the classification of the first planet
    // of a single K star, replayed by the same script.
    RefCountedPtr<StarSystem> system = Build(SystemPath(10, 2, 0, 0));
    const SystemBody* star = system->GetRootBody();
    int planets = 0;
    for (const SystemBody* child : star->children)
        planets += child->GetSuperType() != SUPERTYPE_STAR;
    EXPECT_EQ(planets, 7);
    // Body 0 is the star itself, so the first planet is body 1.
    const SystemBody* a = system->GetBodies()[1].Get();
    EXPECT_EQ(a->parent, star);
    EXPECT_EQ(a->name, system->GetName() + " a");
    EXPECT_EQ(a->seed, 3351024232u);
    // About 0.2717 AU once divided by 4294967296.
    EXPECT_EQ(a->semiMajorAxis.v, 1167031470);
    EXPECT_EQ(a->eccentricity.v, 57937665);
    EXPECT_EQ(a->mass.v, 151588212);
    EXPECT_EQ(a->orbitalOffset.v, 19915705562);
    // About 3.0776 rad, well over a quarter turn and just short of half a turn.
    EXPECT_EQ(a->inclination.v, 13218360477); // the retrograde case
    EXPECT_EQ(a->argOfPeriapsis.v, 3835133053);
    EXPECT_EQ(a->orbitalPhase.v, 22741457726);
    EXPECT_EQ(a->type, SystemBody::PLANET_TERRESTRIAL);
    EXPECT_EQ(a->averageTemp, 336);
    EXPECT_EQ(a->radius.v, 1211421013);
    EXPECT_EQ(a->metallicity.v, 1690114071);
    EXPECT_EQ(a->volcanicity.v, 22723662);
    EXPECT_EQ(a->atmosOxidizing.v, 3443176736);
    EXPECT_EQ(a->atmosDensity.v, 0);
    EXPECT_EQ(system->GetBodies()[2]->seed, 1137780622u);
    EXPECT_EQ(system->GetBodies()[3]->seed, 1639958865u);
}

TEST_F(StarSystemGeneration, TripleStarTreeAndOrbits) {
    RefCountedPtr<StarSystem> system = Build(SystemPath(10, 2, 1, 1));
    const auto& bodies = system->GetBodies();
    ASSERT_GE(bodies.size(), 5u);
    const std::string N = system->GetName();
    const SystemBody* AB = bodies[0].Get();
    const SystemBody* A = bodies[1].Get();
    const SystemBody* B = bodies[2].Get();
    const SystemBody* C = bodies[3].Get();
    const SystemBody* R = bodies[4].Get();
    // The root comes after the bodies it holds, at index 4. Code must ask GetRootBody for it and
    // not assume index 0.
    EXPECT_EQ(system->GetRootBody(), R);
    EXPECT_EQ(R->name, N);
    EXPECT_EQ(AB->name, N + " A,B");
    EXPECT_EQ(A->name, N + " A");
    EXPECT_EQ(C->name, N + " C");
    EXPECT_EQ(AB->parent, R);
    EXPECT_EQ(C->parent, R);
    ASSERT_EQ(R->children.size(), 2u);
    EXPECT_EQ(R->children[0], AB);
    EXPECT_EQ(R->children[1], C);
    EXPECT_EQ(system->GetNumStars(), 3u);
    // Exactly 1.0 in 32.32.
    EXPECT_EQ(system->GetMetallicity().v, 0x100000000);
    // Pair orbits from the same script.
    EXPECT_EQ(A->semiMajorAxis.v, 382390636);
    // The two axes split the pair's separation in inverse proportion to mass.
    // StarsFollowTheirDraws gives A about 1.4 and B about 0.15, a ratio of 9.33, and B's axis is
    // 9.33 times A's. The same holds for AB, at 1.55, against C, at 0.06: both ratios are about
    // 25.83.
    EXPECT_EQ(B->semiMajorAxis.v, 3568979274);
    EXPECT_EQ(A->eccentricity.v, 8968851);
    // These limits describe the distance between the two members, not the distance to their common
    // centre. The axes of A and B add up to 3951369910; the eccentricity takes about 8251340 off
    // that for orbMin and adds about as much for orbMax.
    EXPECT_EQ(A->orbMin.v, 3943118570);
    EXPECT_EQ(B->orbMax.v, 3959621254);
    EXPECT_EQ(AB->semiMajorAxis.v, 5528503209);
    EXPECT_EQ(C->semiMajorAxis.v, 142819667158);
    EXPECT_EQ(C->eccentricity.v, 4403027);
    EXPECT_EQ(AB->orbMin.v, 148196089851);
    EXPECT_EQ(C->orbMax.v, 148500250955);
    EXPECT_LE(A->orbMax, fixed::FromInt(100));
    // The pair members sit on opposite sides of their centre.
    EXPECT_EQ(A->orbitalPhase.v, 0);
    // This is pi in 32.32, within a few raw units, so B starts half a turn from A.
    EXPECT_EQ(B->orbitalPhase.v, 0x3243F6A86);
}

// Structure every generated system keeps, over a block of sectors.
TEST_F(StarSystemGeneration, TreesAreConsistent) {
    int systems = 0, planets = 0;
    for (int x = 9; x <= 11; x++) {
        for (int z = -1; z <= 1; z++) {
            RefCountedPtr<Sector> sector = galaxy->GetSectorCache().GetOrGenerate(SystemPath(x, 1, z));
            for (const auto& rec : sector->systems) {
                RefCountedPtr<StarSystem> system = Build(rec.GetPath());
                ASSERT_TRUE(system);
                systems++;
                // A system's own path stops at the system; only the paths of its bodies carry a
                // body index.
                EXPECT_EQ(system->GetPath().bodyIndex, SystemPath::Unset);
                EXPECT_EQ(system->GetStars().size(), system->GetNumStars());
                EXPECT_EQ(system->GetNumStars(), rec.numStars);
                // The sector record fixes the number, order and types of the stars, and the built
                // system must follow it.
                for (size_t i = 0; i < system->GetStars().size(); i++)
                    EXPECT_EQ(system->GetStars()[i]->type, rec.starType[i]);
                const auto& bodies = system->GetBodies();
                for (size_t i = 0; i < bodies.size(); i++) {
                    const SystemBody* b = bodies[i].Get();
                    // A body's path index is its position in the list, which is what lets BodyAt
                    // find it from a path.
                    EXPECT_EQ(b->GetPath().bodyIndex, i);
                    EXPECT_EQ(b->GetStarSystem(), system.Get());
                    if (b->parent) {
                        const auto& siblings = b->parent->children;
                        // Exactly one entry is wanted: zero means the parent does not know the
                        // body, two that it was attached twice.
                        EXPECT_EQ(std::count(siblings.begin(), siblings.end(), b), 1);
                    } else {
                        EXPECT_EQ(b, system->GetRootBody());
                    }
                    if (b->type == SystemBody::PLANET_TERRESTRIAL ||
                        b->type == SystemBody::PLANET_GAS_GIANT || b->type == SystemBody::PLANET_ASTEROID) {
                        planets++;
                        // rfind with position 0 can match only at the start, so this tests for a
                        // prefix.
                        EXPECT_EQ(b->name.rfind(b->parent->name + " ", 0), 0u) << b->name;
                        EXPECT_GE(b->radius.v, 0x680680);
                        EXPECT_GE(b->orbMax, b->orbMin);
                    }
                }
            }
        }
    }
    // Guards against a hollow pass, since the loops above check nothing when the sectors are
    // empty.
    EXPECT_GT(systems, 10);
    EXPECT_GT(planets, 50);
}

TEST_F(StarSystemGeneration, BadIndicesGiveNoSystem) {
    RefCountedPtr<Sector> sector = galaxy->GetSectorCache().GetOrGenerate(SystemPath(10, 2, 0));
    const uint32_t count = uint32_t(sector->systems.size());
    // The index equal to the count is the first one past the end.
    EXPECT_FALSE(Build(SystemPath(10, 2, 0, count)));
    // The same refusal through the cache, with an index that would turn negative if it were read
    // as a signed 32-bit number.
    EXPECT_FALSE(galaxy->GetStarSystemCache().GetOrGenerate(SystemPath(10, 2, 0, 0xFFFFFFF0)));
    RefCountedPtr<StarSystem> system = Build(SystemPath(10, 2, 0, 0));
    EXPECT_EQ(system->BodyAt(SystemPath(10, 2, 0, 0, uint32_t(system->GetBodies().size()))), nullptr);
    EXPECT_EQ(system->BodyAt(SystemPath(10, 2, 0, 0, 0)), system->GetRootBody());
}

TEST_F(StarSystemGeneration, DumpIsRepeatable) {
    const std::string a = WriteToString([&](FILE* f) { EXPECT_TRUE(galaxy->Dump(f, 10, 2, 0, 1)); });
    // Without this the second dump could reuse cached systems and would say nothing about repeated
    // generation.
    galaxy->ResetCaches();
    const std::string b = WriteToString([&](FILE* f) { EXPECT_TRUE(galaxy->Dump(f, 10, 2, 0, 1)); });
    EXPECT_EQ(a, b);
    // Radius 0 writes the same block for its sector as a larger dump does.
    const std::string centre = WriteToString([&](FILE* f) { galaxy->Dump(f, 10, 2, 0, 0); });
    EXPECT_NE(a.find(centre), std::string::npos);
    EXPECT_EQ(centre.rfind("Sector(10,2,0) {\n", 0), 0u);
    // Nothing has computed populations in this mode: raw -1 prints as -0.
    EXPECT_NE(centre.find("\t\tpopulation -0\n"), std::string::npos);
    EXPECT_NE(centre.find("\t\t\tSTAR_K\n"), std::string::npos);
}

TEST_F(StarSystemGeneration, EmptySectorDump) {
    const std::string text = WriteToString([&](FILE* f) { galaxy->Dump(f, 0, 0, 0, 0); });
    RefCountedPtr<Sector> sector = galaxy->GetSectorCache().GetOrGenerate(SystemPath(0, 0, 0));
    if (sector->systems.empty()) {
        EXPECT_EQ(text, "Sector(0,0,0) {\n\t0 systems\n}\n\n");
    }
}

TEST_F(StarSystemGeneration, DumpReportsWriteErrors) {
    // On Linux each write to this device fails with a "no space left" error.
    FILE* full = fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    // Without a buffer the failure reaches Dump's own writes. With one, short output might fail
    // only in fclose, after Dump had returned.
    setvbuf(full, nullptr, _IONBF, 0);
    EXPECT_FALSE(galaxy->Dump(full, 10, 2, 0, 1));
    fclose(full);
}
} // namespace
