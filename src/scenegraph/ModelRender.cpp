// Drawing a model and its debug geometry.
#include "collision/CollMesh.h"
#include "graphics/Drawables.h"
#include "graphics/NameHash.h"
#include "graphics/Renderer.h"
#include "scenegraph/MatrixTransform.h"
#include "scenegraph/Model.h"
#include "scenegraph/ModelVisitors.h"

#include <cmath>

namespace SceneGraph {

namespace {
constexpr uint32_t PASS_MASK_SINGLE = 4; // in a caller's mask: draw one pass with that mask
constexpr Color4ub CIRCLE_COLOR(68, 130, 181, 255);

// Integer halves, alpha included: opaque red (255, 0, 0, 255) becomes (127, 0, 0, 127).
Color4ub Halved(Color4ub c) {
    return Color4ub(c.r / 2, c.g / 2, c.b / 2, c.a / 2);
}

void Line(Graphics::VertexArray& lines, const vector3f& from, const vector3f& to, Color4ub color) {
    lines.Add(from, color);
    lines.Add(to, color);
}
} // namespace

// Runs at the start of both Render overloads, so the materials carry this model's current pattern,
// colour map and decals when the nodes draw. Null materials and those without a colour map are
// passed over, as are empty decal slots.
void Model::BindDrawTextures() {
    if (m_curPattern) {
        for (auto& [name, material] : m_materials) {
            if (!material || !material->GetDescriptor().colorMap)
                continue;
            material->SetTexture(Graphics::NameHash("pattern"), m_curPattern);
            material->SetTexture(Graphics::NameHash("color"), m_colorMap.GetTexture());
        }
    }
    for (size_t slot = 0; slot < m_decalMaterials.size(); slot++)
        if (m_decalMaterials[slot])
            m_decalMaterials[slot]->SetTexture(Graphics::NameHash("diffuse"), m_curDecals[slot]);
}

void Model::Render(const matrix4x4f& transform, const RenderData* rd) {
    BindDrawTextures();
    // A copy, because the radius, the thruster states and often the mask are overwritten below;
    // the caller's data and m_renderData stay as they were.
    RenderData params = rd ? *rd : m_renderData;
    m_renderer->SetTransform(transform);
    params.modelRadius = m_boundingRadius;
    // Numbering is put off until the first draw and must precede the next line, which hands the
    // thruster states to the nodes.
    if (!m_thrustersNumbered)
        NumberThrusters();
    params.thrusters = m_thrusterStates;
    if (m_debugFlags & DEBUG_WIREFRAME)
        m_renderer->SetWireFrameMode(true);

    // With this bit set the caller's mask goes to the nodes unchanged, for one walk of the tree.
    // Otherwise the caller's mask is replaced and the tree is walked twice, opaque first, so that
    // transparent parts blend over what is already drawn.
    if (params.nodeMask & PASS_MASK_SINGLE) {
        m_root->Render(transform, &params);
    } else {
        params.nodeMask = MASK_OPAQUE;
        m_root->Render(transform, &params);
        params.nodeMask = MASK_TRANSPARENT;
        m_root->Render(transform, &params);
    }

    if (m_debugFlags == 0)
        return;
    // Switched off before the debug lines, so the mode does not leak into them or into later
    // draws.
    if (m_debugFlags & DEBUG_WIREFRAME)
        m_renderer->SetWireFrameMode(false);
    if (!m_debugMesh)
        return;
    // Made on the first debug draw and kept. The format of that first mesh also fits later ones,
    // since SetDebugFlags builds them all from the same position and colour attributes.
    if (!m_debugMaterial) {
        const Graphics::RenderStateDesc state =
            Graphics::DepthTestedState(Graphics::BLEND_SOLID, Graphics::PRIMITIVE_LINES);
        m_debugMaterial.Reset(m_renderer->CreateMaterial("vtxColor", Graphics::MaterialDescriptor(), state,
                                                         m_debugMesh->GetFormat()));
    }
    // Set again in case drawing the nodes changed the renderer's transform; the debug lines are in
    // model space.
    m_renderer->SetTransform(transform);
    m_renderer->DrawMesh(m_debugMesh.Get(), m_debugMaterial.Get());
}

// Draws many copies in one walk by handing the whole list of instance matrices to the root. Mask,
// radius and thrusters are treated as in the single overload, but of the debug flags only
// wireframe has an effect: the debug mesh is not drawn.
void Model::Render(const matrix4x4f& transform, const std::vector<matrix4x4f>& instances,
                   const RenderData* rd) {
    BindDrawTextures();
    RenderData params = rd ? *rd : m_renderData;
    m_renderer->SetTransform(transform);
    params.modelRadius = m_boundingRadius;
    if (!m_thrustersNumbered)
        NumberThrusters();
    params.thrusters = m_thrusterStates;
    const bool wireFrame = m_debugFlags & DEBUG_WIREFRAME;
    if (wireFrame)
        m_renderer->SetWireFrameMode(true);
    if (params.nodeMask & PASS_MASK_SINGLE) {
        m_root->Render(instances, &params);
    } else {
        params.nodeMask = MASK_OPAQUE;
        m_root->Render(instances, &params);
        params.nodeMask = MASK_TRANSPARENT;
        m_root->Render(instances, &params);
    }
    if (wireFrame)
        m_renderer->SetWireFrameMode(false);
}

void Model::AddTagAxes(Graphics::VertexArray& lines, const std::string& prefix) const {
    std::vector<Tag*> tags;
    FindTagsByStartOfName(prefix, tags);
    const Color4ub axisColors[3] = {Color4ub(255, 0, 0, 255), Color4ub(0, 255, 0, 255),
                                    Color4ub(0, 0, 255, 255)};
    for (const Tag* tag : tags) {
        const matrix4x4f& m = tag->GetGlobalTransform();
        const vector3f origin = m.GetTranslate();
        for (int axis = 0; axis < 3; axis++) {
            // Reads one axis column of the matrix: axis 1 takes elements 4, 5 and 6. Normalising
            // makes each line one unit long even if the tag is scaled. The line fades from the
            // full colour at the origin to half at its tip.
            const vector3f direction = vector3f(m[4 * axis], m[4 * axis + 1], m[4 * axis + 2]).Normalized();
            lines.Add(origin, axisColors[axis]);
            lines.Add(origin + direction, Halved(axisColors[axis]));
        }
    }
}

void Model::AddCollisionLines(Graphics::VertexArray& lines) const {
    if (!m_collMesh || !m_collMesh->GetGeomTree())
        return;
    const std::vector<vector3f>& vertices = m_collMesh->GetGeomTreeVertices();
    const std::vector<uint32_t>& indices = m_collMesh->GetGeomTreeIndices();
    const std::vector<uint32_t>& flags = m_collMesh->GetGeomTreeTriFlags();
    const size_t triangles = size_t(std::max(m_collMesh->GetGeomTreeNumTris(), 0));
    // Triangle t uses indices 3t to 3t+2, so t = 2 reads 6, 7 and 8. The count is clamped at zero
    // above, and the loop also ends where the flag or index list does, so a count larger than the
    // data reads nothing out of range.
    for (size_t t = 0; t < triangles && t < flags.size() && 3 * t + 2 < indices.size(); t++) {
        // Triangles with a nonzero flag are red, the others white.
        const Color4ub color = flags[t] != 0 ? Color4ub(255, 0, 0, 255) : Color4ub(255, 255, 255, 255);
        const uint32_t ia = indices[3 * t], ib = indices[3 * t + 1], ic = indices[3 * t + 2];
        if (ia >= vertices.size() || ib >= vertices.size() || ic >= vertices.size())
            continue;
        Line(lines, vertices[ia], vertices[ib], color);
        Line(lines, vertices[ib], vertices[ic], color);
        Line(lines, vertices[ic], vertices[ia], color);
    }
}

void Model::AddBoundingLines(Graphics::VertexArray& lines) const {
    if (!m_collMesh)
        return;
    Graphics::Drawables::AddAabbLines(lines, matrix4x4f::Identity, m_collMesh->GetAabb(),
                                      Color4ub(0, 255, 0, 255));
    const float r = m_boundingRadius;
    // The step is 2.5 degrees in radians and the end a full turn, which gives about 144 segments
    // per circle. The three planes are xy, xz and yz, so together the circles outline the bounding
    // sphere.
    const float step = 0.04363323375582695f, end = 6.2831854820251465f;
    const auto point = [r](int plane, float a) {
        const float s = r * std::sin(a), c = r * std::cos(a);
        return plane == 0 ? vector3f(s, c, 0.0f) : plane == 1 ? vector3f(s, 0.0f, c) : vector3f(0.0f, s, c);
    };
    for (int plane = 0; plane < 3; plane++)
        for (float a = 0.0f; a < end; a += step)
            Line(lines, point(plane, a), point(plane, a + step), CIRCLE_COLOR);
}

// Rebuilds the debug lines from scratch for the new flags. They are a snapshot: tags or boxes that
// move later keep their old lines until this is called again.
void Model::SetDebugFlags(uint32_t flags) {
    m_debugFlags = flags;
    Graphics::VertexArray lines(Graphics::POSITION | Graphics::DIFFUSE, flags ? 256 : 0);
    if (flags & DEBUG_TAGS)
        AddTagAxes(lines, "tag_");
    // Docking points are found by name prefix alone; their axes look the same as those of ordinary
    // tags.
    if (flags & DEBUG_DOCKING)
        for (const char* prefix : {"entrance_", "loc_", "exit_"})
            AddTagAxes(lines, prefix);
    if (flags & DEBUG_COLLMESH)
        AddCollisionLines(lines);
    if (flags & DEBUG_BBOX)
        AddBoundingLines(lines);
    if (flags & DEBUG_GEOMBBOX) {
        ModelAABBVisitor visitor(&lines);
        m_root->Accept(visitor);
    }
    // With no lines the mesh becomes null, which Render takes as nothing to draw. This also drops
    // the mesh of the previous flags when they are cleared.
    m_debugMesh.Reset(lines.IsEmpty() ? nullptr
                                      : m_renderer->CreateMeshObjectFromArray(&lines, nullptr,
                                                                              Graphics::BUFFER_USAGE_STATIC));
}

} // namespace SceneGraph
