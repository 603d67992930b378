/*
 * Checks that star systems come out byte for byte the same however many threads build them. Each
 * test renders its result to text with Dump, takes a serial run as the reference and compares the
 * threaded runs with it. The first test calls BuildStarSystem from plain threads sharing one
 * galaxy and one generator; the second hands a TaskGraph to the galaxy's own Dump. The body name
 * generator is shared state, so it is set before the threads start and cleared after they are
 * joined.
 */
#include "GalaxyTestSetup.h"
#include "core/EnumStrings.h"
#include "core/Random.h"
#include "core/TaskGraph.h"
#include "galaxy/BodyNameGenerator.h"
#include "galaxy/StarSystem.h"

#include <gtest/gtest.h>

#include "../support/Watchdog.h"
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {
std::string DumpOf(const StarSystem& system) {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&buffer, &size);
    system.Dump(f, "", false);
    // open_memstream brings buffer and size up to date only on a flush or close, so the stream is
    // closed before they are read. The buffer is malloc memory that the caller must free.
    fclose(f);
    std::string out(buffer, size);
    free(buffer);
    return out;
}

// Systems built on several threads at once, with the name generator in use,
// come out exactly as on one thread.
TEST(StarSystemGenerationConcurrent, WorkersBuildTheSameSystems) {
    EnumStrings::Init();
    RefCountedPtr<Galaxy> galaxy = TestGalaxy();
    const FoodEconomyTables economy;
    // The callback draws only on the body and the random stream it is given, so a name cannot
    // depend on which thread asks first.
    BodyNameGenerator::SetGenerator([](const SystemBody& body, Random& rng) {
        return body.name + " " + std::to_string(rng.Int32() % 1000);
    });

    std::vector<SystemPath> paths;
    for (int x = 6; x <= 9; x++) {
        RefCountedPtr<Sector> sector = galaxy->GetSectorCache().GetOrGenerate(SystemPath(x, 1, 0));
        for (const auto& rec : sector->systems)
            paths.push_back(rec.GetPath());
    }
    ASSERT_GT(paths.size(), 8u);
    RefCountedPtr<GalaxyGenerator> generator = galaxy->GetGenerator();
    std::vector<std::string> expected;
    for (const SystemPath& p : paths)
        expected.push_back(DumpOf(*generator->BuildStarSystem(galaxy, p, nullptr)));

    constexpr int THREADS = 4;
    // Sized before any thread starts, so the outer vector never reallocates and each thread
    // appends only to its own element.
    std::vector<std::vector<std::string>> results(THREADS);
    std::vector<std::thread> threads;
    // The index t is captured by value because the loop moves on while the thread runs.
    for (int t = 0; t < THREADS; t++)
        threads.emplace_back([&, t] {
            // Each thread walks the list from a different place.
            for (size_t i = 0; i < paths.size(); i++) {
                // With 10 paths, thread 2 starts at index 6 and wraps to 0 at i = 4. The
                // comparison below uses the same formula to find the matching reference.
                const size_t k = (i + size_t(t) * 3) % paths.size();
                results[t].push_back(DumpOf(*generator->BuildStarSystem(galaxy, paths[k], nullptr)));
            }
        });
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < THREADS; t++)
        for (size_t i = 0; i < paths.size(); i++)
            EXPECT_EQ(results[t][i], expected[(i + size_t(t) * 3) % paths.size()]);

    // Later tests in the same process must not inherit these names.
    BodyNameGenerator::SetGenerator(nullptr);
}
} // namespace

namespace {
// A null graph gives the serial reference dump.
std::string GalaxyDump(Galaxy& galaxy, TaskGraph* graph) {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&buffer, &size);
    EXPECT_TRUE(galaxy.Dump(f, 8, 1, 0, 1, graph));
    fclose(f);
    std::string out(buffer, size);
    free(buffer);
    return out;
}

TEST(StarSystemGenerationConcurrent, DumpIsTheSameForAnyWorkerCount) {
    EnumStrings::Init();
    RefCountedPtr<Galaxy> galaxy = TestGalaxy();
    const std::string serial = GalaxyDump(*galaxy, nullptr);
    for (unsigned workers : {1u, 3u}) {
        TaskGraph graph;
        graph.SetWorkerThreads(workers);
        EXPECT_EQ(GalaxyDump(*galaxy, &graph), serial) << workers;
    }
}
} // namespace
