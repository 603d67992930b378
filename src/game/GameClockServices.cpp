/*
 * Reads the running game's time on demand; without a game it returns false and leaves now
 * untouched.
 */
#include "game/GameClockServices.h"

#include "game/Game.h"

bool GameClockServices::GameTime(double& now) const {
    if (!Cv::game)
        return false;
    now = Cv::game->GetTime();
    return true;
}
