#include "Meshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace {

const float kRoot3 = std::sqrt(3.0f);

TEST(GeomTree, BoxWeldsItsCornersAndStoresEachEdgeOnce) {
    // One corner copy per index, 36 in all, weld back to 8.
    test::Mesh m = test::Box({0, 0, 0}, {1, 2, 3});
    test::Mesh copies;
    for (uint32_t i : m.indices) {
        copies.indices.push_back(uint32_t(copies.vertices.size()));
        copies.vertices.push_back(m.vertices[i]);
    }
    copies.flags = m.flags;
    const auto t = copies.Tree();
    EXPECT_EQ(t->GetNumVertices(), 8);
    EXPECT_EQ(t->GetNumTris(), 12);
    EXPECT_EQ(t->GetNumEdges(), 18); // 12 sides and 6 face diagonals
    EXPECT_DOUBLE_EQ(t->GetRadius(), std::sqrt(14.0));
    EXPECT_EQ(t->GetAabb().min, vector3d(-1, -2, -3));
    EXPECT_EQ(t->GetAabb().max, vector3d(1, 2, 3));
    for (size_t i = 1; i < t->GetEdges().size(); i++) {
        const auto &a = t->GetEdges()[i - 1], &b = t->GetEdges()[i];
        EXPECT_TRUE(a.v1 < b.v1 || (a.v1 == b.v1 && a.v2 < b.v2));
    }
    EXPECT_EQ(t->GetTriTree().GetNodes().size(), 23u);
    EXPECT_EQ(t->GetEdgeTree().GetNodes().size(), 35u);
}

TEST(GeomTree, SharedEdgeTakesTheLaterTrianglesFlag) {
    // Corners 0 (+,+,+) and 2 (+,-,+) bound the +x face (flag 1) and then the
    // +z face (flag 5), whose triangle comes later.
    const auto t = test::Box({0, 0, 0}, {1, 1, 1}).Tree();
    int found = 0;
    for (const GeomTree::Edge& e : t->GetEdges())
        if (e.v1 == 0 && e.v2 == 2) {
            found++;
            EXPECT_EQ(e.triFlag, 5u);
            EXPECT_FLOAT_EQ(e.len, 2);
            EXPECT_EQ(e.dir, vector3f(0, -1, 0));
        }
    EXPECT_EQ(found, 1);
}

TEST(GeomTree, DegenerateTrianglesGiveOnlyTheirDistinctEdges) {
    const std::vector<vector3f> v = {{1, 0, 0}, {0, 2, 0}, {0, 0, -3}, {9, 9, 9}};
    // (0, 0, 1) has one edge; (2, 2, 2) none, yet counts for the box and
    // radius; vertex 3 is in no triangle and counts for nothing.
    const GeomTree t(4, 2, v, {0, 0, 1, 2, 2, 2}, {7, 8});
    ASSERT_EQ(t.GetNumEdges(), 1);
    EXPECT_EQ(t.GetEdges()[0].v1, 0);
    EXPECT_EQ(t.GetEdges()[0].v2, 1);
    EXPECT_EQ(t.GetEdges()[0].triFlag, 7u);
    EXPECT_DOUBLE_EQ(t.GetRadius(), 3.0);
    EXPECT_EQ(t.GetAabb().min, vector3d(0, 0, -3));
    EXPECT_EQ(t.GetAabb().max, vector3d(1, 2, 0));
    EXPECT_EQ(t.GetNumVertices(), 4);
}

TEST(GeomTree, MeshWithoutEdgesHasEmptyTreesOverNothing) {
    const GeomTree t(1, 1, {{1, 1, 1}}, {0, 0, 0}, {0});
    EXPECT_EQ(t.GetNumEdges(), 0);
    EXPECT_TRUE(t.GetEdgeTree().IsEmpty());
    GeomTree::Hit hit{-1, 100};
    t.TraceRay({0, 0, 0}, {1, 0, 0}, hit);
    EXPECT_EQ(hit.triIdx, -1);
}

TEST(GeomTree, SmallMeshKeepsTheMinimumBoxRadius) {
    const GeomTree t(3, 1, {{0.01f, 0, 0}, {0, 0.02f, 0}, {0, 0, 0.03f}}, {0, 1, 2}, {0});
    EXPECT_DOUBLE_EQ(t.GetAabb().radius, 0.1);
    EXPECT_NEAR(t.GetRadius(), 0.03, 1e-9);
}

