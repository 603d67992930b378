#pragma once

// Application-wide values that the subsystems and the scripts read. The
// application sets them during start-up and each frame.

class GameConfig;

namespace Cv {

// The game's settings; made first by the start-up, deleted last but one.
extern GameConfig* config;

// Seconds the last frame took, copied each frame before the lifecycle update.
extern float frameTime;
// Seconds since the main loop started, copied each frame before the lifecycle update.
extern double elapsedTime;
// Whether the performance window is shown (Ctrl+I and the scripts).
extern bool showDebugInfo;
// Whether the in-game UI is drawn.
extern bool drawUI;

extern bool displayNavTunnel;
extern bool displaySpeedLines;
extern bool displayHudTrails;

// Background starfield, each 0..1; changing either sets backgroundStarsChanged,
// which its reader clears.
extern float amountOfBackgroundStars;
extern float starFieldStarSizeFactor;
extern bool backgroundStarsChanged;
void SetAmountOfBackgroundStars(float amount);
void SetStarFieldStarSizeFactor(float factor);

struct DetailLevel {
    int planets = 0;
    int cities = 0;
};
extern DetailLevel detail;

} // namespace Cv
