/*
 * Leaves now untouched and answers false while no game exists.
 */
#include "game/GameScriptClock.h"

#include "game/Game.h"

bool GameScriptClock::GameTime(double& now) const {
    if (!Cv::game)
        return false;
    now = Cv::game->GetTime();
    return true;
}
