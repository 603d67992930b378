// A death's steps by game time, wherever the game's clock stands: a game a
// script started before the calendar's start (a negative game time) or at
// its very start reaches the death screen as one started today does.

#include "main/DeathSteps.h"

#include <gtest/gtest.h>

namespace {

using Step = DeathSteps::Step;

TEST(DeathSteps, TheViewOnceThenTheTombstonePastEightSecondsAtAnyGameTime) {
    // Game times of a death: the calendar's start, just before it, a game
    // a script started at 2026-12-16 07:01:20 of the calendar (-428445 days
    // and 25280 s from its start, by Python's proleptic calendar), and the
    // game a new game starts at that time of the clock (its date 1200 years
    // on and a second later: 850719681 s from the calendar's start).
    const double deaths[] = {0.0, -0.5, -428445.0 * 86400 + 25280, 850719681.0};
    for (const double death : deaths) {
        SCOPED_TRACE(death);
        DeathSteps steps;
        EXPECT_EQ(steps.Next(death), Step::ShowView);
        EXPECT_EQ(steps.Next(death), Step::Wait);
        EXPECT_EQ(steps.Next(death + 8.0), Step::Wait);
        EXPECT_EQ(steps.Next(death + 8.25), Step::ShowTombstone);
    }
}

TEST(DeathSteps, ANewGamesDeathShowsTheViewAgain) {
    DeathSteps steps;
    EXPECT_EQ(steps.Next(100.0), Step::ShowView);
    EXPECT_EQ(steps.Next(200.0), Step::ShowTombstone);
    steps.Reset();
    EXPECT_EQ(steps.Next(-5.0), Step::ShowView);
    EXPECT_EQ(steps.Next(-4.0), Step::Wait);
}

} // namespace
