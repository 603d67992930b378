/*
 * Turns simple shapes into vertices and hands them to the renderer. The axes, the disk and the
 * sphere build a static mesh in their constructors and afterwards just draw it. Lines and points
 * keep a vertex array that SetData replaces: lines submit that array on each draw, while points
 * keep a mesh beside it and a flag telling whether the array changed since the last upload. The
 * axes bring their own material; the others draw with the caller's.
 */
#include "graphics/Drawables.h"

#include "core/Log.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace Graphics::Drawables {

// Each axis has its own two vertices, so the origin appears three times, once per colour; a shared
// origin would blend the colours along the lines. The mesh has to exist before the material, which
// is made for the mesh's vertex format.
Axes3D::Axes3D(Renderer* renderer) {
    VertexArray va(POSITION | DIFFUSE, 6);
    const Color4ub red(255, 0, 0, 255), green(0, 255, 0, 255), blue(0, 0, 255, 255);
    va.Add(vector3f(0, 0, 0), red);
    va.Add(vector3f(1, 0, 0), red);
    va.Add(vector3f(0, 0, 0), green);
    va.Add(vector3f(0, 1, 0), green);
    va.Add(vector3f(0, 0, 0), blue);
    va.Add(vector3f(0, 0, 1), blue);
    m_mesh.Reset(renderer->CreateMeshObjectFromArray(&va, nullptr, BUFFER_USAGE_STATIC));
    const RenderStateDesc state = DepthTestedState(BLEND_SOLID, PRIMITIVE_LINES, CULL_NONE);
    m_material.Reset(renderer->CreateMaterial("vtxColor", MaterialDescriptor(), state, m_mesh->GetFormat()));
}

void Axes3D::Draw(Renderer* renderer) {
    renderer->DrawMesh(m_mesh.Get(), m_material.Get());
}

// The renderer counts on the first call alone; later calls return the existing object and ignore
// the argument.
Axes3D* GetAxes3DDrawable(Renderer* renderer) {
    static std::unique_ptr<Axes3D> axes;
    if (!axes)
        axes = std::make_unique<Axes3D>(renderer);
    return axes.get();
}

Disk::Disk(Renderer* renderer, int segments, float radius) {
    if (segments < MIN_SEGMENTS) {
        Log::Info("A disk of {} segments is drawn with {}", segments, MIN_SEGMENTS);
        segments = MIN_SEGMENTS;
    }
    // The centre plus segments + 1 rim vertices: the last rim vertex repeats the first to close
    // the fan. Three segments give 5 vertices.
    VertexArray va(POSITION | UV0, segments + 2);
    va.Add(vector3f(0, 0, 0), vector2f(0.5f, 0.5f));
    const float step = 2.0f * float(M_PI) / float(segments);
    // The angle starts at +y and grows towards +x, which is clockwise seen from +z, so counting
    // down makes the fan counter-clockwise from that side.
    for (int i = segments; i >= 0; i--) {
        const float theta = float(i) * step;
        const float s = std::sin(theta), c = std::cos(theta);
        va.Add(vector3f(s * radius, c * radius, 0), vector2f(s * 0.5f + 0.5f, c * 0.5f + 0.5f));
    }
    m_mesh.Reset(renderer->CreateMeshObjectFromArray(&va, nullptr, BUFFER_USAGE_STATIC));
}

void Disk::Draw(Renderer* renderer, Material* material) {
    renderer->DrawMesh(m_mesh.Get(), material);
}

namespace {

// The squares of the two constants add up to 1, so the twelve corners below already have unit
// length and can serve as normals.
constexpr float ICO_X = 0.525731112119133606f;
constexpr float ICO_Z = 0.850650808352039932f;
const vector3f icosahedron[12] = {
    {-ICO_X, 0, ICO_Z}, {ICO_X, 0, ICO_Z},  {-ICO_X, 0, -ICO_Z}, {ICO_X, 0, -ICO_Z},
    {0, ICO_Z, ICO_X},  {0, ICO_Z, -ICO_X}, {0, -ICO_Z, ICO_X},  {0, -ICO_Z, -ICO_X},
    {ICO_Z, ICO_X, 0},  {-ICO_Z, ICO_X, 0}, {ICO_Z, -ICO_X, 0},  {-ICO_Z, -ICO_X, 0},
};
const int icosahedronFaces[20][3] = {
    {0, 4, 1}, {0, 9, 4},  {9, 5, 4},  {4, 5, 8},  {4, 8, 1},  {8, 10, 1}, {8, 3, 10},
    {5, 3, 8}, {5, 2, 3},  {2, 7, 3},  {7, 10, 3}, {7, 6, 10}, {7, 11, 6}, {11, 0, 6},
    {0, 1, 6}, {6, 1, 10}, {9, 0, 11}, {9, 11, 2}, {9, 2, 5},  {7, 2, 11},
};

// Collects the sphere's vertices and indices in containers that it references but does not own, so
// both must outlive it.
struct SphereBuilder {
    VertexArray& va;
    std::vector<uint32_t>& indices;
    float scale;

