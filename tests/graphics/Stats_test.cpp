/*
 * Checks NameHash against fixed 64-bit values and follows Stats counters from one frame to the
 * next. Counts go into a live set, NextFrame closes it into a ring of stored frames, and
 * FrameStatsPrevious reads the frame closed last. Some counters start again at zero after each
 * frame while others carry their value on.
 */
#include "graphics/NameHash.h"
#include "graphics/Stats.h"

#include <gtest/gtest.h>

using Graphics::Stats;

// Reference FNV-1a values computed with a separate script:
// tests/core/fnv1a_model.py.
TEST(NameHash, MatchesReferenceValues) {
    const struct {
        const char* name;
        uint64_t hash;
    } cases[] = {
        {"", 0xcbf29ce484222325ull},
        {"a", 0xaf63dc4c8601ec8cull},
        {"DrawData", 0x43ab105a24919bull},
        {"LightData", 0x429c272f663d1bd7ull},
        {"lightIntensity", 0xecf6c922a8e013ccull},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Graphics::NameHash(c.name), c.hash) << c.name;
}

TEST(Stats, FreshHistoryIsZero) {
    Stats stats;
    // Read before any NextFrame call, so even an unused history has to offer a zeroed record.
    const Stats::TFrameData& previous = stats.FrameStatsPrevious();
    for (int i = 0; i < Stats::MAX_STAT; i++)
        EXPECT_EQ(previous.m_stats[i], 0);
}

TEST(Stats, PerFrameCountersClearAndKeptCountersStay) {
    Stats stats;
    stats.AddToStatCount(Stats::STAT_DRAWCALL, 5);
    stats.AddToStatCount(Stats::STAT_DRAWCALL, 2);
    stats.SetStatCount(Stats::STAT_NUM_TEXTURE2D, 7);
    stats.AddToStatCount(Stats::STAT_DYNAMIC_DRAW_BUFFER_CREATED, 1);
    stats.NextFrame();
    EXPECT_EQ(stats.FrameStatsPrevious().m_stats[Stats::STAT_DRAWCALL], 7);
    EXPECT_EQ(stats.GetStatCount(Stats::STAT_DRAWCALL), 0);

    // Two frames are closed without new counts: the draw calls must then read 0, while the texture
    // count and the created buffer must still be there.
    stats.NextFrame();
    stats.NextFrame();
    const Stats::TFrameData& previous = stats.FrameStatsPrevious();
    EXPECT_EQ(previous.m_stats[Stats::STAT_DRAWCALL], 0);
    EXPECT_EQ(previous.m_stats[Stats::STAT_NUM_TEXTURE2D], 7);
    EXPECT_EQ(previous.m_stats[Stats::STAT_DYNAMIC_DRAW_BUFFER_CREATED], 1);
}

TEST(Stats, HistoryWrapsAfterThirtyFrames) {
    Stats stats;
    for (uint32_t frame = 0; frame < Stats::MAX_FRAMES_STORE; frame++) {
        // Each frame gets a different count, 1 in the first and 30 in the last, so reading the
        // wrong record cannot pass unnoticed.
        stats.AddToStatCount(Stats::STAT_NUM_TRIS, int32_t(frame + 1));
        stats.NextFrame();
        EXPECT_EQ(stats.FrameStatsPrevious().m_stats[Stats::STAT_NUM_TRIS], int32_t(frame + 1));
    }
    // The 31st frame overwrites record 0 and is reported as the previous frame.
    stats.AddToStatCount(Stats::STAT_NUM_TRIS, 100);
    stats.NextFrame();
    // Exactly 100: if the 1 left in record 0 by the first frame were added to instead of replaced,
    // this would read 101.
    EXPECT_EQ(stats.FrameStatsPrevious().m_stats[Stats::STAT_NUM_TRIS], 100);
}

TEST(Stats, RegisteringAnExistingNameKeepsItsCounter) {
    Stats stats;
    stats.SetStatCount(Stats::STAT_NUM_TEXTURE2D, 3);
    // Registering the name again returns the same hash. The 3 then has to survive two frames, so
    // the call may neither zero the counter nor change whether it is kept.
    EXPECT_EQ(stats.RegisterStat("Texture2D Count", true), Graphics::NameHash("Texture2D Count"));
    stats.NextFrame();
    stats.NextFrame();
    EXPECT_EQ(stats.FrameStatsPrevious().m_stats[Stats::STAT_NUM_TEXTURE2D], 3);
}

TEST(Stats, OutOfRangeIndexThrows) {
    Stats stats;
    // MAX_STAT is one past the last valid index, the smallest index that must be refused.
    EXPECT_THROW(stats.AddToStatCount(Stats::MAX_STAT, 1), std::out_of_range);
}
