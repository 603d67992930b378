#pragma once

#include <SDL.h>

namespace Cv {

// The fixed developer and convenience shortcuts, all with Control held:
// I toggles the performance window, F11 reloads the shaders, Print Screen or
// keypad "*" takes a screenshot. Connected to the input manager's key presses.
void HandleKeyPress(const SDL_Keysym* key);

} // namespace Cv