    // Appends one vertex and returns its index. n must have unit length: it is also the normal,
    // and the arcsine needs components within -1 to 1. A component of -1 gives the texture
    // coordinate 0, 0 gives 0.5 and 1 gives 1.
    uint32_t AddVertex(const vector3f& n) {
        va.position.push_back(n * scale);
        if (va.HasAttrib(NORMAL))
            va.normal.push_back(n);
        if (va.HasAttrib(UV0))
            va.uv0.push_back(
                vector2f(std::asin(n.x) / float(M_PI) + 0.5f, std::asin(n.y) / float(M_PI) + 0.5f));
        return va.GetNumVerts() - 1;
    }

    // Splits a triangle at its edge midpoints, pushed out to the unit sphere, and recurses into
    // three corner triangles and the middle one, each with the winding of its parent. Midpoints
    // are not shared between neighbouring triangles, so each split adds three vertices; the size
    // computed in the Sphere3D constructor depends on this.
    void Subdivide(const vector3f& p, const vector3f& q, const vector3f& r, uint32_t ip, uint32_t iq,
                   uint32_t ir, int depth) {
        if (depth == 0) {
            // The table's faces run clockwise seen from outside, such as 0, 4, 1; writing r before
            // q makes the indices counter-clockwise.
            indices.push_back(ip);
            indices.push_back(ir);
            indices.push_back(iq);
            return;
        }
        const vector3f pq = (p + q).Normalized(), qr = (r + q).Normalized(), pr = (r + p).Normalized();
        const uint32_t ipq = AddVertex(pq), iqr = AddVertex(qr), ipr = AddVertex(pr);
        Subdivide(p, pq, pr, ip, ipq, ipr, depth - 1);
        Subdivide(q, qr, pq, iq, iqr, ipq, depth - 1);
        Subdivide(r, pr, qr, ir, ipr, iqr, depth - 1);
        Subdivide(pq, qr, pr, ipq, iqr, ipr, depth - 1);
    }
};

} // namespace

Sphere3D::Sphere3D(Renderer* renderer, int subdivisions, float scale, uint32_t attribs) {
    const int levels = std::clamp(subdivisions, 0, MAX_SUBDIVISIONS);
    // This is 4 to the power of levels. The 20 faces split 20 * (power - 1) / 3 times in all,
    // adding three vertices each time, and end as 20 * power triangles. One level gives 12 + 60 =
    // 72 vertices and 240 indices.
    const uint64_t power = uint64_t(1) << (2 * levels);
    VertexArray va(attribs | POSITION, int(12 + 20 * (power - 1)));
    std::vector<uint32_t> indices;
    indices.reserve(size_t(60 * power));
    // A negative scale would mirror the positions through the centre, against the normals and the
    // winding, so its sign is dropped.
    SphereBuilder builder{va, indices, std::fabs(scale)};
    for (const vector3f& v : icosahedron)
        builder.AddVertex(v);
    for (const auto& face : icosahedronFaces)
        builder.Subdivide(icosahedron[face[0]], icosahedron[face[1]], icosahedron[face[2]], uint32_t(face[0]),
                          uint32_t(face[1]), uint32_t(face[2]), levels);

    RefCountedPtr<IndexBuffer> indexBuffer(
        renderer->CreateIndexBuffer(uint32_t(indices.size()), BUFFER_USAGE_STATIC, true));
    if (uint32_t* dest = indexBuffer->Map(BUFFER_MAP_WRITE)) {
        std::copy(indices.begin(), indices.end(), dest);
        indexBuffer->Unmap();
    }
    m_mesh.Reset(renderer->CreateMeshObjectFromArray(&va, indexBuffer.Get(), BUFFER_USAGE_STATIC));
}

void Sphere3D::Draw(Renderer* renderer, Material* material) {
    renderer->DrawMesh(m_mesh.Get(), material);
}

// Replaces the earlier lines. Both arrays must hold count entries; the other overload gives one
// colour to every vertex.
void Lines::SetData(uint32_t count, const vector3f* positions, const Color4ub* colors) {
    m_va.Clear(count);
    for (uint32_t i = 0; i < count; i++)
        m_va.Add(positions[i], colors[i]);
}

void Lines::SetData(uint32_t count, const vector3f* positions, const Color4ub& color) {
    m_va.Clear(count);
    for (uint32_t i = 0; i < count; i++)
        m_va.Add(positions[i], color);
}

void Lines::Draw(Renderer* renderer, Material* material) {
    if (!m_va.IsEmpty())
        renderer->DrawBuffer(&m_va, material);
}

