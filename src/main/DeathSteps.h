#pragma once

// When the steps of the player's death come, counted in game time: the death
// view at the first frame of the death, the death screen once more than eight
// game seconds have passed since. Any game time counts as a death's start,
// zero and those before the calendar's (negative: a script may start a game
// at any date). Main thread; one per game loop.

#include <optional>

class DeathSteps {
public:
    enum class Step { ShowView, Wait, ShowTombstone };

    // The step due at a frame of the death at that game time.
    Step Next(double gameTime);
    // A new game: no death noticed yet.
    void Reset() { m_deathTime.reset(); }

private:
    std::optional<double> m_deathTime;
};