TEST(GeomTree, IndexPastTheVerticesIsOutOfRange) {
    EXPECT_THROW(GeomTree(3, 1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 3}, {0}), std::out_of_range);
    EXPECT_THROW(GeomTree(3, 2, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}, {0}), std::out_of_range);
}

TEST(GeomTree, BoxFaceNormalsPointOutwards) {
    const auto t = test::Box({0, 0, 0}, {1, 1, 1}).Tree();
    const vector3f normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int tri = 0; tri < 12; tri++)
        EXPECT_EQ(t->GetTriNormal(tri), normals[tri / 2]) << tri;
}

// Rays into the cube of half size 1. In face -x the point (y, z) = (0.3,
// 0.2) lies in triangle 3 (y >= z), in face +x in triangle 0.
TEST(GeomTree, RaysIntoABox) {
    struct Case {
        const char* name;
        vector3f start, dir;
        float limit;
        int tri;
        float dist;
    };
    const float d = 1 / kRoot3;
    const Case cases[] = {
        {"from outside", {-5, 0.3f, 0.2f}, {1, 0, 0}, 100, 3, 4},
        {"from inside, back face", {0, 0.3f, 0.2f}, {1, 0, 0}, 100, 0, 1},
        {"start on a face", {-1, 0.3f, 0.2f}, {1, 0, 0}, 100, 0, 2},
        {"beyond the limit", {-5, 0.3f, 0.2f}, {1, 0, 0}, 3.5f, -1, 3.5f},
        {"behind the start", {5, 0.3f, 0.2f}, {1, 0, 0}, 100, -1, 100},
        {"through face diagonals", {-5, 0.5f, 0.5f}, {1, 0, 0}, 100, -1, 100},
        {"through two corners", {-2, -2, -2}, {d, d, d}, 100, -1, 100},
        {"in the plane of a face", {-5, 1, 0}, {1, 0, 0}, 100, -1, 100},
    };
    const auto t = test::Box({0, 0, 0}, {1, 1, 1}).Tree();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeomTree::Hit hit{-1, c.limit};
        t->TraceRay(c.start, c.dir, hit);
        EXPECT_EQ(hit.triIdx, c.tri);
        EXPECT_FLOAT_EQ(hit.dist, c.dist);
    }
}

// A ray through the centroid of a sphere triangle, along the line from the
// centre, meets that triangle at the centroid: from outside at 10 - |c|, from
// the centre at |c|.
TEST(GeomTree, RaysIntoASphereFromEitherSide) {
    const test::Mesh m = test::UvSphere(2, 8, 12);
    const auto t = m.Tree();
    for (int tri : {2 * (3 * 12 + 5), 2 * (1 * 12 + 0) + 1, 2 * (6 * 12 + 11)}) {
        SCOPED_TRACE(tri);
        vector3f c(0, 0, 0);
        for (int k = 0; k < 3; k++)
            c += m.vertices[m.indices[3 * tri + k]] / 3.0f;
        const vector3f dir = c / c.Length();
        GeomTree::Hit outside{-1, 100};
        t->TraceRay(dir * 10.0f, -dir, outside);
        EXPECT_EQ(outside.triIdx, tri);
        EXPECT_NEAR(outside.dist, 10 - c.Length(), 1e-5);
        GeomTree::Hit inside{-1, 100};
        t->TraceRay({0, 0, 0}, dir, inside);
        EXPECT_EQ(inside.triIdx, tri);
        EXPECT_NEAR(inside.dist, c.Length(), 1e-5);
    }
}

TEST(GeomTree, OfEqualHitsTheFirstTestedStays) {
    // Two copies of one triangle: whichever is tested first keeps the hit.
    const GeomTree t(3, 2, {{0, -1, -1}, {0, 1, -1}, {0, 0, 1}}, {0, 1, 2, 0, 1, 2}, {0, 0});
    const vector3f start(-1, 0, 0), dir(1, 0, 0);
    GeomTree::Hit hit{-1, 10};
    t.RayTriIntersect(1, start, &dir, 3, &hit);
    t.RayTriIntersect(1, start, &dir, 0, &hit);
    EXPECT_EQ(hit.triIdx, 1);
    EXPECT_FLOAT_EQ(hit.dist, 1);
}

} // namespace
