#include "main/Shortcuts.h"

#include "app/CvGlobals.h"
#include "app/InputManager.h"
#include "graphics/Renderer.h"
#include "main/CvApp.h"
#include "main/Screenshot.h"

namespace Cv {

void HandleKeyPress(const SDL_Keysym* key) {
    Input::Manager* input = app->GetInput();
    if (!input || !(input->KeyState(SDLK_LCTRL) || input->KeyState(SDLK_RCTRL)))
        return;
    Graphics::Renderer* renderer = app->GetRenderer();
    // The explosion (F8), quick save (F9) and object viewer (F10) shortcuts
    // belong to a running game.
    switch (key->sym) {
    case SDLK_i:
        showDebugInfo = !showDebugInfo;
        break;
    case SDLK_F11:
        if (renderer)
            renderer->ReloadShaders();
        break;
    case SDLK_PRINTSCREEN:
    case SDLK_KP_MULTIPLY:
        if (renderer)
            TakeScreenshot(renderer);
        break;
    default:
        break;
    }
}

} // namespace Cv
