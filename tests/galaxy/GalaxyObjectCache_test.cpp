#include "GalaxyTestSetup.h"

#include "core/Log.h"
#include "galaxy/Sector.h"

#include <gtest/gtest.h>

#include <stdexcept>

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

    Log::SetFatalHandler([](const std::string& message) { throw std::runtime_error(message); });
    EXPECT_THROW(slave->QueueFill({SystemPath(9, 8, 8)}, {}), std::runtime_error);
    Log::SetFatalHandler(nullptr);
}
