#include "graphics/Stats.h"

#include <gtest/gtest.h>

#include "../support/Watchdog.h"
#include <thread>
#include <vector>

using Graphics::Stats;

// Counters are added to from several threads while the main thread closes frames:
// no addition may be lost between the frames' totals and the live counter.
TEST(StatsConcurrent, NoAdditionIsLostWhileFramesClose) {
    Stats stats;
    constexpr int threads = 4;
    constexpr int addsPerThread = 20000;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; t++)
        workers.emplace_back([&stats] {
            for (int i = 0; i < addsPerThread; i++)
                stats.AddToStatCount(Stats::STAT_NUM_POINTS, 1);
        });

    int64_t total = 0;
    for (int frame = 0; frame < 200; frame++) {
        stats.NextFrame();
        total += stats.FrameStatsPrevious().m_stats[Stats::STAT_NUM_POINTS];
    }
    for (std::thread& worker : workers)
        worker.join();
    stats.NextFrame();
    total += stats.FrameStatsPrevious().m_stats[Stats::STAT_NUM_POINTS];
    EXPECT_EQ(total, int64_t(threads) * addsPerThread);
}
