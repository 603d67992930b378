/*
 * Walks a model's node tree and gathers triangles and a bounding box for a CollMesh. Transform
 * nodes keep the current model-space matrix on top of a stack, which the geometry callbacks read
 * when they widen the box or copy vertices. Static triangles pile up in three shared arrays until
 * CreateCollisionMesh turns them into one tree, while a dynamic part hands over its own tree at
 * once. The walk must therefore be finished before CreateCollisionMesh is called.
 */
#include "scenegraph/CollisionVisitor.h"

#include "collision/CollMesh.h"
#include "scenegraph/CollisionGeometry.h"
#include "scenegraph/MatrixTransform.h"
#include "scenegraph/Model.h"
#include "scenegraph/StaticGeometry.h"

#include <algorithm>
#include <memory>

namespace SceneGraph {

namespace {
// A box nothing was added to has its corners the wrong way round.
bool IsEmpty(const Aabb& box) {
    // One inverted axis is enough, while a flat box with min equal to max still counts as filled.
    return box.min.x > box.max.x || box.min.y > box.max.y || box.min.z > box.max.z;
}

void Widen(Aabb& box, const vector3d& p) {
    box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z)};
    box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z)};
}
} // namespace

CollisionVisitor::CollisionVisitor() : m_collMesh(new CollMesh()) {
    m_vertices.reserve(300);
    m_indices.reserve(900);
    m_flags.reserve(300);
}

// Defined here because the header only forward-declares CollMesh, and releasing the pointer needs
// the complete type.
CollisionVisitor::~CollisionVisitor() = default;

void CollisionVisitor::ApplyMatrixTransform(MatrixTransform& transform) {
    const matrix4x4f top = m_matrixStack.empty() ? matrix4x4f::Identity : m_matrixStack.back();
    // The parent's matrix stands on the left, so a vertex is moved by this node first and by its
    // ancestors after.
    m_matrixStack.push_back(top * transform.GetTransform());
    transform.Traverse(*this);
    m_matrixStack.pop_back();
}

void CollisionVisitor::ApplyStaticGeometry(StaticGeometry& geometry) {
    const Aabb& box = geometry.GetBoundingBox();
    // Geometry without meshes has no box; its corners would be infinite.
    if (IsEmpty(box))
        return;
    Aabb& meshBox = m_collMesh->GetAabb();
    if (m_matrixStack.empty()) {
        meshBox.Update(box.min);
        meshBox.Update(box.max);
        return;
    }
    const matrix4x4f& m = m_matrixStack.back();
    meshBox.Update(vector3d(m * vector3f(box.min)));
    meshBox.Update(vector3d(m * vector3f(box.max)));
}

void CollisionVisitor::ApplyCollisionGeometry(CollisionGeometry& geometry) {
    if (geometry.IsDynamic())
        ApplyDynamic(geometry);
    else
        ApplyStatic(geometry);
}

void CollisionVisitor::ApplyStatic(const CollisionGeometry& geometry) {
    const matrix4x4f m = m_matrixStack.empty() ? matrix4x4f::Identity : m_matrixStack.back();
    const uint32_t base = uint32_t(m_vertices.size());
    Aabb& meshBox = m_collMesh->GetAabb();
    for (const vector3f& v : geometry.GetVertices()) {
        const vector3f p = m * v;
        m_vertices.push_back(p);
        Widen(meshBox, vector3d(p));
    }
    // Indices count from the part's own first vertex: with 8 vertices already stored, its index 2
    // becomes 10.
    for (uint32_t index : geometry.GetIndices())
        m_indices.push_back(index + base);
    if (geometry.GetTriFlag() == 0)
        m_properGeometry = true;
    // One flag per triangle, so 36 indices add 12 flags.
    m_flags.insert(m_flags.end(), geometry.GetIndices().size() / 3, geometry.GetTriFlag());
}

void CollisionVisitor::ApplyDynamic(CollisionGeometry& geometry) {
    const int triangles = int(geometry.GetIndices().size() / 3);
    const std::vector<uint32_t> flags(size_t(triangles), geometry.GetTriFlag());
    auto tree = std::make_unique<GeomTree>(int(geometry.GetVertices().size()), triangles,
                                           geometry.GetVertices(), geometry.GetIndices(), flags);
    // The raw pointer is taken before the move empties `tree`. The mesh owns the tree from then
    // on, so the geometry's pointer is good only as long as the mesh keeps it.
    geometry.SetGeomTree(tree.get());
    m_collMesh->AddDynGeomTree(std::move(tree));
    m_totalTris += triangles;
}

void CollisionVisitor::AddBox() {
    const Aabb& box = m_collMesh->GetAabb();
    const float x0 = float(box.min.x), y0 = float(box.min.y), z0 = float(box.min.z);
    const float x1 = float(box.max.x), y1 = float(box.max.y), z1 = float(box.max.z);
    const uint32_t b = uint32_t(m_vertices.size());
    const vector3f corners[8] = {{x0, y0, z0}, {x1, y0, z0}, {x0, y1, z0}, {x1, y1, z0},
                                 {x0, y1, z1}, {x1, y1, z1}, {x0, y0, z1}, {x1, y0, z1}};
    m_vertices.insert(m_vertices.end(), std::begin(corners), std::end(corners));
    // Two triangles per face, in the order low z, high z, high y, low y, low x, high x, wound
    // counter-clockwise seen from outside. The numbers depend on the order of `corners`.
    static const uint32_t triangles[12][3] = {{3, 1, 0}, {0, 2, 3}, {7, 5, 6}, {6, 5, 4},
                                              {4, 5, 3}, {3, 2, 4}, {1, 7, 6}, {6, 0, 1},
                                              {0, 6, 4}, {4, 2, 0}, {5, 7, 1}, {1, 3, 5}};
    for (const auto& triangle : triangles) {
        for (uint32_t corner : triangle)
            m_indices.push_back(b + corner);
        m_flags.push_back(0);
    }
}

RefCountedPtr<CollMesh> CollisionVisitor::CreateCollisionMesh() {
    // A model with nothing visible and no hull has no box to stand in for one.
    if (!m_properGeometry && !IsEmpty(m_collMesh->GetAabb()))
        AddBox();
    const int triangles = int(m_indices.size() / 3);
    // Dynamic parts have been counted already: one of 20 triangles plus the 12 of a box hull gives
    // 32.
    m_totalTris += triangles;
    m_collMesh->SetGeomTree(
        std::make_unique<GeomTree>(int(m_vertices.size()), triangles, m_vertices, m_indices, m_flags));
    m_collMesh->SetNumTriangles(m_totalTris);
    m_boundingRadius = float(m_collMesh->GetAabb().radius);
    m_vertices.clear();
    m_indices.clear();
    m_flags.clear();
    return m_collMesh;
}

RefCountedPtr<CollMesh> Model::CreateCollisionMesh() {
    CollisionVisitor visitor;
    m_root->Accept(visitor);
    m_collMesh = visitor.CreateCollisionMesh();
    // Read after the mesh is made, as the radius is 0 until then.
    m_boundingRadius = visitor.GetBoundingRadius();
    return m_collMesh;
}

} // namespace SceneGraph
