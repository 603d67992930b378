/*
 * Draws the sky in layers, the skybox first, then the band and the stars over it, all under the
 * same transform. While this container's star fill is still out, drawing and tinting both reach
 * the stars of the container it replaced.
 */
#include "game/views/Background.h"

#include "graphics/Renderer.h"

#include <algorithm>

namespace Background {

Container::Container(Graphics::Renderer* renderer, Random& rand)
    : m_renderer(renderer), m_milkyWay(renderer), m_starfield(renderer), m_universeBox(renderer) {
    m_starfield.Init();
    m_universeBox.Init();
    m_drawFlags = DRAW_STARS | DRAW_SKYBOX;
    m_universeBox.LoadCubeMap(rand);
}

Container::~Container() = default;

void Container::Draw(const matrix4x4d& transform) {
    const matrix4x4f t = matrix4x4f::FromMatrix4x4(transform);
    m_renderer->SetTransform(t);
    if ((m_drawFlags & DRAW_SKYBOX) && m_universeBox.HasTexture())
        m_universeBox.Draw();
    if (m_drawFlags & DRAW_MILKY)
        m_milkyWay.Draw();
    if (m_drawFlags & DRAW_STARS) {
        // The stars are stored with their axes turned: (x, y, z) is drawn at (y, z, x).
        matrix4x4f p;
        // Column-major: p[2] sends x to z, p[4] sends y to x and p[9] sends z to y.
        p[2] = p[4] = p[9] = p[15] = 1.0f;
        m_renderer->SetTransform(t * p);
        ShownStars().Draw();
    }
}

void Container::ShowStarsOfWhileFilling(std::unique_ptr<Container> replaced) {
    m_replaced = std::move(replaced);
}

Starfield& Container::ShownStars() {
    // The replaced container dies here, in the first draw or tint after the fill has handed its
    // stars over. One that is itself still waiting passes the call on to its own predecessor.
    if (m_replaced && !m_starfield.IsFilling())
        m_replaced.reset();
    return m_replaced ? m_replaced->ShownStars() : m_starfield;
}

void Container::SetIntensity(float intensity) {
    intensity = std::clamp(intensity, 0.0f, 1.0f);
    const uint8_t a = uint8_t(int(intensity * 255) & 255);
    const Color4ub c(a, a, a, 255);
    for (Graphics::Material* m :
         {m_universeBox.GetMaterial(), ShownStars().GetMaterial(), m_milkyWay.GetMaterial()})
        if (m)
            m->emissive = c;
}

} // namespace Background
