#include "ModelTestSupport.h"

#include "collision/CollMesh.h"
#include "scenegraph/CollisionGeometry.h"
#include "scenegraph/CollisionVisitor.h"
#include "scenegraph/MatrixTransform.h"
#include "scenegraph/StaticGeometry.h"

#include <algorithm>
#include <cmath>

using namespace SceneGraph;

namespace {

// One triangle of the flag, in the node's space.
CollisionGeometry* Triangle(Graphics::Renderer* renderer, uint32_t flag, float x = 0) {
    // The triangle lies in the plane z = 0 and covers x to x + 1, so with x = 100 its vertices
    // have x values 100, 101 and 100.
    return new CollisionGeometry(renderer, {{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}}, {0, 1, 2}, flag);
}

// A visible node whose box spans the two corners.
StaticGeometry* Visible(Graphics::Renderer* renderer, const vector3d& a, const vector3d& b) {
    auto* node = new StaticGeometry(renderer);
    // The node gets no meshes. Its box is widened by hand, and that box is all these tests need
    // from visible geometry.
    node->GetBoundingBox().Update(a);
    node->GetBoundingBox().Update(b);
    return node;
}

size_t CountFlag(const std::vector<uint32_t>& flags, uint32_t flag) {
    // std::count returns a signed difference, so the cast lets callers compare it with unsigned
    // literals such as 12u.
    return size_t(std::count(flags.begin(), flags.end(), flag));
}

using CollisionMeshTest = SceneGraphTest;

// Only triangles with flag 0 count as a hull. The one here carries 0x10, so the visible box is
// added as six sides of two triangles, 12 + 1 = 13 in all.
TEST_F(CollisionMeshTest, WithoutAHullTheBoxStandsInForOne) {
    Model model(s_renderer, "pad");
    model.GetRoot()->AddChild(Visible(s_renderer, {-2, -3, -4}, {2, 3, 4}));
    model.GetRoot()->AddChild(Triangle(s_renderer, 0x10));
    RefCountedPtr<CollMesh> mesh = model.CreateCollisionMesh();
    ASSERT_NE(mesh->GetGeomTree(), nullptr);
    EXPECT_EQ(mesh->GetGeomTreeNumTris(), 13);
    EXPECT_EQ(CountFlag(mesh->GetGeomTreeTriFlags(), 0), 12u);
    EXPECT_EQ(CountFlag(mesh->GetGeomTreeTriFlags(), 0x10), 1u);
    // No node is dynamic, so the total equals the count of the static tree.
    EXPECT_EQ(mesh->GetNumTriangles(), 13);
    EXPECT_EQ(mesh->GetAabb().min, vector3d(-2, -3, -4));
    EXPECT_EQ(mesh->GetAabb().max, vector3d(2, 3, 4));
    EXPECT_FLOAT_EQ(model.GetDrawClipRadius(), float(std::sqrt(4.0 + 9.0 + 16.0)));
    EXPECT_EQ(model.GetCollisionMesh(), mesh.Get());

    // The box's triangles face outwards: each normal points away from the centre.
    const GeomTree* tree = mesh->GetGeomTree();
    for (int t = 0; t < tree->GetNumTris(); t++) {
        // The flagged triangle has to be skipped: its first vertex is the origin, so the dot
        // product below would be 0 and not greater than 0.
        if (tree->GetTriFlags()[size_t(t)] != 0)
            continue;
        // Index 3 * t is the first vertex of triangle t. The box is centred on the origin, so that
        // vertex's position also serves as the outward direction to test the normal against.
        const vector3f a = tree->GetVertices()[tree->GetIndices()[size_t(3 * t)]];
        EXPECT_GT(tree->GetTriNormal(t).Dot(a), 0.0f) << t;
    }
}

TEST_F(CollisionMeshTest, AHullIsFlattenedIntoModelSpaceAndOnlyWidensTheBox) {
    Model model(s_renderer, "hull");
    auto* moved = new MatrixTransform(s_renderer, matrix4x4f::Translation(10, 0, 0));
    // Flag 0 makes this triangle a hull, so no box triangles may be added to the tree.
    moved->AddChild(Triangle(s_renderer, 0));
    model.GetRoot()->AddChild(moved);
    RefCountedPtr<CollMesh> mesh = model.CreateCollisionMesh();
    EXPECT_EQ(mesh->GetGeomTreeNumTris(), 1) << "no box";
    // The local x values 0 and 1 become 10 and 11 once the parent's translation is applied. A
    // vertex left in node space would fall below 10.
    for (const vector3f& v : mesh->GetGeomTreeVertices())
        EXPECT_GE(v.x, 10.0f);
    EXPECT_EQ(mesh->GetAabb().max.x, 11.0);
    EXPECT_FLOAT_EQ(model.GetDrawClipRadius(), 0.1f) << "collision vertices leave the radius alone";
}

TEST_F(CollisionMeshTest, VisibleGeometryWidensByItsTwoPlacedCorners) {
    Model model(s_renderer, "turned");
    matrix4x4f turn = matrix4x4f::Identity;
    turn.RotateY(float(M_PI / 2)); // z onto -x, x onto z
    auto* turned = new MatrixTransform(s_renderer, turn);
    turned->AddChild(Visible(s_renderer, {1, 0, 0}, {2, 1, 3}));
    model.GetRoot()->AddChild(turned);
    // This hull triangle lies at z = 0 and so sets the box's min.z. The turned geometry alone
    // would start at z = 1.
    model.GetRoot()->AddChild(Triangle(s_renderer, 0));
    model.GetRoot()->AddChild(new StaticGeometry(s_renderer)); // no meshes, no box: skipped
    RefCountedPtr<CollMesh> mesh = model.CreateCollisionMesh();
    const Aabb& box = mesh->GetAabb();
    // Corners (1,0,0) -> (0,0,1) and (2,1,3) -> (-3,1,2), and the triangle.
    EXPECT_NEAR(box.min.x, -3.0, 1e-6);
    // The checks allow a tolerance because the single-precision quarter turn does not give an
    // exact cosine of 0.
    EXPECT_NEAR(box.max.z, 2.0, 1e-6);
    EXPECT_NEAR(box.min.z, 0.0, 1e-6);
    // The node without a box must leave no trace: infinite or extreme corners from it would spread
    // into the radius.
    EXPECT_TRUE(std::isfinite(box.radius));
    // The radius reaches to the farther placed corner, (-3,1,2), at the square root of 14. The
    // other corner is only 1 away.
    EXPECT_NEAR(model.GetDrawClipRadius(), std::sqrt(9.0 + 1.0 + 4.0), 1e-5);
}

TEST_F(CollisionMeshTest, DynamicPartsGetTreesOfTheirOwnSharedByInstances) {
    Model templ(s_renderer, "doors");
    templ.GetRoot()->AddChild(Triangle(s_renderer, 0));
    auto* door = new MatrixTransform(s_renderer, matrix4x4f::Translation(50, 0, 0));
    door->SetName("door");
    CollisionGeometry* moving = Triangle(s_renderer, 7, 100);
    // The node must be marked dynamic before the collision mesh is made, since that step sorts
    // triangles into the static tree or a separate one.
    moving->SetDynamic(true);
    door->AddChild(moving);
    templ.GetRoot()->AddChild(door);
    RefCountedPtr<CollMesh> mesh = templ.CreateCollisionMesh();
    EXPECT_EQ(mesh->GetGeomTreeNumTris(), 1);
    ASSERT_EQ(mesh->GetDynGeomTrees().size(), 1u);
    // The node points at the tree that the mesh holds, so both must refer to the same object.
    EXPECT_EQ(moving->GetGeomTree(), mesh->GetDynGeomTrees()[0].get());
    EXPECT_EQ(mesh->GetDynGeomTrees()[0]->GetVertices()[0].x, 100.0f) << "in the part's own space";
    EXPECT_EQ(mesh->GetAabb().max.x, 1.0) << "dynamic parts do not widen the box";
    // The total covers both kinds of tree: one static triangle plus one dynamic.
    EXPECT_EQ(mesh->GetNumTriangles(), 2);

    auto* fixed = static_cast<CollisionGeometry*>(templ.GetRoot()->GetChildAt(0));
    // The instances are made after the collision mesh, so they can be checked for sharing the mesh
    // and the trees that the template already has.
    std::unique_ptr<Model> a(templ.MakeInstance()), b(templ.MakeInstance());
    EXPECT_EQ(a->GetCollisionMesh(), mesh.Get());
    EXPECT_EQ(a->GetRoot()->GetChildAt(0), fixed) << "static collision nodes are shared";
    EXPECT_EQ(b->GetRoot()->GetChildAt(0), fixed);
    // Child 1 is the instance's own door transform, and the collision node is its first child.
    auto* aMoving =
        static_cast<CollisionGeometry*>(static_cast<Group*>(a->GetRoot()->GetChildAt(1))->GetChildAt(0));
    auto* bMoving =
        static_cast<CollisionGeometry*>(static_cast<Group*>(b->GetRoot()->GetChildAt(1))->GetChildAt(0));
    EXPECT_NE(aMoving, moving);
    EXPECT_NE(aMoving, bMoving);
    // The nodes differ between instances so that each can move its part, but the triangle tree is
    // the template's and is not built again.
    EXPECT_EQ(aMoving->GetGeomTree(), moving->GetGeomTree());
    EXPECT_TRUE(aMoving->IsDynamic());
}

TEST_F(CollisionMeshTest, AModelWithNothingToCollideStaysFinite) {
    Model model(s_renderer, "nothing");
    model.GetRoot()->AddChild(new StaticGeometry(s_renderer));
    RefCountedPtr<CollMesh> mesh = model.CreateCollisionMesh();
    EXPECT_EQ(mesh->GetNumTriangles(), 0);
    // With no visible box to measure, the radius stays at 0.1, the same value as for a model that
    // has only a hull.
    EXPECT_EQ(model.GetDrawClipRadius(), 0.1f);
    for (const vector3f& v : mesh->GetGeomTreeVertices())
        EXPECT_TRUE(std::isfinite(v.x));
}

TEST_F(CollisionMeshTest, DebugLinesShowTheTrianglesAndTheBox) {
    Model model(s_renderer, "pad");
    model.GetRoot()->AddChild(Visible(s_renderer, {-1, -1, -1}, {1, 1, 1}));
    model.GetRoot()->AddChild(Triangle(s_renderer, 3));
    // The returned reference is dropped at once. The model keeps the mesh, and the debug lines
    // below are built from it.
    model.CreateCollisionMesh();
    model.SetDebugFlags(DEBUG_COLLMESH);
    ASSERT_NE(model.GetDebugMesh(), nullptr);
    // Each of the 13 triangles is drawn as three edges of two vertices, which gives 78.
    EXPECT_EQ(model.GetDebugMesh()->GetVertexBuffer()->GetSize(), 13u * 6u);
    // Setting flags replaces the earlier ones: the count expected below has no room for the 78
    // triangle vertices.
    model.SetDebugFlags(DEBUG_BBOX);
    ASSERT_NE(model.GetDebugMesh(), nullptr);
    // The box's 28 line vertices, and three circles of 144 segments (the
    // single-precision angle loop of model_tables.py) of two vertices.
    EXPECT_EQ(model.GetDebugMesh()->GetVertexBuffer()->GetSize(), 28u + 3u * 2u * 144u);
}

} // namespace
