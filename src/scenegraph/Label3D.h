#pragma once

#include "graphics/Material.h"
#include "graphics/VertexArray.h"
#include "graphics/VertexBuffer.h"
#include "scenegraph/DistanceFieldFont.h"
#include "scenegraph/Node.h"

#include <string>

namespace SceneGraph {

// Painted text on a hull: the text as a flat mesh in the node's xy plane,
// centred on its origin, drawn with a distance-field font in the transparent
// pass. The material and the font are shared with the node's copies; a copy
// draws nothing until its text is set. Main thread only.
class Label3D : public Node {
public:
    Label3D(Graphics::Renderer* renderer, RefCountedPtr<Text::DistanceFieldFont> font);
    Label3D(const Label3D& source, CloneCache* cache);
    ~Label3D() override;

    Node* Clone(CloneCache* cache) override;
    const char* GetTypeName() const override { return "Label3D"; }
    void Accept(NodeVisitor& visitor) override;
    void Render(const matrix4x4f& transform, const RenderData* rd) override;

    // Rebuilds the mesh; an empty text, or one without any glyph, shows nothing.
    void SetText(const std::string& text);

    const Graphics::VertexArray& GetGeometry() const { return m_geometry; }
    bool HasMesh() const { return bool(m_mesh); }
    Graphics::Material* GetMaterial() const { return m_material.Get(); }

    // The binary loader: no payload; the label shows "NCC-1982" until the
    // model's label is set.
    static Label3D* Load(NodeDatabase& db);

private:
    RefCountedPtr<Graphics::Material> m_material;
    Graphics::VertexArray m_geometry;
    RefCountedPtr<Graphics::MeshObject> m_mesh;
    RefCountedPtr<Text::DistanceFieldFont> m_font;
};

} // namespace SceneGraph
