/*
 * Checks the two halves of a patch mesh without a renderer: the index list for a grid of e x e
 * vertices, and the vertices filled in from a patch's heights, normals and colours. The grid is
 * the n x n data with a skirt one vertex wide around it, so e = n + 2 and data cell (0, 0) lands
 * at vertex (1, 1). Index lists are compared as sorted sets of triangles, because their order may
 * change but their windings may not.
 */
#include "CubeFaceCorners.h"
#include "terrain/GeoPatch.h"
#include "terrain/GeoPatchContext.h"
#include "terrain/PatchGeometry.h"
#include "terrain/PatchMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

using Triangle = std::array<uint32_t, 3>;

// A triangle rotated to start at its smallest index: the same triangle with
// the same winding compares equal whatever vertex it starts at.
Triangle Canonical(const uint32_t* t) {
    // {7, 2, 5} has its smallest at m = 1 and becomes {2, 5, 7}. The flipped {7, 5, 2} becomes {2,
    // 7, 5}, so a reversed winding still shows.
    const int m = int(std::min_element(t, t + 3) - t);
    return {t[m], t[(m + 1) % 3], t[(m + 2) % 3]};
}

// Sorting removes the order of the triangles but keeps duplicates, so one listed twice fails the
// comparison. The list length must be a multiple of three.
std::vector<Triangle> Triangles(const std::vector<uint32_t>& list) {
    std::vector<Triangle> out;
    for (size_t i = 0; i < list.size(); i += 3)
        out.push_back(Canonical(&list[i]));
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// The reordered list holds the grid's two triangles per cell, windings kept.
TEST(PatchMesh, IndexListCoversTheGridOnce) {
    for (int e : {11, 19, 35}) {
        const std::vector<uint32_t> list = GeoPatchContext::BuildIndexList(e);
        ASSERT_EQ(list.size(), size_t(6 * (e - 1) * (e - 1))) << e;
        std::vector<uint32_t> plain;
        // Both triangles of a cell share the diagonal from (i + 1, j) to (i, j + 1). With e = 11
        // the first cell gives 0, 1, 11 and 1, 12, 11.
        for (int i = 0; i < e - 1; ++i)
            for (int j = 0; j < e - 1; ++j)
                for (int v : {i + e * j, i + 1 + e * j, i + e * (j + 1), i + 1 + e * j, i + 1 + e * (j + 1),
                              i + e * (j + 1)})
                    plain.push_back(uint32_t(v));
        EXPECT_EQ(Triangles(list), Triangles(plain)) << e;
        EXPECT_NE(list, plain) << "reordered for the vertex cache";
    }
}

// Interior vertices sit at their heights, the skirt a hair below the lowest
// one (here below radius 1), corners repeat their neighbours.
TEST(PatchMesh, VerticesSkirtAndCorners) {
    const int n = 9, e = n + 2;
    const double step = 1.0 / (n - 1);
    GeoPatchData data;
    data.n = n;
    data.heights.reset(new double[n * n]);
    data.normals.reset(new vector3f[n * n]);
    data.colours.reset(new Color3ub[n * n]);
    for (int i = 0; i < n * n; ++i) {
        // Heights run from -0.004 to 0.002. The pattern repeats every 7 while a row holds 9, so
        // neighbouring rows differ and a shifted row would show.
        data.heights[i] = 0.001 * (i % 7) - 0.004;
        // Length 2 on purpose: the vertices must come out with unit normals.
        data.normals[i] = vector3f(0, 0, 2);
        data.colours[i] = Color3ub(uint8_t(i), 2, 3);
    }
    const vector3d centre(0, 0, 1);
    std::vector<GeoPatchVertex> v(e * e);
    const double radius = FillPatchVertices(kFace, centre, data, step, 0.0, v.data());
    // Positions are stored relative to the centre, so it is added back before measuring from the
    // body's middle.
    auto world = [&](int r, int q) {
        const float* p = v[r * e + q].position;
        return vector3d(p[0], p[1], p[2]) + centre;
    };
    double furthest = 0.0;
    for (int r = 1; r <= n; ++r) {
        for (int q = 1; q <= n; ++q) {
            // Vertex (2, 3) reads data index 1 * 9 + 2 = 11 and lies at x = 0.25, y = 0.125 on the
            // face.
            const int k = (r - 1) * n + (q - 1);
            EXPECT_NEAR(world(r, q).Length(), 1.0 + data.heights[k], 1e-6);
            EXPECT_NEAR(
                (world(r, q).Normalized() - PatchDirection(kFace, (q - 1) * step, (r - 1) * step)).Length(),
                0.0, 1e-6);
            EXPECT_EQ(v[r * e + q].colour[0], uint8_t(k));
            EXPECT_EQ(v[r * e + q].normal[2], 1.0f);
            EXPECT_FLOAT_EQ(v[r * e + q].uv[0], float(1.0 - (q - 1) * step));
            furthest = std::max(furthest, (world(r, q) - centre).Length());
        }
    }
    EXPECT_NEAR(radius, furthest, 1e-6);
    const double skirt = (1.0 - 0.004) * 0.999995;
    for (int k = 1; k <= n; ++k) {
        // Each entry is a skirt vertex (r, q) and the inner neighbour (fr, fq) whose colour it
        // takes, one for each side; k leaves out the corners.
        for (auto [r, q, fr, fq] :
             {std::array<int, 4>{k, 0, k, 1}, {k, e - 1, k, e - 2}, {0, k, 1, k}, {e - 1, k, e - 2, k}}) {
            EXPECT_NEAR(world(r, q).Length(), skirt, 1e-6) << r << "," << q;
            EXPECT_EQ(v[r * e + q].colour[0], v[fr * e + fq].colour[0]);
        }
    }
    // Just outside the patch: the left skirt lies at x = -step.
    EXPECT_NEAR((world(1, 0).Normalized() - PatchDirection(kFace, -step, 0)).Length(), 0.0, 1e-6);
    // Corners in the first row copy the vertex beside them, those in the last row the vertex one
    // row up. Being copies, they must match exactly.
    EXPECT_EQ(world(0, 0), world(0, 1));
    EXPECT_EQ(world(0, e - 1), world(0, e - 2));
    EXPECT_EQ(world(e - 1, 0), world(e - 2, 0));
    EXPECT_EQ(world(e - 1, e - 1), world(e - 2, e - 1));
}
