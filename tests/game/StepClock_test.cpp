#include "game/StepClock.h"

#include <gtest/gtest.h>

TEST(StepClock, StepsPerFrameAndDroppedBacklog) {
    const struct {
        int maxCycles;
        float rate, dt;
        int runs, counted;
        double alpha;
    } cases[] = {
        // 1x at 60 frames a second: one step a frame.
        {4, 1.0f, 1.0f / 60.0f, 1, 1, 0.0},
        // Half a second at 1x with the default cap: three steps, the rest dropped.
        {4, 1.0f, 0.5f, 3, 4, 0.0},
        // A cap of 1 still lets one step run each frame.
        {1, 1.0f, 0.5f, 1, 2, 0.0},
        {0, 1.0f, 0.5f, 3, 4, 0.0},
        // Paused: nothing runs.
        {4, 0.0f, 0.5f, 0, 0, 0.0},
        // 10x, 1/40 s: one step and half a step more.
        {4, 10.0f, 1.0f / 40.0f, 1, 1, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.maxCycles << " " << c.rate << " " << c.dt);
        StepClock clock(c.maxCycles);
        int runs = 0;
        float length = 0;
        const int counted = clock.Advance(c.dt, c.rate, [&](float step) {
            ++runs;
            length = step;
        });
        EXPECT_EQ(runs, c.runs);
        EXPECT_EQ(counted, c.counted);
        if (runs) {
            EXPECT_EQ(length, c.rate / 60.0f);
        }
        if (c.rate > 0) {
            EXPECT_NEAR(clock.GetAlpha(), c.alpha, 1e-5);
        }
    }
}

TEST(StepClock, TinyFramesStillStepOnceAfterReset) {
    StepClock clock;
    clock.Reset(1.0f);
    int runs = 0;
    clock.Advance(0.0001f, 1.0f, [&](float) { ++runs; });
    EXPECT_EQ(runs, 1);
    clock.Advance(0.0001f, 1.0f, [&](float) { ++runs; });
    EXPECT_EQ(runs, 1);
}
