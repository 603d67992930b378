#include "terrain/GasPatch.h"

#include "graphics/Renderer.h"
#include "graphics/VertexFormat.h"
#include "terrain/GeoPatchContext.h"
#include "terrain/PatchGeometry.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

struct GasVertex {
    float position[3];
    float normal[3];
};

} // namespace

GasPatchContext::GasPatchContext(Graphics::Renderer* renderer) {
    if (!renderer)
        return;
    // The same grid triangles, in the same cache order, as terrain patches.
    const std::vector<uint32_t> list = GeoPatchContext::BuildIndexList(kEdge);
    m_indices.Reset(renderer->CreateIndexBuffer(uint32_t(list.size()), Graphics::BUFFER_USAGE_STATIC, true));
    uint32_t* out = m_indices->Map(Graphics::BUFFER_MAP_WRITE);
    std::memcpy(out, list.data(), list.size() * sizeof(uint32_t));
    m_indices->Unmap();
}

GasPatch::GasPatch(const RefCountedPtr<GasPatchContext>& context, Graphics::Renderer* renderer,
                   const vector3d corners[4])
    : m_context(context) {
    std::copy(corners, corners + 4, m_corners);
    m_clipCentroid = ((corners[0] + corners[1] + corners[2] + corners[3]) * 0.25).Normalized();
    for (int i = 0; i < 4; ++i)
        m_clipRadius = std::max(m_clipRadius, (corners[i] - m_clipCentroid).Length());
    // The grid's points reach further than the corners from the centroid.
    const int e = m_context->Edge();
    for (int y = 0; y < e; ++y)
        for (int x = 0; x < e; ++x)
            m_clipRadius = std::max(m_clipRadius, (GridPoint(x, y) - m_clipCentroid).Length());
    if (renderer)
        BuildMesh(renderer);
}

vector3d GasPatch::GridPoint(int x, int y) const {
    const double frac = m_context->Frac();
    return PatchDirection(m_corners, x * frac, y * frac);
}

void GasPatch::BuildMesh(Graphics::Renderer* renderer) {
    const int e = m_context->Edge();
    RefCountedPtr<Graphics::VertexBuffer> vertices(
        renderer->CreateVertexBuffer(Graphics::BUFFER_USAGE_STATIC, uint32_t(e * e), sizeof(GasVertex)));
    auto* out = reinterpret_cast<GasVertex*>(vertices->Map(Graphics::BUFFER_MAP_WRITE));
    for (int y = 0; y < e; ++y) {
        for (int x = 0; x < e; ++x) {
            const vector3d p = GridPoint(x, y);
            const vector3d rel = p - m_clipCentroid;
            GasVertex& v = out[y * e + x];
            v.position[0] = float(rel.x);
            v.position[1] = float(rel.y);
            v.position[2] = float(rel.z);
            v.normal[0] = float(p.x);
            v.normal[1] = float(p.y);
            v.normal[2] = float(p.z);
        }
    }
    vertices->Unmap();
    const auto format = Graphics::VertexFormatDesc::FromAttribSet(Graphics::POSITION | Graphics::NORMAL);
    m_mesh.Reset(renderer->CreateMeshObject(format, vertices.Get(), m_context->GetIndexBuffer()));
}
