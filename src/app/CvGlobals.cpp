/*
 * Holds the application-wide values with their starting state. Both starfield setters clamp to
 * 0..1 and raise the same changed flag, even when the value stays the same.
 */
#include "app/CvGlobals.h"

#include <algorithm>

namespace Cv {

GameConfig* config = nullptr;
float frameTime = 0.0f;
double elapsedTime = 0.0;
bool showDebugInfo = false;
bool drawUI = true;
bool displayNavTunnel = false;
bool displaySpeedLines = false;
bool displayHudTrails = false;
float amountOfBackgroundStars = 1.0f;
float starFieldStarSizeFactor = 1.0f;
// Starts true so that the first reader treats the starting values as a change.
bool backgroundStarsChanged = true;
DetailLevel detail;

void SetAmountOfBackgroundStars(float amount) {
    amountOfBackgroundStars = std::clamp(amount, 0.0f, 1.0f);
    backgroundStarsChanged = true;
}

void SetStarFieldStarSizeFactor(float factor) {
    starFieldStarSizeFactor = std::clamp(factor, 0.0f, 1.0f);
    backgroundStarsChanged = true;
}

} // namespace Cv
