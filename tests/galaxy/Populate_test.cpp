/*
 * Builds whole star systems with the shipped generator and a small set of economy tables, then
 * checks what settling them produces: human proximity, population, starports, names and trade. The
 * fixture installs the tables before a system is built and clears them afterwards, because tables
 * and name source are shared by the whole process. Sectors come from the galaxy's cache, while
 * systems are built afresh on each request. Most checks are rules that must hold over a block of
 * sectors rather than values for one system.
 */
#include "GalaxyTestSetup.h"
#include "core/EnumStrings.h"
#include "core/Random.h"
#include "galaxy/BodyNameGenerator.h"
#include "galaxy/Economy.h"
#include "galaxy/StarSystem.h"
#include "galaxy/StarSystemGenerators.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {
// A small economy: farming and mining, with ore refined into metal.
class Populate : public testing::Test {
protected:
    // A commodity's producer is the id of an economy, so these numbers must agree: food comes from
    // the farm, ore and metal from the mine. Metal takes commodity 2, the ore, as its input. The
    // two-argument fixed(1, 2) is the fraction one half, unlike the one-argument form, which takes
    // a raw value.
    void SetUp() override {
        EnumStrings::Init();
        Economy::EconomyType farm, mine;
        farm.id = 1;
        farm.name = "farm";
        farm.affinity.agricultural = fixed::FromInt(1);
        farm.generation.agricultural = fixed::FromInt(1);
        mine.id = 2;
        mine.name = "mine";
        mine.affinity.metallicity = fixed::FromInt(1);
        mine.affinity.industrial = fixed(1, 2);
        mine.generation.metallicity = fixed::FromInt(1);
        mine.generation.industrial = fixed(1, 2);
        Economy::Commodity food, ore, metal;
        food.id = 1;
        food.name = "food";
        food.producer = 1;
        ore.id = 2;
        ore.name = "ore";
        ore.producer = 2;
        metal.id = 3;
        metal.name = "metal";
        metal.producer = 2;
        metal.inputs[0] = {2, fixed::FromInt(1)};
        std::map<uint32_t, Economy::Consumable> consumables;
        consumables[1] = {2, 6, fixed(1, 2)};
        Economy::SetTables({food, ore, metal}, {farm, mine}, consumables);
        galaxy = TestGalaxy();
    }
    // Tables or a name source left in place would change the systems built by later tests, and a
    // lambda set by a test refers to locals that are gone by now.
    void TearDown() override {
        Economy::SetTables({}, {}, {});
        BodyNameGenerator::SetGenerator(nullptr);
    }
    // Asks the generator directly instead of a cache, so two calls with one path give two
    // independent builds.
    RefCountedPtr<StarSystem> Build(const SystemPath& path) {
        return galaxy->GetGenerator()->BuildStarSystem(galaxy, path, nullptr);
    }
    // Covers x from fromX to toX inclusive, y = 0 and z from -1 to 1, which makes nine sectors by
    // default.
    std::vector<RefCountedPtr<StarSystem>> BuildBlock(int fromX = 6, int toX = 8) {
        std::vector<RefCountedPtr<StarSystem>> out;
        for (int x = fromX; x <= toX; x++)
            for (int z = -1; z <= 1; z++) {
                RefCountedPtr<Sector> sector = galaxy->GetSectorCache().GetOrGenerate(SystemPath(x, 0, z));
                for (const auto& rec : sector->systems)
                    out.push_back(Build(rec.GetPath()));
            }
        return out;
    }
    RefCountedPtr<Galaxy> galaxy;
};

TEST_F(Populate, HumanProximityFallsWithSectorDistance) {
    // 3 / floor(sqrt(10 (x^2 + y^2 + z^2) + 9)), worked by hand.
    struct Case {
        SystemPath path;
        int64_t raw;
    };
    // Only the sector counts, not the system's index in it: (10, 2, 0) gives 10 * 104 + 9 = 1049
    // and a whole root of 32. The division truncates as well, so 3 / 22 is the raw value
    // 585677358.
    const Case cases[] = {
        {SystemPath(10, 2, 0, 0), (int64_t(3) << 32) / 32}, // sqrt(1049) = 32.4
        {SystemPath(10, 2, 1, 1), (int64_t(3) << 32) / 32}, // sqrt(1059) = 32.5
        {SystemPath(7, 0, 0, 0), (int64_t(3) << 32) / 22},  // sqrt(499) = 22.3
    };
    for (const Case& c : cases) {
        RefCountedPtr<StarSystem> system = Build(c.path);
        ASSERT_TRUE(system) << SystemPath::Format(c.path);
        EXPECT_EQ(system->GetHumanProx().v, c.raw) << SystemPath::Format(c.path);
    }
}

