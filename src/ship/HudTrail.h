#pragma once

#include <deque>

#include "core/Color.h"
#include "core/Matrix4x4.h"
#include "core/RefCounted.h"
#include "core/Vector3.h"
#include "graphics/Drawables.h"
#include "graphics/Material.h"
#include "world/FrameId.h"

class Body;
namespace Graphics {
class Renderer;
}

// The recent path of a radar contact: one position every 0.1 s, at most 100,
// kept in one frame and drawn as a line that fades from the body towards its
// oldest position. Made and deleted by the sensors with their contact; the
// body is not owned and must outlive the trail (the sensors drop the contact
// when the body leaves the Space). Main thread only.
class HudTrail {
public:
    static constexpr size_t MaxPoints = 100;
    static constexpr float PointInterval = 0.1f;

    // Needs the renderer (Graphics::GetRenderer) for its material.
    HudTrail(Body* body, Color4ub colour);

    void Update(float timeStep);
    // Forgets the points; they start again in `frame`, or in the body's
    // frame at the next point when `frame` is FrameId::Invalid.
    void Reset(FrameId frame);
    // Draws nothing with fewer than two points.
    void Render(Graphics::Renderer* renderer);

    Body* GetBody() const { return m_body; }
    FrameId GetFrame() const { return m_frame; }
    const std::deque<vector3d>& GetPoints() const { return m_points; }
    // The transform from the trail's frame to the camera, set each frame.
    void SetTransform(const matrix4x4d& transform) { m_transform = transform; }
    void SetColor(Color4ub colour) { m_colour = colour; }
    Color4ub GetColor() const { return m_colour; }

private:
    Body* m_body;
    FrameId m_frame;
    float m_timer = 0;
    Color4ub m_colour;
    matrix4x4d m_transform = matrix4x4d::Identity;
    std::deque<vector3d> m_points;
    RefCountedPtr<Graphics::Material> m_material;
    Graphics::Drawables::Lines m_lines;
};
