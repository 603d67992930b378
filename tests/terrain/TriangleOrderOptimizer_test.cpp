#include "GridIndices.h"

#include "terrain/TriangleOrderOptimizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace {

using Tri = std::array<uint32_t, 3>;

std::vector<Tri> OptimizedTriangles(const std::vector<uint32_t>& idx) {
    std::vector<Tri> out;
    for (size_t i = 0; i + 2 < idx.size(); i += 3)
        out.push_back({idx[i], idx[i + 1], idx[i + 2]});
    return out;
}

TEST(TriangleOrderOptimizer, SmallCasesAndRefusals) {
    TriangleOrderOptimizer opt;
    std::vector<uint32_t> one = {0, 1, 2};
    EXPECT_EQ(opt.Optimize(one.data(), 1), 0);
    EXPECT_EQ(one, (std::vector<uint32_t>{0, 1, 2}));

    EXPECT_EQ(opt.Optimize(one.data(), 0), 2);
    EXPECT_EQ(opt.Optimize(nullptr, 0), 2);

    // Two equal, unconnected triangles: the first in input order wins.
    std::vector<uint32_t> two = {0, 1, 2, 3, 4, 5};
    EXPECT_EQ(opt.Optimize(two.data(), 2), 0);
    EXPECT_EQ(two, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));

    // The empty-cache marker (and anything above it) is refused before a
    // vertex table of 2^31 entries is made; the list is left alone.
    for (uint32_t bad : {0x7fffffffu, 0xffffffffu}) {
        std::vector<uint32_t> idx = {0, 1, 2, 2, 1, bad};
        EXPECT_EQ(opt.Optimize(idx.data(), 2), 1);
        EXPECT_EQ(idx[5], bad);
    }
}

TEST(TriangleOrderOptimizer, GridComesOutAsAPermutationThatKeepsWindingAndSavesTransforms) {
    const std::vector<uint32_t> input = GridIndices(127);
    std::vector<uint32_t> out = input;
    TriangleOrderOptimizer opt;
    ASSERT_EQ(opt.Optimize(out.data(), int(out.size() / 3)), 0);

    std::vector<Tri> a = OptimizedTriangles(input), b = OptimizedTriangles(out);
    EXPECT_NE(a, b);
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b); // same triangles, each with its own vertex order

    const double before = double(FifoMisses(input, 32)) / a.size();
    const double after = double(FifoMisses(out, 32)) / a.size();
    EXPECT_LE(after, 0.75 * before) << before << " -> " << after;
}

} // namespace
