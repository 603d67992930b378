/*
 * Checks how CreateGalaxy turns a name and version into a galaxy, how a galaxy goes into a save
 * and back, and how a system's path leads to its sector. GalaxyGenerator holds one current galaxy,
 * and both creating and loading can change it: the same name and version give back the same object
 * with emptied caches, others put a new galaxy in its place. This state outlasts a test, so
 * several tests end by making version 1 of "legacy" current again.
 */
#include "GalaxyTestSetup.h"

#include "core/SavedGameExceptions.h"
#include "galaxy/Sector.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

TEST(GalaxyGenerator, KnownGeneratorsAndVersions) {
    TestGalaxy();
    struct Case {
        const char* name;
        // -1 asks for the newest version, which for "legacy" is 1.
        int32_t version;
        bool exists;
        int32_t resolved;
    };
    const Case cases[] = {
        {"legacy", -1, true, 1}, {"legacy", 0, true, 0}, {"legacy", 1, true, 1},
        {"legacy", 2, false, 0}, {"other", 1, false, 0}, {"other", -1, false, 0},
    };
    for (const Case& c : cases) {
        RefCountedPtr<Galaxy> galaxy = GalaxyGenerator::CreateGalaxy(c.name, c.version);
        EXPECT_EQ(bool(galaxy), c.exists) << c.name << " " << c.version;
        if (galaxy) {
            EXPECT_EQ(galaxy->GetGeneratorName(), c.name);
            EXPECT_EQ(galaxy->GetGeneratorVersion(), c.resolved);
            EXPECT_EQ(GalaxyGenerator::GetGalaxy(), galaxy);
            EXPECT_TRUE(galaxy->IsInitialised());
            EXPECT_EQ(galaxy->GetRadius(), 50000.0f);
            EXPECT_EQ(galaxy->GetSolOffsetX(), 25000.0f);
            EXPECT_EQ(galaxy->GetSolOffsetY(), 0.0f);
        }
    }
}

TEST(GalaxyGenerator, TheSameGeneratorReusesTheGalaxyWithAFreshGenerator) {
    InitTestFileSystem();
    RefCountedPtr<Galaxy> first = GalaxyGenerator::CreateGalaxy("legacy", 1);
    ASSERT_TRUE(first);
    // Holding the old generator keeps its memory in use, so a new one cannot get the same address
    // and make the comparison below fail.
    RefCountedPtr<GalaxyGenerator> oldGenerator = first->GetGenerator();
    RefCountedPtr<Galaxy::SectorCache::Slave> slave = first->GetSectorCache().CreateSlave();
    slave->GetOrGenerate(SystemPath(5, 5, 5));
    ASSERT_EQ(slave->Size(), 1u);

    // -1 resolves to 1 before the comparison with the current galaxy, so this counts as the same
    // version.
    RefCountedPtr<Galaxy> again = GalaxyGenerator::CreateGalaxy("legacy", -1);
    EXPECT_EQ(again, first);
    EXPECT_NE(again->GetGenerator(), oldGenerator);
    EXPECT_EQ(slave->Size(), 0u); // the caches were emptied

    RefCountedPtr<Galaxy> other = GalaxyGenerator::CreateGalaxy("legacy", 0);
    EXPECT_NE(other, first);
    GalaxyGenerator::CreateGalaxy("legacy", 1);
}

TEST(GalaxyGenerator, InitRemembersTheConfiguredGenerator) {
    InitTestFileSystem();
    GalaxyGenerator::Init("legacy", -1);
    EXPECT_EQ(GalaxyGenerator::GetDefaultGeneratorName(), "legacy");
    // The stored default is the resolved version, not the -1 passed in.
    EXPECT_EQ(GalaxyGenerator::GetDefaultGeneratorVersion(), 1);
    ASSERT_TRUE(GalaxyGenerator::GetGalaxy());
    GalaxyGenerator::Uninit();
    EXPECT_FALSE(GalaxyGenerator::GetGalaxy());
    GalaxyGenerator::Init("legacy", -1);
}

TEST(GalaxyGenerator, SaveGamePart) {
    InitTestFileSystem();
    RefCountedPtr<Galaxy> galaxy = GalaxyGenerator::CreateGalaxy("legacy", 0);
    nlohmann::json save = nlohmann::json::object();
    galaxy->ToJson(save);
    // Version 0 saves as 1; the stages write empty records.
    EXPECT_EQ(save["galaxy_generator"]["name"], "legacy");
    EXPECT_EQ(save["galaxy_generator"]["version"], 1);
    // Records are matched to stages by position, one for each of the four sector stages; the last
    // holds the exploration data.
    EXPECT_EQ(save["galaxy_generator"]["sector_stage"],
              nlohmann::json::parse(R"([{}, {}, {}, {"dict": []}])"));
    EXPECT_TRUE(save["galaxy_generator"]["star_system_stage"].is_array());

    // The galaxy was version 0 but the save says 1, so loading creates a version 1 galaxy and
    // makes it the current one.
    RefCountedPtr<Galaxy> loaded = Galaxy::LoadFromJson(save);
    EXPECT_EQ(loaded->GetGeneratorVersion(), 1);
    EXPECT_EQ(loaded, GalaxyGenerator::GetGalaxy());

    // Fewer stage records than stages: the rest read as null, which the
    // exploration record refuses.
    save["galaxy_generator"]["sector_stage"] = nlohmann::json::array();
    EXPECT_THROW(Galaxy::LoadFromJson(save), SavedGameCorruptException);
}