// The vectors are moved rather than copied, and surplus entries are cut off so that the three
// arrays have equal length. The length of sizes cannot be checked here: it must hold count values.
VertexArray Points::SpriteVertices(uint32_t count, std::vector<vector3f>&& positions,
                                   std::vector<Color4ub>&& colors, const float* sizes) {
    VertexArray sprites(POSITION | NORMAL | DIFFUSE);
    if (count < 1 || positions.size() < count || colors.size() < count)
        return sprites;
    sprites.position = std::move(positions);
    sprites.diffuse = std::move(colors);
    sprites.position.resize(count);
    sprites.diffuse.resize(count);
    sprites.normal.resize(count);
    for (uint32_t i = 0; i < count; i++)
        sprites.normal[i] = vector3f(sizes[i], sizes[i], sizes[i]);
    return sprites;
}

void Points::SetData(VertexArray&& sprites) {
    // Sprites handed to an object made for quads have another attribute set and are ignored, which
    // keeps the array and the mesh in one vertex format.
    if (sprites.IsEmpty() || sprites.GetAttributeSet() != m_va.GetAttributeSet())
        return;
    m_va = std::move(sprites);
    // Later data reaches the mesh too.
    if (m_mesh && m_mesh->GetVertexBuffer()->GetCapacity() < m_va.GetNumVerts())
        m_mesh.Reset();
    m_refill = true;
}

// Builds two triangles per point, facing the camera. Positions are packed x, y, z triples. The
// upper 3x3 part of m must be a pure rotation, since its transpose is used as its inverse; the
// translation is not read. A count of 0 keeps the earlier points.
void Points::SetData(uint32_t count, const float* positions, const Color4ub* colors, const matrix4x4f& m,
                     float size) {
    if (count < 1)
        return;
    m_va.Clear(size_t(count) * 6);
    const float h = size * 0.5f;
    // The view-space corner offsets turned back by the transpose of the view rotation.
    const vector3f c0(m[0], m[1], m[2]), c1(m[4], m[5], m[6]), c2(m[8], m[9], m[10]);
    const vector3f a(h, h, 0), b(h, -h, 0);
    const vector3f u(c0.Dot(a), c1.Dot(a), c2.Dot(a)), v(c0.Dot(b), c1.Dot(b), c2.Dot(b));
    for (uint32_t i = 0; i < count; i++) {
        const vector3f p(positions[3 * i], positions[3 * i + 1], positions[3 * i + 2]);
        const Color4ub k = colors[i];
        // With no rotation and a size of 2, u is (1, 1, 0) and v is (1, -1, 0). The corners then
        // come as top left, bottom left, top right, and top right, bottom left, bottom right, both
        // counter-clockwise.
        m_va.Add(p - v, k);
        m_va.Add(p - u, k);
        m_va.Add(p + u, k);
        m_va.Add(p + u, k);
        m_va.Add(p - u, k);
        m_va.Add(p + v, k);
    }
    if (m_mesh && m_mesh->GetVertexBuffer()->GetCapacity() < m_va.GetNumVerts())
        m_mesh.Reset();
    m_refill = true;
}

// SetData needs no renderer because the upload waits until here. A new mesh is created from the
// current array, so it needs no refill; an existing one is refilled once after each change and
// otherwise drawn as it is.
void Points::Draw(Renderer* renderer, Material* material) {
    if (m_va.IsEmpty())
        return;
    if (!m_mesh) {
        m_mesh.Reset(renderer->CreateMeshObjectFromArray(&m_va, nullptr, BUFFER_USAGE_STATIC));
        m_refill = false;
    } else if (m_refill) {
        m_refill = false;
        m_va.FillVertexBuffer(m_mesh->GetVertexBuffer());
    }
    renderer->DrawMesh(m_mesh.Get(), material);
}

void AddAabbLines(VertexArray& va, const matrix4x4f& m, const Aabb& box, Color4ub color) {
    const float x0 = float(box.min.x), y0 = float(box.min.y), z0 = float(box.min.z);
    const float x1 = float(box.max.x), y1 = float(box.max.y), z1 = float(box.max.z);
    // Each path visits 8 corners and so draws 7 edges, 14 in all. Two edges along x, at y0 z1 and
    // at y1 z0, occur in both paths, so an additive blend shows them brighter.
    const vector3f paths[2][8] = {
        {{x0, y0, z0},
         {x1, y0, z0},
         {x1, y1, z0},
         {x0, y1, z0},
         {x0, y0, z0},
         {x0, y0, z1},
         {x1, y0, z1},
         {x1, y0, z0}},
        {{x1, y1, z1},
         {x0, y1, z1},
         {x0, y0, z1},
         {x1, y0, z1},
         {x1, y1, z1},
         {x1, y1, z0},
         {x0, y1, z0},
         {x0, y1, z1}},
    };
    for (const auto& path : paths) {
        for (int i = 0; i < 7; i++) {
            va.Add(m * path[i], color);
            va.Add(m * path[i + 1], color);
        }
    }
}

} // namespace Graphics::Drawables