TEST_F(Populate, InhabitedSystemsGetNamedPortsAfterTheirPlanets) {
    int calls = 0;
    // Ports get one of just three names, so systems with several ports run into repeats and the
    // check for unique names has something to catch.
    BodyNameGenerator::SetGenerator([&calls](const SystemBody& body, Random& rng) {
        calls++;
        return body.GetSuperType() == SUPERTYPE_STARPORT ? "Port " + std::to_string(rng.Int32() % 3)
                                                         : "World " + std::to_string(rng.Int32());
    });
    int populated = 0, unexplored = 0;
    auto systems = BuildBlock();
    // The distant block supplies unexplored systems, which the count at the end of the test
    // requires.
    for (const auto& far : BuildBlock(200, 202))
        systems.push_back(far);
    for (const auto& system : systems) {
        ASSERT_TRUE(system);
        if (system->GetExplored() != eEXPLORED_AT_START) {
            unexplored++;
            EXPECT_EQ(system->GetTotalPop().v, 0);
            EXPECT_TRUE(system->GetSpaceStations().empty());
            continue;
        }
        if (system->GetTotalPop().v <= 0)
            continue;
        populated++;
        std::set<std::string> names;
        // Starts at the largest index so that the minimum below works from the first port on.
        uint32_t firstPort = UINT32_MAX;
        for (const SystemBody* port : system->GetSpaceStations()) {
            EXPECT_TRUE(names.insert(port->name).second) << "repeated " << port->name;
            EXPECT_EQ(port->GetSuperType(), SUPERTYPE_STARPORT);
            // Ports go in front of a world's other children, so a parent that has one must show a
            // port as its first child.
            EXPECT_EQ(port->parent->children.front()->GetSuperType(), SUPERTYPE_STARPORT);
            firstPort = std::min(firstPort, port->GetPath().bodyIndex);
        }
        for (const auto& body : system->GetBodies()) {
            // In body index order ports form the tail: from the first port onwards nothing else
            // may follow, which leaves the indices of the natural bodies untouched by settlement.
            if (body->GetPath().bodyIndex >= firstPort) {
                EXPECT_EQ(body->GetSuperType(), SUPERTYPE_STARPORT);
            }
            if (body->GetSuperType() == SUPERTYPE_ROCKY_PLANET && body->population.v > 0) {
                // rfind with position 0 can match only at the start, so this tests for the prefix.
                EXPECT_EQ(body->name.rfind("World ", 0), 0u);
            }
        }
        EXPECT_FALSE(system->GetSpaceStations().empty());
        EXPECT_NE(system->GetSysPolit().govType, GOV_INVALID);
    }
    // Without these counts the test would also pass if the loop had skipped its checks for every
    // system.
    EXPECT_GT(populated, 0);
    EXPECT_GT(unexplored, 0);
    EXPECT_GT(calls, 0);
}

TEST_F(Populate, RepeatingNameSourceIsNumbered) {
    // Without a generator every name is the fallback: ports are numbered.
    for (const auto& system : BuildBlock()) {
        std::set<std::string> names;
        for (const SystemBody* port : system->GetSpaceStations())
            EXPECT_TRUE(names.insert(port->name).second) << port->name;
        if (system->GetSpaceStations().size() > 1) {
            // The first port keeps the plain fallback name and numbering starts with 2 at the
            // second.
            EXPECT_EQ(system->GetSpaceStations()[0]->name, BodyNameGenerator::FALLBACK_NAME);
            EXPECT_EQ(system->GetSpaceStations()[1]->name,
                      std::string(BodyNameGenerator::FALLBACK_NAME) + " 2");
        }
    }
}

TEST_F(Populate, SameSystemSameResult) {
    const SystemPath path(7, 0, 0, 0);
    // Two separate builds, so equal results mean that generation depends on the path and tables
    // and not on what ran before.
    RefCountedPtr<StarSystem> a = Build(path), b = Build(path);
    EXPECT_EQ(a->GetTradeLevels(), b->GetTradeLevels());
    EXPECT_EQ(a->GetTotalPop(), b->GetTotalPop());
    EXPECT_EQ(a->GetIndustrial(), b->GetIndustrial());
    EXPECT_EQ(a->GetSysPolit().lawlessness, b->GetSysPolit().lawlessness);
    // A mismatch must stop the test here, as the loop indexes both lists with the size of the
    // first.
    ASSERT_EQ(a->GetBodies().size(), b->GetBodies().size());
    for (size_t i = 0; i < a->GetBodies().size(); i++)
        EXPECT_EQ(a->GetBodies()[i]->name, b->GetBodies()[i]->name);
}
} // namespace
