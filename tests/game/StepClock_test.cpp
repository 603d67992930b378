#include "game/StepClock.h"

#include <gtest/gtest.h>

#include <cmath>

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
            return c.rate;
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
    const auto step = [&](float) {
        ++runs;
        return 1.0f;
    };
    clock.Advance(0.0001f, 1.0f, step);
    EXPECT_EQ(runs, 1);
    clock.Advance(0.0001f, 1.0f, step);
    EXPECT_EQ(runs, 1);
}

// A step that changes the rate (a hyperspace arrival, a docking) sets the
// length of the frame's later steps; the time left of the frame carries over
// at the new rate, and the cap counts the whole frame.
TEST(StepClock, ARateChangedByAStepHoldsForTheRestOfTheFrame) {
    const struct {
        const char* what;
        int maxCycles;
        float rate, dt, next;
        int atOldRate, atNewRate, counted;
        double alpha;
    } cases[] = {
        // 9000 s due in steps of 1666.7 s; after the first, 7333.3 s left are
        // 0.0733 real seconds: four steps of 1/60 s and 0.4 of one more.
        {"hyperspace arrival", 121, 100000.0f, 0.09f, 1.0f, 1, 4, 5, 0.4},
        // 0.7 s due in steps of 1/6 s; after the first, 0.0533 s at 1x are
        // 3.2 steps, of which the cap of three a frame leaves two.
        {"docking at 10x", 4, 10.0f, 0.07f, 1.0f, 1, 2, 4, 0.0},
        // Paused by the first of three steps due: the others never run.
        {"paused", 4, 1.0f, 0.05f, 0.0f, 1, 0, 1, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StepClock clock(c.maxCycles);
        int atOldRate = 0, atNewRate = 0;
        const auto atRate = [](float step, float rate) {
            return std::abs(step - rate / 60.0f) < 1e-6f * rate;
        };
        const int counted = clock.Advance(c.dt, c.rate, [&](float step) {
            const bool first = atOldRate + atNewRate == 0;
            if (first && atRate(step, c.rate))
                ++atOldRate;
            else if (!first && atRate(step, c.next))
                ++atNewRate;
            else
                ADD_FAILURE() << "a step of " << step << " s";
            return c.next;
        });
        EXPECT_EQ(atOldRate, c.atOldRate);
        EXPECT_EQ(atNewRate, c.atNewRate);
        EXPECT_EQ(counted, c.counted);
        EXPECT_NEAR(clock.GetAlpha(), c.alpha, 1e-4);
    }
}
