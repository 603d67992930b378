#pragma once

#include "core/RefCounted.h"
#include "core/Vector3.h"
#include "graphics/VertexBuffer.h"

#include <cstdint>

namespace Graphics {
class Renderer;
}

// The index list every gas-giant face shares: a grid of edge x edge
// vertices in vertex-cache order. Made at start-up and again at every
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

private:
    RefCountedPtr<Graphics::IndexBuffer> m_indices;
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

    // The grid's unit-sphere point (x, y) in 0..edge-1.
    vector3d GridPoint(int x, int y) const;

private:
    void BuildMesh(Graphics::Renderer* renderer);

    RefCountedPtr<GasPatchContext> m_context;
    vector3d m_corners[4];
    RefCountedPtr<Graphics::MeshObject> m_mesh;
    vector3d m_clipCentroid;
    double m_clipRadius = 0.0;
};