TEST(GalaxyGenerator, BadSavesAreRefused) {
    TestGalaxy();
    // Each text breaks one rule: the root and galaxy_generator must be objects, the name a string,
    // the version a number that fits 32 bits, and both stage members arrays. 1e12 is a number but
    // far above the signed 32-bit limit of about 2.1e9.
    const char* corrupt[] = {
        R"([])",
        R"({})",
        R"({"galaxy_generator": 3})",
        R"({"galaxy_generator": {"version": 1, "sector_stage": [], "star_system_stage": []}})",
        R"({"galaxy_generator": {"name": 5, "version": 1, "sector_stage": [], "star_system_stage": []}})",
        R"({"galaxy_generator": {"name": "legacy", "sector_stage": [], "star_system_stage": []}})",
        R"({"galaxy_generator": {"name": "legacy", "version": "1", "sector_stage": [], "star_system_stage": []}})",
        R"({"galaxy_generator": {"name": "legacy", "version": 1e12, "sector_stage": [], "star_system_stage": []}})",
        R"({"galaxy_generator": {"name": "legacy", "version": 1, "sector_stage": {}, "star_system_stage": []}})",
        R"({"galaxy_generator": {"name": "legacy", "version": 1, "sector_stage": []}})",
    };
    for (const char* text : corrupt)
        EXPECT_THROW(Galaxy::LoadFromJson(nlohmann::json::parse(text)), SavedGameCorruptException) << text;

    // These are well formed but ask for a version or generator that does not exist. That gives a
    // different exception even though the stage lists are empty, so the lookup comes before the
    // stages are read.
    const char* wrongVersion[] = {
        R"({"galaxy_generator": {"name": "legacy", "version": 2, "sector_stage": [], "star_system_stage": []}})",
        R"({"galaxy_generator": {"name": "spiral", "version": 1, "sector_stage": [], "star_system_stage": []}})",
    };
    for (const char* text : wrongVersion)
        EXPECT_THROW(Galaxy::LoadFromJson(nlohmann::json::parse(text)), SavedGameWrongVersionException)
            << text;

    // Booleans and fractions are versions too.
    EXPECT_EQ(Galaxy::LoadFromJson(nlohmann::json::parse(R"({"galaxy_generator": {"name": "legacy",
        "version": true, "sector_stage": [{}, {}, {}, {"dict": []}], "star_system_stage": []}})"))
                  ->GetGeneratorVersion(),
              1);
    // 0.9 is cut to 0, not rounded to 1. Version 0 also accepts an empty sector_stage, which
    // version 1 refuses.
    EXPECT_EQ(Galaxy::LoadFromJson(nlohmann::json::parse(R"({"galaxy_generator": {"name": "legacy",
        "version": 0.9, "sector_stage": [], "star_system_stage": []}})"))
                  ->GetGeneratorVersion(),
              0);
    GalaxyGenerator::CreateGalaxy("legacy", 1);
}

TEST(GalaxyGenerator, TheSectorOfAStarSystem) {
    RefCountedPtr<Galaxy> galaxy = TestGalaxy();
    RefCountedPtr<GalaxyGenerator> generator = galaxy->GetGenerator();
    // Index 2 is valid, as the six systems have indices 0 to 5.
    const SystemPath system(4, 0, 0, 2); // six systems there

    // Not live: built, but not added to the cache.
    RefCountedPtr<const Sector> built = generator->FindSectorForSystem(galaxy, system);
    ASSERT_TRUE(built);
    EXPECT_EQ(built->systems.size(), 6u);
    EXPECT_EQ(built->GetCache(), nullptr);
    EXPECT_FALSE(galaxy->GetSectorCache().FindLive(system));

    // Live: that very sector.
    RefCountedPtr<Sector> live = galaxy->GetSectorCache().GetOrGenerate(system);
    EXPECT_EQ(generator->FindSectorForSystem(galaxy, system).Get(), live.Get());

    // An index the sector does not have, or none at all.
    for (const SystemPath& bad : {SystemPath(4, 0, 0, 6), SystemPath(4, 0, 0), SystemPath(0, 0, 0, 1),
                                  SystemPath(4, 0, 0, 0xFFFFFFFE, 0)})
        EXPECT_FALSE(generator->FindSectorForSystem(galaxy, bad)) << SystemPath::Format(bad);
}
