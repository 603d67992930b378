#pragma once

#include "core/Vector3.h"

#include <functional>

// What the starfield needs to know of a running game in hyperspace; the game
// fills the query at start-up. Main thread.
namespace Background {

struct HyperspaceView {
    // The player's forward axis (third column of its orientation).
    vector3d forward;
    // Seconds of game time since the jump began, and its length in seconds.
    double progress = 0;
    double jumpDuration = 0;
};

// True, with the view filled, while the player travels through hyperspace.
using HyperspaceQuery = std::function<bool(HyperspaceView&)>;
void SetHyperspaceQuery(HyperspaceQuery query);
const HyperspaceQuery& GetHyperspaceQuery();

} // namespace Background
