#pragma once

#include "core/Aabb.h"
#include "core/Color.h"
#include "core/Matrix4x4.h"
#include "core/RefCounted.h"
#include "graphics/Renderer.h"
#include "graphics/VertexArray.h"

#include <cstdint>
#include <vector>

namespace Graphics::Drawables {

// Red, green and blue unit lines along x, y and z from the origin.
class Axes3D {
public:
    explicit Axes3D(Renderer* renderer);
    void Draw(Renderer* renderer);

private:
    RefCountedPtr<MeshObject> m_mesh;
    RefCountedPtr<Material> m_material;
};
// The one shared Axes3D, made with the renderer on the first call.
Axes3D* GetAxes3DDrawable(Renderer* renderer);

// A flat disk in the xy plane with uv0, drawn as a triangle fan by the caller's material.
class Disk {
public:
    static constexpr int MIN_SEGMENTS = 3;
    // Fewer than MIN_SEGMENTS segments are raised to MIN_SEGMENTS.
    Disk(Renderer* renderer, int segments, float radius);
    void Draw(Renderer* renderer, Material* material);
    const VertexFormatDesc& GetVertexFormat() const { return m_mesh->GetFormat(); }
    MeshObject* GetMesh() const { return m_mesh.Get(); }

private:
    RefCountedPtr<MeshObject> m_mesh;
};

// An icosphere: each level splits every triangle in four.
class Sphere3D {
public:
    // Levels beyond this would take hundreds of megabytes; 8 is 1.3 million vertices.
    static constexpr int MAX_SUBDIVISIONS = 8;
    Sphere3D(Renderer* renderer, int subdivisions, float scale, uint32_t attribs = POSITION | NORMAL | UV0);
    void Draw(Renderer* renderer, Material* material);
    const VertexFormatDesc& GetVertexFormat() const { return m_mesh->GetFormat(); }
    MeshObject* GetMesh() const { return m_mesh.Get(); }

private:
    RefCountedPtr<MeshObject> m_mesh;
};

// Line segments submitted every frame through the renderer's dynamic buffers.
class Lines {
public:
    Lines() : m_va(POSITION | DIFFUSE) {}
    void SetData(uint32_t count, const vector3f* positions, const Color4ub* colors);
    void SetData(uint32_t count, const vector3f* positions, const Color4ub& color);
    void Draw(Renderer* renderer, Material* material);
    VertexFormatDesc GetVertexFormat() const {
        return VertexFormatDesc::FromAttribSet(m_va.GetAttributeSet());
    }
    const VertexArray& GetVertices() const { return m_va; }

private:
    VertexArray m_va;
};

// Points as sized sprites (the normal carries the size) or as camera-facing quads.
class Points {
public:
    // Sprites: POSITION | NORMAL | DIFFUSE; quads: POSITION | DIFFUSE.
    explicit Points(bool sprites = true) : m_va(sprites ? POSITION | NORMAL | DIFFUSE : POSITION | DIFFUSE) {}
    // The sprite vertices of count points of the given sizes: plain data, so
    // that a worker can make them and SetData only hands them over. Empty
    // when an array is short of count.
    static VertexArray SpriteVertices(uint32_t count, std::vector<vector3f>&& positions,
                                      std::vector<Color4ub>&& colors, const float* sizes);
    // Takes sprite vertices; empty ones leave the points as they are.
    void SetData(VertexArray&& sprites);
    void SetData(uint32_t count, const float* positions, const Color4ub* colors, const matrix4x4f& view,
                 float size);
    void Draw(Renderer* renderer, Material* material);
    VertexFormatDesc GetVertexFormat() const {
        return VertexFormatDesc::FromAttribSet(m_va.GetAttributeSet());
    }
    const VertexArray& GetVertices() const { return m_va; }
    MeshObject* GetMesh() const { return m_mesh.Get(); }

private:
    bool m_refill = true;
    RefCountedPtr<MeshObject> m_mesh;
    VertexArray m_va;
};

// Appends the 12 edges of a box, transformed, as 28 line vertices.
void AddAabbLines(VertexArray& va, const matrix4x4f& transform, const Aabb& box, Color4ub color);

} // namespace Graphics::Drawables
