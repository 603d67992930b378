#include "game/views/DeathView.h"

#include "app/CvGlobals.h"
#include "app/GameConfig.h"
#include "game/Game.h"
#include "game/views/Camera.h"
#include "game/views/CameraContext.h"
#include "game/views/ViewCamera.h"
#include "game/views/ViewMath.h"
#include "graphics/Graphics.h"
#include "ship/Ship.h"
#include "world/Frame.h"

#include <cmath>

namespace {

// The camera's orientation for the wreck: it looks along its -Z, backing away
// along its +Z. In open space that is the player's frame's own +Z. Near a
// world's surface (less than the world's radius above it, in one of the
// world's frames) it is straight up from the ground, looking down on the
// wreck: along the frame's +Z the camera would sink into the ground wherever
// that points down, and show a port's pad and buildings with no ground
// under them.
matrix3x3d DeathCameraOrient(const Ship& player) {
    const Frame* frame = Frame::GetFrame(player.GetFrame());
    const Body* world = frame ? frame->GetBody() : nullptr;
    const vector3d pos = player.GetInterpPosition();
    if (!world || !world->IsType(OBJECT_TERRAINBODY) || !(pos.Length() > 0.0) ||
        !(pos.Length() < 2.0 * world->GetPhysRadius()))
        return matrix3x3d::Identity;
    const vector3d back = pos.Normalized();
    const vector3d across = std::fabs(back.y) < 0.9 ? vector3d(0, 1, 0) : vector3d(1, 0, 0);
    const vector3d side = across.Cross(back).Normalized();
    return FromColumns(side, back.Cross(side), back);
}

} // namespace

DeathView::DeathView(Game* game) : View("DeathView"), m_game(game) {
    ViewCamera eye = MakeViewCamera();
    m_context = eye.context;
    m_camera = std::move(eye.camera);
}

DeathView::~DeathView() {
    m_context->DetachCameraFrame();
}

void DeathView::Init() {
    Ship* player = m_game ? m_game->GetPlayer() : nullptr;
    if (!player)
        return;
    m_cameraDist = float(5 * player->GetClipRadius());
    m_orient = DeathCameraOrient(*player);
    m_context->SetCameraFrame(player->GetFrame());
    m_context->SetCameraPos(CameraPos(*player));
    m_context->SetCameraOrient(m_orient);
}

vector3d DeathView::CameraPos(const Ship& player) const {
    return player.GetInterpPosition() + Column(m_orient, 2) * double(m_cameraDist);
}

void DeathView::Update() {
    Ship* player = m_game ? m_game->GetPlayer() : nullptr;
    if (!player || !m_camera)
        return;
    m_cameraDist += 160 * Cv::frameTime;
    m_context->SetCameraFrame(player->GetFrame());
    m_context->SetCameraPos(CameraPos(*player));
    m_context->AttachCameraFrame();
    m_camera->CollectBodies();
}

void DeathView::Draw3D() {
    if (!m_camera || !Cv::renderer)
        return;
    m_context->ApplyToRenderer(Cv::renderer);
    m_camera->DrawScene(nullptr);
    m_context->DetachCameraFrame();
}
