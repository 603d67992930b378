/*
 * Follows exploration marks from a sector into the persistence stage, through a save and back into
 * regenerated sectors. Marking a system reports to the stage that its sector was run through; the
 * stage keeps a dated entry for each explored system and applies it when the sector is generated
 * again. Only the day survives, packed into an integer that is saved as a string.
 */
#include "GalaxyTestSetup.h"
#include "core/DateTime.h"
#include "core/Random.h"
#include "core/SavedGameCorruptException.h"
#include "galaxy/SectorPersistenceGenerator.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>

using nlohmann::json;

namespace {

TEST(SectorPersistence, DateCodesKeepTheDay) {
    // (3201 * 16 + 5) * 32 + 17, by hand.
    const double afternoon = Time::DateTime(3201, 5, 17, 14, 0, 0).ToGameTime();
    EXPECT_EQ(SectorPersistenceGenerator::DateCode(afternoon), 1639089);
    // The code has no room for the hour, so 14:00 comes back as midnight of the same day.
    EXPECT_EQ(SectorPersistenceGenerator::GameTimeOf(1639089), Time::DateTime(3201, 5, 17).ToGameTime());
    EXPECT_EQ(SectorPersistenceGenerator::DateCode(0.0), (3200 * 16 + 1) * 32 + 1);
}

// The index is the position of the persistence stage in the generator's list of sector stages and
// has to follow any change of their order.
json SavedStage(RefCountedPtr<Galaxy> galaxy) {
    json save = json::object();
    galaxy->ToJson(save);
    return save["galaxy_generator"]["sector_stage"][3];
}

TEST(SectorPersistence, ExplorationSurvivesRegenerationAndSaving) {
    RefCountedPtr<Galaxy> galaxy = TestGalaxy();
    const SystemPath path(4, 0, 0, 1);
    const double afternoon = Time::DateTime(3201, 5, 17, 14, 0, 0).ToGameTime();
    {
        // The inner scope drops this handle, so that after the cache reset the sector is generated
        // anew and the mark can only come from the stage.
        RefCountedPtr<Sector> sector = galaxy->GetSectorCache().GetOrGenerate(path);
        ASSERT_GT(sector->systems.size(), 1u);
        sector->systems[1].MarkExplored(eEXPLORED_BY_PLAYER, afternoon);
    }
    const json stage = SavedStage(galaxy);
    ASSERT_EQ(stage["dict"].size(), 1u);
    EXPECT_EQ(stage["dict"][0]["value"], "1639089");
    EXPECT_EQ(SystemPath::FromJson(stage["dict"][0]), path);

    galaxy->ResetCaches();
    // Captures the galaxy by reference, so after the reload below it reads the loaded one. It
    // returns a copy of the system, as the sector handle is gone when the call ends.
    auto regenerated = [&] { return galaxy->GetSectorCache().GetOrGenerate(path)->systems[1]; };
    EXPECT_EQ(regenerated().explored, eEXPLORED_BY_PLAYER);
    EXPECT_EQ(regenerated().exploredTime, Time::DateTime(3201, 5, 17).ToGameTime());

    // Marked unexplored: the entry goes, the generated state is back.
    {
        RefCountedPtr<Sector> sector = galaxy->GetSectorCache().GetOrGenerate(path);
        sector->systems[1].MarkExplored(eUNEXPLORED, 0.0);
    }
    EXPECT_TRUE(SavedStage(galaxy)["dict"].empty());

    // Loading the earlier save brings the exploration back.
    json save = json::object();
    galaxy->ToJson(save);
    // Puts the stage saved while the system was explored into a save made after the mark was
    // removed.
    save["galaxy_generator"]["sector_stage"][3] = stage;
    galaxy = Galaxy::LoadFromJson(save);
    galaxy->ResetCaches();
    EXPECT_EQ(regenerated().explored, eEXPLORED_BY_PLAYER);
}

// A sector may outlive the stage that connected it (a new game replaces the
// generator while a view still holds sectors): its reports are then dropped.
TEST(SectorPersistence, SectorsOutlivingTheirStageReportToNobody) {
    RefCountedPtr<Galaxy> galaxy = TestGalaxy();
    RefCountedPtr<Sector> sector(new Sector(galaxy, SystemPath(4, 0, 0), nullptr));
    sector->systems.emplace_back(4, 0, 0, 0, sector.Get());
    auto stage = std::make_unique<SectorPersistenceGenerator>(1);
    Random rng;
    SectorGenerationFlags flags;
    // Running the stage is what connects the sector to it; this sector was made by hand, outside
    // the cache.
    ASSERT_TRUE(stage->Run(rng, galaxy, sector, &flags));

    sector->systems[0].MarkExplored(eEXPLORED_AT_START, 0.0);
    json out;
    stage->ToJson(out, galaxy);
    EXPECT_EQ(out["dict"].size(), 1u);

    stage.reset();
    // With the stage destroyed the mark still changes the system itself and must not reach for the
    // stage.
    sector->systems[0].MarkExplored(eEXPLORED_BY_PLAYER, 86400.0);
    EXPECT_EQ(sector->systems[0].explored, eEXPLORED_BY_PLAYER);
}

TEST(SectorPersistence, MalformedRecordsAreCorruptSaves) {
    SectorPersistenceGenerator stage(1);
    auto record = [](const json& value) {
        json entry = json::object();
        SystemPath::ToJson(SystemPath(1, -2, 0, 3), entry);
        entry["value"] = value;
        return json{{"dict", json::array({entry})}};
    };
    // In order: no object at all, no dict, a dict that is not an array, an entry that is not an
    // object, a number in place of a string, text that is no number, a day of 0, and an entry
    // without a path.
    const json corrupt[] = {
        json(),
        json::object(),
        json{{"dict", json::object()}},
        json{{"dict", json::array({5})}},
        record(1639089),
        record("soon"),
        record("1639072"), // day 0
        json{{"dict", json::array({json{{"value", "0"}}})}},
    };
    for (const json& j : corrupt)
        EXPECT_THROW(stage.FromJson(j, RefCountedPtr<Galaxy>()), SavedGameCorruptException) << j.dump();

    EXPECT_NO_THROW(stage.FromJson(record("-5"), RefCountedPtr<Galaxy>()));
    json out;
    stage.ToJson(out, RefCountedPtr<Galaxy>());
    EXPECT_TRUE(out["dict"].empty()); // negative values are ignored

    // A version-0 stage reads nothing, whatever it is given.
    SectorPersistenceGenerator old(0);
    EXPECT_NO_THROW(old.FromJson(json(), RefCountedPtr<Galaxy>()));
}

} // namespace
