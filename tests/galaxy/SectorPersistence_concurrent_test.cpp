/*
 * Runs sector generation on three threads while the main thread keeps changing the exploration
 * record that generation reads. Workers call BuildSector directly, so each pass generates the
 * sector again. An atomic counter shows that they made progress, and an atomic flag ends them.
 */
#include "GalaxyTestSetup.h"
#include "galaxy/GalaxyGenerator.h"
#include "galaxy/Sector.h"

#include <gtest/gtest.h>

#include "../support/Watchdog.h"
#include <atomic>
#include <thread>
#include <vector>

namespace {

// Workers build sectors (reading the exploration record) while the main
// thread explores and un-explores systems (changing it).
TEST(SectorPersistenceConcurrent, WorkersReadWhileTheMainThreadExplores) {
    RefCountedPtr<Galaxy> galaxy = TestGalaxy();
    RefCountedPtr<GalaxyGenerator> generator = galaxy->GetGenerator();
    RefCountedPtr<Sector> live = galaxy->GetSectorCache().GetOrGenerate(SystemPath(4, 0, 0));
    ASSERT_FALSE(live->systems.empty());

    std::atomic<bool> stop{false};
    std::atomic<int> built{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; w++)
        workers.emplace_back([&] {
            while (!stop.load()) {
                RefCountedPtr<Sector> s = generator->BuildSector(galaxy, SystemPath(4, 0, 0), nullptr);
                if (s && !s->systems.empty())
                    built++;
            }
        });
    // Runs on past 2000 changes until ten sectors are built, so the two sides really overlap even
    // when the workers start late.
    for (int i = 0; i < 2000 || built.load() < 10; i++)
        live->systems[0].MarkExplored(i % 2 ? eUNEXPLORED : eEXPLORED_BY_PLAYER, 86400.0 * i);
    // Must come before the joins, since the workers loop until they see it.
    stop = true;
    for (std::thread& t : workers)
        t.join();
    EXPECT_GE(built.load(), 10);
}

} // namespace
