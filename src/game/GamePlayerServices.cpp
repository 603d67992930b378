/*
 * Answers the player's ship from the running game and its views. Requests go to Cv::game and are
 * dropped when there is none. Camera queries start at GameViews::Current and walk down through the
 * world view and what it holds, giving a neutral answer at the first null link. Nothing is cached
 * here, so each call sees the game and views as they are at that moment.
 */
#include "game/GamePlayerServices.h"

#include "game/Game.h"
#include "game/GameLog.h"
#include "game/views/Camera.h"
#include "game/views/CameraContext.h"
#include "game/views/CameraController.h"
#include "game/views/GameViews.h"
#include "game/views/ShipViewController.h"
#include "game/views/View.h"
#include "game/views/WorldView.h"

namespace {

// Null when there are no current views or they hold no world view. The views keep ownership, so
// callers use the pointer at once and don't store it.
const WorldView* RunningWorldView() {
    const Game::Views* views = GameViews::Current();
    return views ? views->worldView.get() : nullptr;
}

// The world view's active ship camera, or null.
const CameraController* RunningShipCamera() {
    const WorldView* view = RunningWorldView();
    const ShipViewController* ships = view ? view->GetShipViewController() : nullptr;
    return ships ? ships->GetCameraController() : nullptr;
}

} // namespace

void GamePlayerServices::RequestTimeAccel(int index, bool force) {
    // The range is checked before the cast: -1 or TIMEACCEL_COUNT is ignored instead of becoming a
    // TimeAccel that names no setting.
    if (Cv::game && index >= 0 && index < Game::TIMEACCEL_COUNT)
        Cv::game->RequestTimeAccel(Game::TimeAccel(index), force);
}

void GamePlayerServices::WantHyperspace() {
    if (Cv::game)
        Cv::game->WantHyperspace();
}

void GamePlayerServices::GameLog(const std::string& text) {
    // A loading game creates its log only after MakeCurrent and MakeViews, so a line sent in
    // between can find a game without a log and is dropped.
    if (Cv::game && Cv::game->GetLog())
        Cv::game->GetLog()->Add(text);
}

PlayerGame::View GamePlayerServices::CurrentView() const {
    // Having no current view gives View::Other, as does a view with a name not compared below.
    const std::string view = Cv::currentView ? Cv::currentView->GetName() : std::string();
    if (view == "WorldView")
        return View::World;
    if (view == "SystemView")
        return View::System;
    return View::Other;
}

bool GamePlayerServices::IsExteriorView() const {
    const WorldView* view = RunningWorldView();
    return view && view->GetShipViewController() && view->GetShipViewController()->IsExteriorView();
}

bool GamePlayerServices::IsRearViewActive() const {
    const WorldView* view = RunningWorldView();
    return view && view->IsRearViewActive();
}

// The cockpit follows the internal camera's head angles.
void GamePlayerServices::InternalCameraRots(double& rotX, double& rotY) const {
    rotX = rotY = 0;
    const CameraController* camera = RunningShipCamera();
    // The type check is what makes the downcast valid; with another kind of camera, or none, both
    // angles stay 0.
    if (camera && camera->GetType() == CameraController::INTERNAL)
        static_cast<const InternalCameraController*>(camera)->GetRots(rotX, rotY);
}

// Targeting looks along the world view's active ship camera.
void GamePlayerServices::ShipCamera(vector3d& offset, matrix3x3d& orient) const {
    offset = vector3d(0.0);
    orient = matrix3x3d::Identity;
    if (const CameraController* camera = RunningShipCamera()) {
        offset = camera->GetPosition();
        orient = camera->GetOrient();
    }
}

// The mouse heading turns with the world view's camera.
matrix3x3d GamePlayerServices::CameraOrient() const {
    const WorldView* view = RunningWorldView();
    return view && view->GetCameraContext() ? view->GetCameraContext()->GetCameraOrient()
                                            : matrix3x3d::Identity;
}

// Works on the camera passed in, not the running world view's, and needs it non-null.
void GamePlayerServices::PrepareLighting(const Camera* camera, const Body* body) const {
    camera->PrepareLighting(body, true, true);
}

void GamePlayerServices::RestoreLighting(const Camera* camera) const {
    camera->RestoreLighting();
}
