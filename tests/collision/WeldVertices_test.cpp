#include "collision/WeldVertices.h"

#include <gtest/gtest.h>

namespace {

// From weld_hash.py beside this file: vertex, hash, bucket of 2 and of 4.
struct HashCase {
    vector3f v;
    uint32_t hash;
    uint32_t bucket2, bucket4;
};
const HashCase kHashes[] = {
    {{0.0f, 0.0f, 0.0f}, 688498181u, 1, 1},  {{-0.0f, 0.0f, 0.0f}, 3051923077u, 1, 1},
    {{1.0f, 2.0f, 3.0f}, 3273152516u, 0, 0}, {{-1.5f, 0.25f, 0.001f}, 1771336732u, 0, 0},
    {{0.1f, 0.2f, 0.3f}, 2566799050u, 0, 2}, {{3e+38f, -7.0f, 65599.0f}, 1986209780u, 0, 0},
};

TEST(WeldVertices, HashMatchesTheIndependentModel) {
    for (const HashCase& c : kHashes) {
        SCOPED_TRACE(c.hash);
        EXPECT_EQ(WeldHash(c.v), c.hash);
        EXPECT_EQ(WeldHash(c.v) & 1, c.bucket2);
        EXPECT_EQ(WeldHash(c.v) & 3, c.bucket4);
    }
}

TEST(WeldVertices, EqualVerticesMergeInFirstOccurrenceOrder) {
    std::vector<vector3f> v = {{1, 2, 3}, {4, 5, 6}, {1, 2, 3}, {7, 8, 9}, {4, 5, 6}};
    std::vector<uint32_t> remap;
    EXPECT_EQ(WeldVertices(v, remap), 3u);
    EXPECT_EQ(v, (std::vector<vector3f>{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}));
    EXPECT_EQ(remap, (std::vector<uint32_t>{0, 1, 0, 2, 1}));
}

// +0 and -0 compare equal but hash apart: the script finds that they first
// fall into different buckets in a table of 256, that is from 129 vertices.
TEST(WeldVertices, SignedZerosMergeOnlyWhileTheyShareABucket) {
    for (uint32_t n : {2u, 128u, 129u}) {
        SCOPED_TRACE(n);
        std::vector<vector3f> v = {{0.0f, 0, 0}, {-0.0f, 0, 0}};
        for (uint32_t i = 2; i < n; i++)
            v.push_back({float(i), 1, 1});
        std::vector<uint32_t> remap;
        const uint32_t kept = WeldVertices(v, remap);
        EXPECT_EQ(kept, n <= 128 ? n - 1 : n);
        EXPECT_EQ(remap[1], n <= 128 ? 0u : 1u);
    }
}

TEST(WeldVertices, NothingToWeld) {
    std::vector<vector3f> v;
    std::vector<uint32_t> remap;
    EXPECT_EQ(WeldVertices(v, remap), 0u);
    EXPECT_TRUE(remap.empty());
}

} // namespace
