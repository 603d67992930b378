/*
 * Builds the meshes of a gas giant's faces from grids that are worked out once and shared. A
 * GasPatch asks its context for the grid of its corners, copies the centroid and radius used for
 * culling, and uploads the vertices into a buffer of its own. The index buffer belongs to the
 * context and serves all the patches.
 */
#include "terrain/GasPatch.h"

#include "graphics/Renderer.h"
#include "graphics/VertexFormat.h"
#include "terrain/GeoPatchContext.h"
#include "terrain/PatchGeometry.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Without a renderer there is no index buffer, but Grid still works, so patches can have their
// bounds without a mesh.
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

// Corners are compared exactly, which finds a face again when they come from the same table. The
// returned reference survives later additions, because the list holds pointers and the grids
// themselves don't move.
const GasFaceGrid& GasPatchContext::Grid(const vector3d corners[4]) {
    for (const auto& grid : m_grids)
        if (std::equal(corners, corners + 4, grid->corners, [](const vector3d& a, const vector3d& b) {
                return a.x == b.x && a.y == b.y && a.z == b.z;
            }))
            return *grid;
    auto grid = std::make_unique<GasFaceGrid>();
    std::copy(corners, corners + 4, grid->corners);
    // The mean of the corners lies inside the sphere; normalizing lifts it onto the surface, above
    // the face's middle.
    grid->clipCentroid = ((corners[0] + corners[1] + corners[2] + corners[3]) * 0.25).Normalized();
    // For a face of a regular cube, each corner is about 0.92 from the centroid.
    for (int i = 0; i < 4; ++i)
        grid->clipRadius = std::max(grid->clipRadius, (corners[i] - grid->clipCentroid).Length());
    // The grid's points reach further than the corners from the centroid.
    const int e = Edge();
    grid->vertices.resize(size_t(e) * e);
    for (int y = 0; y < e; ++y) {
        for (int x = 0; x < e; ++x) {
            // With 127 vertices an edge the step is 1 / 126, so x = 63 is the middle of the face.
            const vector3d p = PatchDirection(corners, x * Frac(), y * Frac());
            // Subtracted in double precision, before the narrowing to float below.
            const vector3d rel = p - grid->clipCentroid;
            grid->clipRadius = std::max(grid->clipRadius, rel.Length());
            GasVertex& v = grid->vertices[size_t(y) * e + x];
            v.position[0] = float(rel.x);
            v.position[1] = float(rel.y);
            v.position[2] = float(rel.z);
            // On a unit sphere a point is its own outward normal, so p needs no further work.
            v.normal[0] = float(p.x);
            v.normal[1] = float(p.y);
            v.normal[2] = float(p.z);
        }
    }
    m_grids.push_back(std::move(grid));
    return *m_grids.back();
}

GasPatch::GasPatch(const RefCountedPtr<GasPatchContext>& context, Graphics::Renderer* renderer,
                   const vector3d corners[4])
    : m_context(context) {
    std::copy(corners, corners + 4, m_corners);
    const GasFaceGrid& grid = m_context->Grid(m_corners);
    m_clipCentroid = grid.clipCentroid;
    m_clipRadius = grid.clipRadius;
    if (renderer)
        BuildMesh(renderer, grid);
}

void GasPatch::BuildMesh(Graphics::Renderer* renderer, const GasFaceGrid& grid) {
    RefCountedPtr<Graphics::VertexBuffer> vertices(renderer->CreateVertexBuffer(
        Graphics::BUFFER_USAGE_STATIC, uint32_t(grid.vertices.size()), sizeof(GasVertex)));
    void* out = vertices->Map(Graphics::BUFFER_MAP_WRITE);
    // A plain byte copy, so GasVertex must keep the layout of the format below: position, then
    // normal, three floats each.
    std::memcpy(out, grid.vertices.data(), grid.vertices.size() * sizeof(GasVertex));
    vertices->Unmap();
    const auto format = Graphics::VertexFormatDesc::FromAttribSet(Graphics::POSITION | Graphics::NORMAL);
    // Needs a context that was itself made with a renderer, or there is no index buffer to share.
    m_mesh.Reset(renderer->CreateMeshObject(format, vertices.Get(), m_context->GetIndexBuffer()));
}
