#pragma once

#include "core/Matrix3x3.h"
#include "core/Matrix4x4.h"
#include "core/RefCounted.h"
#include "core/Vector3.h"
#include "game/views/Frustum.h"
#include "world/FrameId.h"

namespace Graphics {
class Renderer;
}

// What a view knows about its eye: picture size, vertical field of view,
// near and far distances, the culling frustum and the reversed-depth infinite
// projection, and where the eye sits (a frame, a position and an orientation
// in it). A view makes one and shares it with its Camera and camera
// controllers. Around drawing the view hangs a temporary camera frame into
// the frame tree (AttachCameraFrame .. DetachCameraFrame); no other frame may
// be made in between. Main thread only.
class CameraContext : public RefCounted {
public:
    // Field of view in degrees, clamped to [10, 170]; sizes of at least 1.
    CameraContext(float width, float height, float fovDegrees, float nearZ, float farZ);
    ~CameraContext() override;

    float GetWidth() const { return m_width; }
    float GetHeight() const { return m_height; }
    float GetFieldOfView() const { return m_fov; }
    float GetZNear() const { return m_near; }
    float GetZFar() const { return m_far; }
    const Frustum& GetFrustum() const { return m_frustum; }
    const matrix4x4f& GetProjectionMatrix() const { return m_projection; }

    // Rebuilds the frustum and projection as the constructor does.
    void SetFieldOfView(float fovDegrees);

    FrameId GetTempFrame() const { return m_camFrame; }
    FrameId GetCameraFrame() const { return m_frame; }
    void SetCameraFrame(FrameId frame) { m_frame = frame; }
    const vector3d& GetCameraPos() const { return m_pos; }
    void SetCameraPos(const vector3d& pos) { m_pos = pos; }
    const matrix3x3d& GetCameraOrient() const { return m_orient; }
    void SetCameraOrient(const matrix3x3d& orient) { m_orient = orient; }

    // Makes the camera frame under the parent frame at the eye; the parent
    // frame must exist.
    void AttachCameraFrame();
    // Removes the camera frame made by AttachCameraFrame; nothing when detached.
    void DetachCameraFrame();
    bool IsAttached() const { return m_camFrame.valid(); }

    // Field of view, projection and an identity transform into the renderer.
    void ApplyToRenderer(Graphics::Renderer* renderer) const;

private:
    void Rebuild();

    float m_width;
    float m_height;
    float m_fov;
    float m_near;
    float m_far;
    Frustum m_frustum;
    matrix4x4f m_projection;
    FrameId m_frame;
    vector3d m_pos;
    matrix3x3d m_orient = matrix3x3d::Identity;
    FrameId m_camFrame;
};
