#pragma once

#include "core/GameClock.h"

// The running game's (Cv::game) clock, as everything below the game reads it.
class GameClockServices final : public GameClock {
public:
    bool GameTime(double& now) const override;
};
