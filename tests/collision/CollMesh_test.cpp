/*
 * Checks that a collision mesh loads from its serialized bytes with the geometry it was written
 * with, and that damaged bytes raise SceneGraph::LoadingError. StoredMesh writes one good byte
 * string, which the tests load whole, cut short, or with a single 32-bit field overwritten. The
 * overwrites find their fields by offsets that assume a first tree of 8 vertices, 18 edges and 12
 * triangles, so StoredMesh and the offsets must change together.
 */
#include "Meshes.h"
#include "collision/CollMesh.h"
#include "core/SceneGraphLoadingError.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A collision mesh in its stored form: a box, the fixed tree, two dynamic
// trees, the triangle total.
std::string StoredMesh() {
    Serializer::Writer w;
    Aabb box;
    box.Update({1, 2, 3});
    box.Update({-2, -2, -2});
    test::WriteBox(w, box);
    test::WriteGeomTree(w, *test::Box({0, 0, 0}, {1, 1, 1}).Tree());
    w.Int32(2);
    test::WriteGeomTree(w, *test::UvSphere(1, 4, 6).Tree());
    test::WriteGeomTree(w, *test::Box({5, 0, 0}, {0.5f, 0.5f, 0.5f}).Tree());
    // Cube 12, sphere 2 * 4 * 6 = 48, small cube 12: 72 in all.
    w.SInt32(12 + 48 + 12);
    return w.GetData();
}

TEST(CollMesh, NeverBuiltIsEmpty) {
    const CollMesh m;
    EXPECT_EQ(m.GetGeomTree(), nullptr);
    EXPECT_TRUE(m.GetDynGeomTrees().empty());
    EXPECT_EQ(m.GetNumTriangles(), 0);
    EXPECT_EQ(m.GetAabb().min, vector3d(DBL_MAX));
    EXPECT_EQ(m.GetAabb().max, vector3d(-DBL_MAX));
    EXPECT_EQ(m.GetRadius(), 0.1);
}

TEST(CollMesh, LoadsTheStoredFormAsBuilt) {
    const std::string bytes = StoredMesh();
    Serializer::Reader r(bytes);
    CollMesh m;
    m.Load(r);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(m.GetAabb().max, vector3d(1, 2, 3));
    EXPECT_EQ(m.GetAabb().min, vector3d(-2, -2, -2));
    // The farther of the two points sets the radius: (1, 2, 3) at sqrt(14) against (-2, -2, -2) at
    // sqrt(12).
    EXPECT_DOUBLE_EQ(m.GetRadius(), std::sqrt(14.0));
    EXPECT_EQ(m.GetNumTriangles(), 72);
    ASSERT_EQ(m.GetDynGeomTrees().size(), 2u);

    const auto built = test::Box({0, 0, 0}, {1, 1, 1}).Tree();
    const GeomTree& t = *m.GetGeomTree();
    EXPECT_EQ(t.GetNumVertices(), 8);
    EXPECT_EQ(t.GetNumEdges(), 18);
    EXPECT_EQ(m.GetGeomTreeNumTris(), 12);
    EXPECT_EQ(m.GetGeomTreeVertices(), built->GetVertices());
    EXPECT_EQ(m.GetGeomTreeIndices(), built->GetIndices());
    EXPECT_EQ(m.GetGeomTreeTriFlags(), built->GetTriFlags());
    // 18 edges and 12 triangles give 2n - 1 nodes each: 35 and 23.
    EXPECT_EQ(t.GetEdgeTree().GetNodes().size(), 35u);
    EXPECT_EQ(t.GetTriTree().GetNodes().size(), 23u);
    GeomTree::Hit hit{-1, 100};
    // Aimed off the face diagonal y = z, where rays miss; from x = -5 to the face at x = -1 is 4.
    t.TraceRay({-5, 0.3f, 0.2f}, {1, 0, 0}, hit);
    EXPECT_EQ(hit.triIdx, 3);
    EXPECT_FLOAT_EQ(hit.dist, 4);
}

// Every cut of the stored bytes is refused, and the mesh keeps what it had.
TEST(CollMesh, EveryTruncationIsALoadingError) {
    const std::string bytes = StoredMesh();
    for (size_t n = 0; n < bytes.size(); n++) {
        Serializer::Reader r(std::string_view(bytes).substr(0, n));
        CollMesh m;
        try {
            m.Load(r);
            ADD_FAILURE() << "loaded " << n << " bytes";
        } catch (const SceneGraph::LoadingError&) {
        }
        EXPECT_EQ(m.GetGeomTree(), nullptr);
        EXPECT_EQ(m.GetNumTriangles(), 0);
    }
}

// Offsets in the stored form of the first tree (after the mesh box of 56).
constexpr size_t kTree = 56;
constexpr size_t kVertexCount = kTree, kEdgeCount = kTree + 4, kTriCount = kTree + 8;
constexpr size_t kEdgeBoxCount = kTree + 12 + 8 + 56;
// A box takes 56 bytes, an edge 28 with its two vertex numbers first, a vertex 12. That puts
// kEdges at 1144, kIndices at 1744 and kDynCount at 1936.
constexpr size_t kEdges = kEdgeBoxCount + 4 + 18 * 56;
constexpr size_t kIndices = kEdges + 18 * 28 + 8 * 12;
constexpr size_t kDynCount = kIndices + 12 * 3 * 4 + 12 * 4;

TEST(CollMesh, InconsistentCountsAreLoadingErrors) {
    struct Case {
        const char* name;
        size_t offset;
        int32_t original; // what the good bytes hold there
        int32_t value;
    };
    // Vertex numbers run from 0 to 7, so 8 is the first bad one. 0x40000000 triangles would need 3
    // * 2^30 indices, more than an int32_t can hold.
    const Case cases[] = {
        {"edge boxes fewer than edges", kEdgeBoxCount, 18, 17},
        {"edge boxes more than edges", kEdgeBoxCount, 18, 19},
        {"negative vertex count", kVertexCount, 8, -1},
        {"negative triangle count", kTriCount, 12, -3},
        {"huge edge count", kEdgeCount, 18, 0x7fffffff},
        {"huge triangle count", kTriCount, 12, 0x40000000},
        {"edge past the vertices", kEdges, 0, 8},
        {"negative edge vertex", kEdges + 4, 1, -1},
        {"index past the vertices", kIndices + 8, 0, 8},
        {"huge dynamic tree count", kDynCount, 2, -1},
    };
    const std::string good = StoredMesh();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = good;
        int32_t original;
        std::memcpy(&original, bytes.data() + c.offset, 4);
        // Proves that the offset still names the intended field; after a layout change the case
        // could otherwise damage another field and pass for the wrong reason.
        ASSERT_EQ(original, c.original);
        std::memcpy(bytes.data() + c.offset, &c.value, 4);
        Serializer::Reader r(bytes);
        CollMesh m;
        EXPECT_THROW(m.Load(r), SceneGraph::LoadingError);
    }
}

} // namespace
