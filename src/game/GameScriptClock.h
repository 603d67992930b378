#pragma once

#include "lua/LuaGameClock.h"

// The running game's (Cv::game) clock as the scripts' timers read it.
class GameScriptClock final : public LuaGameClock {
public:
    bool GameTime(double& now) const override;
};
