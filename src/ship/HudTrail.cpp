/*
 * Records a body's recent positions and draws them as a fading line strip. Update samples the
 * position into m_points on a timer, Reset empties that queue, and Render turns it into offsets
 * from the body's present position, so the line stays attached between samples. SetTransform has
 * to supply the current camera transform before Render, which works on a copy of it.
 */
#include "ship/HudTrail.h"

#include <vector>

#include "graphics/Graphics.h"
#include "graphics/Renderer.h"
#include "world/Body.h"

namespace {

// Vertex arrays shared by every trail and reused, so drawing allocates
// nothing once they have grown.
std::vector<vector3f>& Positions() {
    static std::vector<vector3f> v = [] {
        std::vector<vector3f> p;
        p.reserve(HudTrail::MaxPoints);
        return p;
    }();
    return v;
}

std::vector<Color4ub>& Colours() {
    static std::vector<Color4ub> v = [] {
        std::vector<Color4ub> c;
        c.reserve(HudTrail::MaxPoints);
        return c;
    }();
    return v;
}

} // namespace

HudTrail::HudTrail(Body* body, Color4ub colour) : m_body(body), m_frame(body->GetFrame()), m_colour(colour) {
    if (!Cv::renderer)
        return;
    const Graphics::RenderStateDesc state =
        Graphics::DepthTestedState(Graphics::BLEND_ALPHA_ONE, Graphics::PRIMITIVE_LINE_STRIP);
    m_material.Reset(Cv::renderer->CreateMaterial("vtxColor", Graphics::MaterialDescriptor(), state,
                                                  m_lines.GetVertexFormat()));
}

void HudTrail::Update(float timeStep) {
    m_timer += timeStep;
    if (m_timer > PointInterval) {
        // Leftover time is dropped, so a step of 0.25 s adds one point, not two.
        m_timer = 0;
        if (!m_frame.valid()) {
            m_frame = m_body->GetFrame();
            m_points.clear();
        }
        // While the body is in another frame the old points stay and none are added, as one list
        // cannot mix the coordinates of two frames.
        if (m_body->GetFrame() == m_frame)
            m_points.push_back(m_body->GetInterpPosition());
    }
    while (m_points.size() > MaxPoints)
        m_points.pop_front();
}

void HudTrail::Reset(FrameId frame) {
    m_frame = frame;
    m_points.clear();
}

void HudTrail::Render(Graphics::Renderer* renderer) {
    const size_t n = m_points.size();
    if (n < 2 || !m_material)
        return;
    const vector3d b = m_body->GetInterpPosition();
    matrix4x4d m = m_transform;
    // Rotates b without the translation, because the vertices are offsets from b. Subtracting in
    // double keeps detail that large coordinates would lose as floats.
    const vector3d rb(m[0] * b.x + m[4] * b.y + m[8] * b.z, m[1] * b.x + m[5] * b.y + m[9] * b.z,
                      m[2] * b.x + m[6] * b.y + m[10] * b.z);
    m.SetTranslate(m.GetTranslate() + rb);
    m[15] = 1;

    std::vector<vector3f>& positions = Positions();
    std::vector<Color4ub>& colours = Colours();
    positions.clear();
    colours.clear();
    positions.emplace_back(0.0f);
    colours.emplace_back(0, 0, 0, 0);
    for (size_t k = 1; k < n; k++) {
        positions.emplace_back(vector3f(m_points[n - k] - b));
        Color4ub c = m_colour;
        // With four points, k = 1 gives alpha 191 and k = 3 gives 63.
        c.a = uint8_t(int((1.0f - float(k) / float(n)) * 255.0f));
        colours.push_back(c);
    }
    renderer->SetTransform(matrix4x4f::FromMatrix4x4(m));
    m_lines.SetData(uint32_t(positions.size()), positions.data(), colours.data());
    m_lines.Draw(renderer, m_material.Get());
}
