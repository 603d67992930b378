/*
 * Slides a grid of points against the ship's velocity and draws a streak through each one. Update
 * must run before Render: it sets the visibility, direction and length that Render turns into
 * vertices, and nothing is drawn until it has. All instances share the settings, so a new Init
 * changes bounds and the move cap of existing lines at once, while depth and spacing count only
 * when a grid is built.
 */
#include "ship/SpeedLines.h"

#include <algorithm>
#include <cmath>

#include "core/FileSystem.h"
#include "core/IniConfig.h"
#include "graphics/Graphics.h"
#include "graphics/Renderer.h"
#include "ship/Ship.h"
#include "world/Frame.h"

namespace {

SpeedLines::Settings s_settings;

} // namespace

void SpeedLines::Init() {
    IniConfig cfg;
    cfg.Read(FileSystem::gameDataFiles, "configs/SpeedLines.ini");
    const Settings defaults;
    s_settings.bounds = std::clamp(cfg.Float("bounds", defaults.bounds), 100.0f, 4000.0f);
    s_settings.depth = std::clamp(cfg.Int("depth", defaults.depth), 1, 32);
    s_settings.spacing = std::clamp(cfg.Float("spacing", defaults.spacing), 250.0f, 2000.0f);
    s_settings.maxVel = std::clamp(cfg.Float("max_vel", defaults.maxVel), 50.0f, 200.0f);
}

const SpeedLines::Settings& SpeedLines::GetSettings() {
    return s_settings;
}

SpeedLines::SpeedLines(Ship* ship) : m_ship(ship) {
    Init();
    const int d = s_settings.depth;
    m_points.reserve(size_t(d) * d * d);
    // Halving the integer and leaving out the upper end gives 2 * (d / 2) points per axis: depth 9
    // runs from -4 to 3, which makes 512 points; depth 1 makes none, and then no mesh is created.
    for (int i = -(d / 2); i < d / 2; i++)
        for (int j = -(d / 2); j < d / 2; j++)
            for (int k = -(d / 2); k < d / 2; k++)
                m_points.push_back(vector3f(float(i), float(j), float(k)) * s_settings.spacing);

    const uint32_t count = uint32_t(m_points.size() * 2);
    m_vertices = std::make_unique<Graphics::VertexArray>(Graphics::POSITION | Graphics::DIFFUSE, count);
    // Render overwrites vertices by index, so all of them must exist beforehand.
    for (uint32_t i = 0; i < count; i++)
        m_vertices->Add(vector3f(0.0f), Color4ub(0, 0, 0, 255));

    Graphics::Renderer* r = Cv::renderer;
    if (!r || count == 0)
        return;
    Graphics::MaterialDescriptor desc;
    desc.vertexColors = true;
    const Graphics::RenderStateDesc state =
        Graphics::DepthTestedState(Graphics::BLEND_ALPHA_ONE, Graphics::PRIMITIVE_LINES);
    const auto format = Graphics::VertexFormatDesc::FromAttribSet(m_vertices->GetAttributeSet());
    m_material.Reset(r->CreateMaterial("unlit", desc, state, format));
    Graphics::VertexBuffer* vb =
        r->CreateVertexBuffer(Graphics::BUFFER_USAGE_DYNAMIC, count, format.bindings[0].stride);
    m_mesh.Reset(r->CreateMeshObject(format, vb, nullptr));
}

SpeedLines::~SpeedLines() = default;

void SpeedLines::Update(float timeStep) {
    const vector3f v(m_ship->GetVelocity());
    const float s = v.Length();
    const Frame* frame = Frame::GetFrame(m_ship->GetFrame());
    if (s < 100.0f || (frame && frame->IsRotFrame())) {
        m_visible = false;
        return;
    }
    m_visible = true;
    // Damps the flow at high speed: at 6000 with a step of 0.02 the move is 6000 * 0.02 * 0.1 =
    // 12, below the default cap of 100.
    const float g = s > 100000.0f ? 0.001f : s > 10000.0f ? 0.01f : s > 5000.0f ? 0.1f : 1.0f;
    m_lineLength = std::clamp(0.1f * s, 2.0f, 100.0f);
    m_direction = v / s;
    const vector3f move =
        s_settings.maxVel < s * timeStep * g ? m_direction * s_settings.maxVel : v * (timeStep * g);
    const float bounds = s_settings.bounds;
    // One shift is enough for a point inside the box, since a move is at most 200 and the box at
    // least 200 wide. Grid points that start outside come in the same way: with bounds 2000, -3000
    // becomes 1000.
    auto wrap = [bounds](float& c) {
        if (c > bounds)
            c -= 2.0f * bounds;
        else if (c < -bounds)
            c += 2.0f * bounds;
    };
    for (vector3f& p : m_points) {
        p -= move;
        wrap(p.x);
        wrap(p.y);
        wrap(p.z);
    }
}

void SpeedLines::Render(Graphics::Renderer* renderer) {
    if (!m_visible || m_points.empty() || !m_mesh)
        return;
    const vector3f half = m_direction * m_lineLength;
    for (uint32_t i = 0; i < m_points.size(); i++) {
        const vector3f& p = m_points[i];
        // Halfway to the bounds alpha is 127; points in the box corners lie beyond that radius and
        // clamp to 0.
        const float a = std::clamp(1.0f - p.Length() / s_settings.bounds, 0.0f, 1.0f);
        const Color4ub c(128, 128, 128, uint8_t(int(a * 255.0f)));
        m_vertices->Set(2 * i, p - half, c);
        m_vertices->Set(2 * i + 1, p + half, c);
    }
    m_vertices->FillVertexBuffer(m_mesh->GetVertexBuffer());
    renderer->SetTransform(matrix4x4f::FromMatrix4x4(m_transform));
    renderer->DrawMesh(m_mesh.Get(), m_material.Get());
}
