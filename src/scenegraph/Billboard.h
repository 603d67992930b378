#pragma once

#include "core/Vector2.h"
#include "graphics/VertexArray.h"
#include "scenegraph/Node.h"

namespace SceneGraph {

// A camera-facing sprite that does not draw itself: each draw appends one
// point to a vertex list that its owner (the navigation lights) draws once
// per frame. The list is not owned; its owner outlives its billboards.
class Billboard : public Node {
public:
    // The accumulator has position and normal attributes.
    Billboard(Graphics::VertexArray* accumulator, Graphics::Renderer* renderer, float size);
    // Same accumulator and size; the UV offset starts at (0, 0).
    Billboard(const Billboard& source, CloneCache* cache);
    ~Billboard() override;

    Node* Clone(CloneCache* cache) override;
    const char* GetTypeName() const override { return "Billboard"; }
    void Accept(NodeVisitor& visitor) override;
    // Appends the point: the position, and as its normal the UV offset and
    // the drawn size.
    void Render(const matrix4x4f& transform, const RenderData* rd) override;

    void SetUVOffset(const vector2f& offset) { m_uvOffset = offset; }

    // The size factor of a sprite at a distance: window height / distance,
    // clamped to [1, 15] (15 at distance 0).
    static float SizeFactor(int windowHeight, float distance);

private:
    Graphics::VertexArray* m_accumulator;
    float m_size;
    vector2f m_uvOffset;
};

} // namespace SceneGraph
