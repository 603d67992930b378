/*
 * Turns a node's transform into one point of a shared vertex list. The point's size grows as the
 * sprite nears, within limits.
 */
#include "scenegraph/Billboard.h"

#include "graphics/Graphics.h"
#include "graphics/Renderer.h"
#include "scenegraph/NodeVisitor.h"

#include <algorithm>

namespace SceneGraph {

Billboard::Billboard(Graphics::VertexArray* accumulator, Graphics::Renderer* renderer, float size)
    : Node(renderer, MASK_TRANSPARENT), m_accumulator(accumulator), m_size(size) {}

Billboard::Billboard(const Billboard& source, CloneCache* cache)
    : Node(source, cache), m_accumulator(source.m_accumulator), m_size(source.m_size) {}

Billboard::~Billboard() = default;

Node* Billboard::Clone(CloneCache* cache) {
    return new Billboard(*this, cache);
}

void Billboard::Accept(NodeVisitor& visitor) {
    visitor.ApplyBillboard(*this);
}

float Billboard::SizeFactor(int windowHeight, float distance) {
    // The negated test also catches NaN. Otherwise a height of 900 gives 3 at distance 300, and at
    // distance 30 the quotient 30 is cut to 15.
    if (!(distance > 0.0f))
        return 15.0f;
    return std::clamp(float(windowHeight) / distance, 1.0f, 15.0f);
}

void Billboard::Render(const matrix4x4f& transform, const RenderData*) {
    if (!m_accumulator)
        return;
    // The translation's length serves as the distance, so the transform must be relative to the
    // viewer.
    const vector3f position = transform.GetTranslate();
    const float factor = SizeFactor(GetRenderer()->GetWindowHeight(), position.Length());
    const float size = Graphics::GetFovFactor() * m_size * factor;
    m_accumulator->Add(position, vector3f(m_uvOffset.x, m_uvOffset.y, size));
}

} // namespace SceneGraph
