#pragma once

#include "core/Vector3.h"

// What the starfield draws of a running game in hyperspace. Main thread.
namespace Background {

struct HyperspaceView {
    // The player's forward axis (third column of its orientation).
    vector3d forward;
    // Seconds of game time since the jump began, and its length in seconds.
    double progress = 0;
    double jumpDuration = 0;
};

// True, with the view filled, while the running game's player travels
// through hyperspace.
bool PlayerHyperspaceView(HyperspaceView& out);

} // namespace Background
