/*
 * Handles the key presses that act only while Control is held. The handler checks the modifier
 * first, then picks an action by key: a flag flip, a shader reload, a screenshot, or work on the
 * running game. The quick save and the view toggle use the global game unchecked, so the handler
 * tests it before calling them. The outcome of a save, good or bad, goes to the game's log as a
 * message.
 */
#include "main/Shortcuts.h"

#include "app/CvGlobals.h"
#include "app/InputManager.h"
#include "core/FileSystem.h"
#include "core/Lang.h"
#include "core/SavedGameExceptions.h"
#include "game/Game.h"
#include "game/GameLog.h"
#include "game/SaveGameExceptions.h"
#include "game/SaveGameManager.h"
#include "game/views/GameViews.h"
#include "game/views/ObjectViewerView.h"
#include "game/views/View.h"
#include "game/views/WorldView.h"
#include "graphics/Renderer.h"
#include "main/CvApp.h"
#include "main/Screenshot.h"
#include "ship/Player.h"
#include "world/SfxManager.h"

namespace {

// Without a game or its log the message is dropped, so callers need no check of their own.
void Report(const std::string& message) {
    if (Cv::game && Cv::game->GetLog())
        Cv::game->GetLog()->Add(message);
}

// Saves the running game as "_quicksave", reporting to the comms log.
void QuickSave() {
    if (Cv::game->IsHyperspace()) {
        Report(Lang::CANT_SAVE_IN_HYPERSPACE);
        return;
    }
    // Only the messages use the full path; the save itself is given the bare name.
    const std::string path = FileSystem::JoinPath(SaveGameManager::GetSaveDirectory(), "_quicksave");
    try {
        SaveGameManager::SaveGame("_quicksave", Cv::game);
        Report(std::string(Lang::GAME_SAVED_TO) + path);
    } catch (const CouldNotOpenFileException&) {
        Report(SaveGameManager::CouldNotOpenMessage(path));
    } catch (const CouldNotWriteToFileException&) {
        Report(Lang::GAME_SAVE_CANNOT_WRITE);
    } catch (const CannotSaveDeadPlayer&) {
        Report(Lang::CANT_SAVE_DEAD_PLAYER);
    } catch (const CannotSaveInHyperspace&) {
        Report(Lang::CANT_SAVE_IN_HYPERSPACE);
    } catch (const SavedGameUnloadableException& e) {
        Report(SaveGameManager::UnloadableText(e));
    }
}

// The object viewer and back to the world view.
void ToggleObjectViewer() {
    Game::Views* views = Cv::game->GetViews();
    if (!views || !views->objectViewerView || !views->worldView)
        return;
    // Leaving is tested before the target, so the player can return to the world view even after
    // the navigation target is gone. Entering needs a target.
    if (Cv::currentView == views->objectViewerView.get()) {
        Cv::SetView(views->worldView.get());
        return;
    }
    const Player* player = Cv::CurrentPlayer();
    if (player && player->GetNavTarget())
        Cv::SetView(views->objectViewerView.get());
}

} // namespace

namespace Cv {

void HandleKeyPress(const SDL_Keysym* key) {
    Input::Manager* input = app->GetInput();
    // Either Control key will do; without one the key press is ignored here.
    if (!input || !(input->KeyState(SDLK_LCTRL) || input->KeyState(SDLK_RCTRL)))
        return;
    Graphics::Renderer* renderer = app->GetRenderer();
    // The explosion (F8), quick save (F9) and object viewer (F10) act only
    // in a running game.
    switch (key->sym) {
    case SDLK_i:
        showDebugInfo = !showDebugInfo;
        break;
    case SDLK_F8:
        // The explosion is placed on the player, so a game alone is not enough.
        if (game && player)
            SfxManager::AddExplosion(player);
        break;
    case SDLK_F9:
        if (game)
            QuickSave();
        break;
    case SDLK_F10:
        if (game)
            ToggleObjectViewer();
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
