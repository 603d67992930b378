/*
 * Reports how far the player's jump has run and which way the ship points; outside hyperspace it
 * answers false and leaves the view untouched.
 */
#include "game/views/BackgroundHyperspace.h"

#include "game/Game.h"
#include "ship/Player.h"

namespace Background {

bool PlayerHyperspaceView(HyperspaceView& out) {
    if (!Cv::game || !Cv::player || Cv::player->GetFlightState() != Ship::FlightState::HYPERSPACE)
        return false;
    const matrix3x3d& o = Cv::player->GetOrient();
    out.forward = vector3d(o[2], o[5], o[8]);
    out.jumpDuration = Cv::game->GetHyperspaceDuration();
    // A jump of 10 seconds that ends in 4 gives 6.
    out.progress = out.jumpDuration - (Cv::game->GetHyperspaceEndTime() - Cv::game->GetTime());
    return true;
}

} // namespace Background
