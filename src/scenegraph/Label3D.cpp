/*
 * Turns a string into one static mesh of glyph geometry and draws it with an alpha-blended, lit
 * material. SetText is the step that makes the mesh: the font writes vertices into the vertex
 * array, and the renderer uploads them. Render then draws that mesh with the shared material, or
 * does nothing while there is none.
 */
#include "scenegraph/Label3D.h"

#include "graphics/NameHash.h"
#include "graphics/Renderer.h"
#include "scenegraph/NodeDatabase.h"
#include "scenegraph/NodeVisitor.h"

namespace SceneGraph {

namespace {
// The material's vertex format and the vertex array are both built from this set, so a change here
// reaches both and keeps them matching.
constexpr uint32_t LABEL_ATTRIBS = Graphics::POSITION | Graphics::NORMAL | Graphics::UV0;

RefCountedPtr<Graphics::Material> MakeMaterial(Graphics::Renderer* renderer, Text::DistanceFieldFont* font) {
    Graphics::MaterialDescriptor descriptor;
    descriptor.alphaTest = true;
    descriptor.lighting = true;
    descriptor.textures = 1;
    const Graphics::RenderStateDesc state =
        Graphics::DepthTestedState(Graphics::BLEND_ALPHA, Graphics::PRIMITIVE_TRIANGLES);
    RefCountedPtr<Graphics::Material> material(renderer->CreateMaterial(
        "label", descriptor, state, Graphics::VertexFormatDesc::FromAttribSet(LABEL_ATTRIBS)));
    material->SetTexture(Graphics::NameHash("texture0"), font ? font->GetTexture() : nullptr);
    material->diffuse = Color4ub(255, 255, 255, 255);
    material->specular = Color4ub(255, 255, 255, 255);
    material->emissive = Color4ub(38, 38, 38, 255);
    return material;
}
} // namespace

// Members are initialised in declaration order, so the material reads the font pointer before the
// last member moves the font away.
Label3D::Label3D(Graphics::Renderer* renderer, RefCountedPtr<Text::DistanceFieldFont> font)
    : Node(renderer, MASK_TRANSPARENT), m_material(MakeMaterial(renderer, font.Get())),
      m_geometry(LABEL_ATTRIBS), m_font(std::move(font)) {}

Label3D::Label3D(const Label3D& source, CloneCache* cache)
    : Node(source, cache), m_material(source.m_material), m_geometry(LABEL_ATTRIBS), m_font(source.m_font) {}

Label3D::~Label3D() = default;

Node* Label3D::Clone(CloneCache* cache) {
    return new Label3D(*this, cache);
}

void Label3D::Accept(NodeVisitor& visitor) {
    visitor.ApplyLabel(*this);
}

// The old mesh goes first, so both early returns leave the label blank instead of showing the
// previous text.
void Label3D::SetText(const std::string& text) {
    m_geometry.Clear();
    m_mesh.Reset();
    if (text.empty() || !m_font)
        return;
    m_font->GetGeometry(m_geometry, text, vector2f(0.0f, 0.0f));
    if (m_geometry.IsEmpty())
        return;
    m_mesh.Reset(
        GetRenderer()->CreateMeshObjectFromArray(&m_geometry, nullptr, Graphics::BUFFER_USAGE_STATIC));
}

void Label3D::Render(const matrix4x4f& transform, const RenderData*) {
    if (!m_mesh)
        return;
    Graphics::Renderer* renderer = GetRenderer();
    renderer->SetTransform(transform);
    renderer->DrawMesh(m_mesh.Get(), m_material.Get());
}

// Reads nothing from the database's reader; the renderer and the font come from the loader.
Label3D* Label3D::Load(NodeDatabase& db) {
    Label3D* label = new Label3D(db.loader->GetRenderer(), db.loader->GetLabelFont());
    label->SetText("NCC-1982");
    return label;
}

} // namespace SceneGraph
