#include "game/views/Background.h"

#include "graphics/Renderer.h"
#include "graphics/VertexArray.h"
#include "terrain/Noise.h"

#include <cmath>

namespace Background {

namespace {
double N(double a, double b, double c) {
    return SimplexNoise(vector3d(a, b, c));
}

// The steps 0, 0.1, 0.2 ... (accumulated in float) below 2 pi, then 2 pi
// once more to close the ring.
template <typename F>
void ForEachStep(F&& f) {
    const float twoPi = float(2.0 * M_PI);
    for (float theta = 0.0f; theta < twoPi; theta += 0.1f)
        f(theta);
    f(twoPi);
}
} // namespace

MilkyWay::MilkyWay(Graphics::Renderer* renderer) : m_renderer(renderer) {
    using namespace Graphics;
    const Color4ub edge(0, 0, 0, 0), centre(13, 13, 13, 13);
    VertexArray lower(POSITION | DIFFUSE), upper(POSITION | DIFFUSE);
    ForEachStep([&](float theta) {
        const double s = std::sin(theta), c = std::cos(theta);
        lower.Add(vector3f(float(100 * s), float(-40 - 30 * N(s, 1, c)), float(100 * c)), edge);
        lower.Add(vector3f(float(100 * s), float(5 * N(s, 0, c)), float(100 * c)), centre);
        upper.Add(vector3f(float(100 * s), float(5 * N(s, 0, c)), float(100 * c)), centre);
        upper.Add(vector3f(float(100 * s), float(30 * N(s, -1, c) + 40), float(100 * c)), edge);
    });
    // One strip: the upper band, then the lower; they meet at theta = 0 = 2 pi
    // in triangles without area.
    VertexArray both(POSITION | DIFFUSE);
    for (const VertexArray* va : {&upper, &lower})
        for (uint32_t i = 0; i < va->GetNumVerts(); i++)
            both.Add(va->position[i], va->diffuse[i]);
    m_vertexCount = both.GetNumVerts();
    m_mesh.Reset(renderer->CreateMeshObjectFromArray(&both, nullptr, BUFFER_USAGE_STATIC));

    // Added to what is behind: the faint band brightens the skybox instead of
    // painting its dark edges over it.
    const RenderStateDesc rsd = OverlayState(BLEND_ADDITIVE, PRIMITIVE_TRIANGLE_STRIP);
    m_material.Reset(renderer->CreateMaterial("starfield", MaterialDescriptor(), rsd,
                                              VertexFormatDesc::FromAttribSet(POSITION | DIFFUSE)));
    if (m_material)
        m_material->emissive = Color4ub(255, 255, 255, 255);
}

void MilkyWay::Draw() {
    if (m_mesh && m_material)
        m_renderer->DrawMesh(m_mesh.Get(), m_material.Get());
}

} // namespace Background
