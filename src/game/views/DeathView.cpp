#include "game/views/DeathView.h"

#include "app/CvGlobals.h"
#include "app/GameConfig.h"
#include "game/Game.h"
#include "game/views/Camera.h"
#include "game/views/CameraContext.h"
#include "game/views/ViewCamera.h"
#include "graphics/Graphics.h"
#include "ship/Ship.h"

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
    m_context->SetCameraFrame(player->GetFrame());
    m_context->SetCameraPos(player->GetInterpPosition() + vector3d(0, 0, m_cameraDist));
    m_context->SetCameraOrient(matrix3x3d::Identity);
}

void DeathView::Update() {
    Ship* player = m_game ? m_game->GetPlayer() : nullptr;
    if (!player || !m_camera)
        return;
    m_cameraDist += 160 * Cv::frameTime;
    m_context->SetCameraFrame(player->GetFrame());
    m_context->SetCameraPos(player->GetInterpPosition() + vector3d(0, 0, m_cameraDist));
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
