/*
 * Covers two cache behaviours that need no worker threads: a slave's fill when no job queue is
 * set, and the hit and miss counts that resetting a galaxy logs and clears. Each test first sets
 * the state it depends on, the queue or the counters, because the galaxy may have been used
 * before.
 */
#include "GalaxyTestSetup.h"

#include "core/Log.h"
#include "galaxy/Sector.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

// Without worker threads a slave still answers synchronous requests, but a
// fill that needs generating is a clear fatal error rather than a crash.
TEST(GalaxyObjectCache, AFillWithoutAJobQueueIsFatal) {
    RefCountedPtr<Galaxy> galaxy = TestGalaxy();
    GalaxyCacheJobs::SetQueue(nullptr);
    RefCountedPtr<Galaxy::SectorCache::Slave> slave = galaxy->GetSectorCache().CreateSlave();
    EXPECT_TRUE(slave->GetOrGenerate(SystemPath(8, 8, 8)));
    bool called = false;
    slave->QueueFill({SystemPath(8, 8, 8)}, [&] { called = true; }); // live already: nothing to generate
    EXPECT_TRUE(called);

    // A handler that throws turns the fatal error into something EXPECT_THROW can catch.
    Log::SetFatalHandler([](const std::string& message) { throw std::runtime_error(message); });
    EXPECT_THROW(slave->QueueFill({SystemPath(9, 8, 8)}, {}), std::runtime_error);
    Log::SetFatalHandler(nullptr);
}

TEST(GalaxyObjectCache, ResettingTheGalaxyLogsAndRestartsTheCounts) {
    RefCountedPtr<Galaxy> galaxy = TestGalaxy();
    Galaxy::SectorCache& cache = galaxy->GetSectorCache();
    cache.LogStatistics(true);
    RefCountedPtr<Sector> held = cache.GetOrGenerate(SystemPath(12, 0, 0));
    // held keeps sector (12, 0, 0) live, so this is the master hit; the request before it and the
    // one for (13, 0, 0) are the two misses.
    cache.GetOrGenerate(SystemPath(12, 0, 0));
    cache.GetOrGenerate(SystemPath(13, 0, 0));

    std::vector<std::string> lines;
    sigc::connection listening = Log::GetLog().listeners.connect(
        [&lines](Time::DateTime, Log::Severity level, std::string_view message) {
            if (level == Log::Severity::Info && message.find("Cache:") != std::string_view::npos)
                lines.emplace_back(message);
        });
    galaxy->ResetCaches();
    // The listener writes to the local lines, so it must not outlive this test.
    listening.disconnect();
    // The star-system line first, then the sectors'.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("StarSystemCache: ", 0), 0u);
    EXPECT_EQ(lines[1], "SectorCache: misses: 2, slave hits: 0, master hits: 1");
    EXPECT_EQ(cache.GetMisses() + cache.GetSlaveHits() + cache.GetMasterHits(), 0u);
}
