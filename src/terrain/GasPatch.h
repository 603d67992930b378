#pragma once

#include "core/RefCounted.h"
#include "core/Vector3.h"
#include "graphics/VertexBuffer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Graphics {
class Renderer;
}

// One vertex of a gas-giant face's mesh.
struct GasVertex {
    float position[3]; // relative to the face's clip centroid
    float normal[3];   // the point on the unit sphere
};

// The grid of one face between four corners: its vertices, clip centroid
// and clip radius.
struct GasFaceGrid {
    vector3d corners[4];
    std::vector<GasVertex> vertices;
    vector3d clipCentroid;
    double clipRadius = 0.0;
};

// The index list every gas-giant face shares: a grid of edge x edge
// vertices in vertex-cache order, and the grids of the faces met so far
// (every gas giant has the same six). Made at start-up and again at every
// planet-detail change; referenced by every face. Main thread only.
class GasPatchContext : public RefCounted {
public:
    static constexpr int32_t kEdge = 127;

    // Builds the index buffer when a renderer is given.
    explicit GasPatchContext(Graphics::Renderer* renderer);

    int32_t Edge() const { return kEdge; }
    // 1 / (edge - 1): the spacing of the grid.
    double Frac() const { return 1.0 / (kEdge - 1); }
    Graphics::IndexBuffer* GetIndexBuffer() const { return m_indices.Get(); }
    // The grid between these corners, worked out on its first request and
    // kept for the context's life.
    const GasFaceGrid& Grid(const vector3d corners[4]);

private:
    RefCountedPtr<Graphics::IndexBuffer> m_indices;
    std::vector<std::unique_ptr<GasFaceGrid>> m_grids;
};

// One face of a gas giant: a fixed grid on the unit sphere between four cube
// corners, stored relative to its clip centroid so that it is drawn in
// single precision near the camera. Owned by its gas giant; main thread.
class GasPatch {
public:
    // corners: c0..c3 on the unit sphere, in the face order of the gas giant.
    // Builds the mesh when the renderer is given.
    GasPatch(const RefCountedPtr<GasPatchContext>& context, Graphics::Renderer* renderer,
             const vector3d corners[4]);

    const vector3d& GetClipCentroid() const { return m_clipCentroid; }
    double GetClipRadius() const { return m_clipRadius; }
    Graphics::MeshObject* GetMesh() const { return m_mesh.Get(); }
    const vector3d& GetCorner(int i) const { return m_corners[i]; }

private:
    void BuildMesh(Graphics::Renderer* renderer, const GasFaceGrid& grid);

    RefCountedPtr<GasPatchContext> m_context;
    vector3d m_corners[4];
    RefCountedPtr<Graphics::MeshObject> m_mesh;
    vector3d m_clipCentroid;
    double m_clipRadius = 0.0;
};
