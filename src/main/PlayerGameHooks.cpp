/*
 * Fills the hook tables through which the player's code and the game reach the log, time control,
 * views, cameras and the UI's event queue. The hooks capture nothing: each looks up the running
 * game or its current view when it is called, so one installation serves any number of games. With
 * no game or view they do nothing or return a neutral answer. Hooks that answer through reference
 * parameters then leave them as they were, so callers must set defaults first.
 */
#include "main/PlayerGameHooks.h"

#include "game/Game.h"
#include "game/GameHooks.h"
#include "game/GameLog.h"
#include "game/views/CameraContext.h"
#include "game/views/CameraController.h"
#include "game/views/GameViews.h"
#include "game/views/ShipViewController.h"
#include "game/views/View.h"
#include "game/views/WorldView.h"
#include "lua/LuaEvent.h"
#include "ship/Player.h"
#include "ship/PlayerHooks.h"
#include "ship/PlayerShipController.h"
#include "ui/CvGuiLua.h"

namespace {

// The running game's world view, or null.
WorldView* CurrentWorldView() {
    // Looked up anew on each call, since the views come and go with the game; do not keep the
    // pointer.
    const Game::Views* views = GameViews::Current();
    return views ? views->worldView.get() : nullptr;
}

} // namespace

void InstallPlayerGameHooks() {
    // The game makes the player's ship and reads its controller itself.
    PlayerHooks::Hooks& hooks = PlayerHooks::Get();
    hooks.gameLog = [](const std::string& text) {
        if (Cv::game && Cv::game->GetLog())
            Cv::game->GetLog()->Add(text);
    };
    hooks.wantHyperspace = [] {
        if (Cv::game)
            Cv::game->WantHyperspace();
    };
    hooks.requestTimeAccel = [](int index, bool force) {
        // The range is checked before the cast, so an index outside the enumeration is dropped and
        // never becomes a TimeAccel.
        if (Cv::game && index >= 0 && index < Game::TIMEACCEL_COUNT)
            Cv::game->RequestTimeAccel(Game::TimeAccel(index), force);
    };
    hooks.currentView = [] {
        // Views are told apart by the name they report, so these strings must match what GetName
        // returns. With no current view the name is empty and the answer is Other.
        const std::string view = Cv::currentView ? Cv::currentView->GetName() : std::string();
        if (view == "WorldView")
            return PlayerHooks::View::World;
        if (view == "SystemView")
            return PlayerHooks::View::System;
        return PlayerHooks::View::Other;
    };
    // Targeting looks along the world view's active ship camera.
    hooks.shipCamera = [](vector3d& offset, matrix3x3d& orient) {
        const WorldView* view = CurrentWorldView();
        const ShipViewController* ships = view ? view->GetShipViewController() : nullptr;
        // Each link of the chain may be null. Offset and orientation are written together or not
        // at all, so a caller never gets one without the other.
        if (const CameraController* camera = ships ? ships->GetCameraController() : nullptr) {
            offset = camera->GetPosition();
            orient = camera->GetOrient();
        }
    };
    hooks.isExteriorView = [] {
        const WorldView* view = CurrentWorldView();
        // False without a world view, the same answer as for a view from inside.
        return view && view->GetShipViewController() && view->GetShipViewController()->IsExteriorView();
    };
    hooks.isRearViewActive = [] {
        const WorldView* view = CurrentWorldView();
        return view && view->IsRearViewActive();
    };
    // The mouse heading turns with the world view's camera.
    hooks.cameraOrient = [] {
        const WorldView* view = CurrentWorldView();
        // Without a camera the identity leaves a heading unturned when it is multiplied in.
        return view && view->GetCameraContext() ? view->GetCameraContext()->GetCameraOrient()
                                                : matrix3x3d::Identity;
    };
    // The cockpit follows the internal camera's head angles.
    hooks.internalCameraRots = [](double& rotX, double& rotY) {
        const WorldView* view = CurrentWorldView();
        const ShipViewController* ships = view ? view->GetShipViewController() : nullptr;
        const CameraController* camera = ships ? ships->GetCameraController() : nullptr;
        // The type test is what makes the cast valid: only the internal camera has these angles,
        // and with any other camera both outputs stay untouched.
        if (camera && camera->GetType() == CameraController::INTERNAL)
            static_cast<const InternalCameraController*>(camera)->GetRots(rotX, rotY);
    };
    // The scripts' heading, pitch and roll are the ones the HUD shows.
    hooks.headingPitchRoll = [](int reference, double& heading, double& pitch, double& roll) {
        if (const WorldView* view = CurrentWorldView()) {
            // The result packs the three angles as x, y and z in the order heading, pitch, roll.
            const vector3d hpr = view->CalculateHeadingPitchRoll(reference);
            heading = hpr.x;
            pitch = hpr.y;
            roll = hpr.z;
        }
    };
    // Pausing and resuming reach the UI's scripts too.
    GameHooks::Get().queueUiEvent = [](const char* name) {
        // The queue is fetched at each event, so no Lua reference is held between calls.
        LuaRef queue = CvGui::GetEventQueue();
        LuaEvent::Queue(queue, name);
    };
}
