#include "game/views/CameraContext.h"

#include "core/GameClock.h"
#include "game/views/ViewMath.h"
#include "graphics/Graphics.h"
#include "world/Frame.h"

#include <algorithm>
#include <cmath>

namespace {
// A field of view of 0 (the setting's fallback) or past 180 degrees gives an
// infinite or inverted projection.
float ClampFov(float degrees) {
    if (!std::isfinite(degrees))
        return 65.0f;
    return std::clamp(degrees, 10.0f, 170.0f);
}
} // namespace

CameraContext::CameraContext(float width, float height, float fovDegrees, float nearZ, float farZ)
    : m_width(std::max(width, 1.0f)), m_height(std::max(height, 1.0f)), m_fov(ClampFov(fovDegrees)),
      m_near(nearZ), m_far(farZ) {
    Rebuild();
}

CameraContext::~CameraContext() {
    DetachCameraFrame();
}

void CameraContext::SetFieldOfView(float fovDegrees) {
    m_fov = ClampFov(fovDegrees);
    Rebuild();
}

void CameraContext::Rebuild() {
    m_frustum = Frustum(m_width, m_height, float(m_fov * M_PI / 180.0), m_near, m_far);
    m_projection = InfinitePerspective(m_fov * 0.017453292f, m_width / m_height, m_near);
}

void CameraContext::AttachCameraFrame() {
    m_camFrame = Frame::CreateCameraFrame(m_frame);
    Frame* f = Frame::GetFrame(m_camFrame);
    if (!f) {
        m_camFrame = FrameId::Invalid;
        return;
    }
    f->SetOrient(m_orient, GameClock::Now());
    f->SetPosition(m_pos);
    f->ClearMovement();
    f->UpdateInterpTransform(1.0);
}

void CameraContext::DetachCameraFrame() {
    if (!m_camFrame.valid())
        return;
    Frame::DeleteCameraFrame(m_camFrame);
    m_camFrame = FrameId::Invalid;
}

void CameraContext::ApplyToRenderer(Graphics::Renderer* renderer) const {
    Graphics::SetFov(m_fov);
    renderer->SetProjection(m_projection);
    renderer->SetTransform(matrix4x4f::Identity);
}
