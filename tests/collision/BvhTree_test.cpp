#include "collision/BinnedAreaBVHTree.h"
#include "collision/BvhTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <random>
#include <set>

namespace {

BvhBox Box(vector3d min, vector3d max) {
    return {min, max};
}

BvhBox Union(const std::vector<BvhBox>& boxes) {
    BvhBox u;
    for (const BvhBox& b : boxes)
        u.Grow(b);
    return u;
}

std::vector<BvhBox> RandomBoxes(std::mt19937& rng, int n) {
    std::uniform_real_distribution<double> pos(-100, 100), size(0, 8);
    std::vector<BvhBox> boxes;
    for (int i = 0; i < n; i++) {
        const vector3d p(pos(rng), pos(rng), pos(rng));
        boxes.push_back({p, p + vector3d(size(rng), size(rng), size(rng))});
    }
    return boxes;
}

// Slab test of one box, as a reference for the tree walk.
bool SegmentCrosses(const BvhBox& b, const vector3d& s, const vector3d& inv, double len) {
    double tnear = -1e300, tfar = 1e300;
    for (int a = 0; a < 3; a++) {
        const double t1 = (b.min[a] - s[a]) * inv[a], t2 = (b.max[a] - s[a]) * inv[a];
        tnear = std::max(tnear, std::min(t1, t2));
        tfar = std::min(tfar, std::max(t1, t2));
    }
    return tfar >= 0 && len > tnear && tfar >= tnear;
}

// Fingerprint of a tree's shape and of its self-overlap pairs, in order.
inline uint64_t TreeFingerprint(const SingleBVHTreeBase& tree, size_t* pairCount) {
    uint64_t h = 14695981039346656037ull;
    auto mix = [&h](uint32_t v) {
        for (int i = 0; i < 4; i++) {
            h ^= (v >> (8 * i)) & 0xff;
            h *= 1099511628211ull;
        }
    };
    for (const BvhNode& node : tree.GetNodes()) {
        mix(node.first);
        mix(node.second);
        mix(uint32_t(node.object));
    }
    std::vector<BvhPair> pairs;
    tree.FindSelfOverlaps(pairs);
    for (const BvhPair& p : pairs) {
        mix(p.query);
        mix(p.object);
    }
    *pairCount = pairs.size();
    return h;
}

// Geoms as a step sees them: 3 000 spheres of 10 to 400 m in a 20 km cube,
// many of them overlapping.
inline std::vector<BvhBox> ShipLikeBoxes() {
    std::mt19937 rng(44);
    std::uniform_real_distribution<double> pos(-1e4, 1e4), radius(10, 400);
    std::vector<BvhBox> boxes;
    for (int i = 0; i < 3000; i++) {
        const vector3d p(pos(rng), pos(rng), pos(rng));
        const double r = radius(rng);
        boxes.push_back({p - vector3d(r), p + vector3d(r)});
    }
    return boxes;
}

std::unique_ptr<SingleBVHTreeBase> MakeTree(bool binned) {
    if (binned)
        return std::make_unique<BinnedAreaBVHTree>();
    return std::make_unique<SingleBVHTree>();
}

// Both kinds of tree over random boxes: the shape the queries rely on, and
// queries equal to testing every box.
TEST(BvhTree, InvariantsAndQueriesOnRandomBoxes) {
    std::mt19937 rng(7);
    for (bool binned : {false, true})
        for (int n : {1, 2, 3, 17, 500}) {
            SCOPED_TRACE(testing::Message() << (binned ? "binned " : "midpoint ") << n);
            const std::vector<BvhBox> boxes = RandomBoxes(rng, n);
            auto tree = MakeTree(binned);
            tree->Build(Union(boxes), boxes.data(), uint32_t(n));
            const std::vector<BvhNode>& nodes = tree->GetNodes();
            ASSERT_EQ(nodes.size(), size_t(2 * n - 1));

            // Walk down from the root: children after parents, one object per
            // leaf, each object once, node boxes the union of their leaves.
            std::vector<BvhBox> below(nodes.size());
            std::multiset<int> objects;
            for (size_t i = nodes.size(); i-- > 0;) {
                const BvhNode& node = nodes[i];
                if (node.IsLeaf()) {
                    objects.insert(node.object);
                    below[i] = boxes[node.object];
                } else {
                    ASSERT_GT(node.first, i);
                    ASSERT_GT(node.second, i);
                    ASSERT_NE(node.first, node.second);
                    EXPECT_EQ(node.object, 0);
                    below[i] = below[node.first];
                    below[i].Grow(below[node.second]);
                }
                EXPECT_EQ(node.box.min, below[i].min);
                EXPECT_EQ(node.box.max, below[i].max);
            }
            EXPECT_EQ(objects.size(), size_t(n));
            EXPECT_EQ(std::set<int>(objects.begin(), objects.end()).size(), size_t(n));
            EXPECT_GE(tree->GetMaxDepth(), 1u);

            // Every overlapping pair once, in the order of one query per
            // object keeping the later objects.
            std::vector<BvhPair> perObject, self;
            for (int i = 0; i < n; i++) {
                std::vector<BvhPair> found;
                tree->FindOverlaps(uint32_t(i), boxes[i], found);
                for (const BvhPair& p : found)
                    if (p.query < p.object)
                        perObject.push_back(p);
            }
            tree->FindSelfOverlaps(self);
            ASSERT_EQ(self.size(), perObject.size());
            for (size_t i = 0; i < self.size(); i++) {
                EXPECT_EQ(self[i].query, perObject[i].query) << i;
                EXPECT_EQ(self[i].object, perObject[i].object) << i;
            }
            size_t bruteForce = 0;
            for (int i = 0; i < n; i++)
                for (int j = i + 1; j < n; j++)
                    bruteForce += boxes[i].Overlaps(boxes[j]);
            EXPECT_EQ(self.size(), bruteForce);

            for (int q = 0; q < 20; q++) {
                const BvhBox query = RandomBoxes(rng, 1)[0];
                std::vector<BvhPair> pairs;
                tree->FindOverlaps(9, query, pairs);
                std::set<uint32_t> found, expected;
                for (const BvhPair& p : pairs) {
                    EXPECT_EQ(p.query, 9u);
                    found.insert(p.object);
                }
                for (int i = 0; i < n; i++)
                    if (boxes[i].Overlaps(query))
                        expected.insert(i);
                EXPECT_EQ(found, expected);

                const vector3d s = RandomBoxes(rng, 1)[0].min;
                const vector3d d = (RandomBoxes(rng, 1)[0].min - s).Normalized();
                const vector3d inv(1 / d.x, 1 / d.y, 1 / d.z);
                std::vector<uint32_t> hits;
                tree->TraceRay(s, inv, 150, hits);
                std::set<uint32_t> crossed;
                for (int i = 0; i < n; i++)
                    if (SegmentCrosses(boxes[i], s, inv, 150))
                        crossed.insert(i);
                EXPECT_EQ(std::set<uint32_t>(hits.begin(), hits.end()), crossed);
                EXPECT_EQ(hits.size(), crossed.size());
            }
        }
}

// The shape of both kinds of tree and the order of the pairs they find, over
// many overlapping geoms, pinned from a build of this code: the pair order is
// the order of the collision responses, so a faster build must keep it.
TEST(BvhTree, BuildsTheSameTreesAsBefore) {
    const std::vector<BvhBox> boxes = ShipLikeBoxes();
    const struct {
        bool binned;
        uint64_t fingerprint;
        uint32_t depth;
    } cases[] = {{false, 0x9d672baa78d243a7ull, 15}, {true, 0x82edfb5eb34f13ffull, 15}};
    for (const auto& c : cases) {
        auto tree = MakeTree(c.binned);
        tree->Build(Union(boxes), boxes.data(), uint32_t(boxes.size()));
        size_t pairs = 0;
        EXPECT_EQ(TreeFingerprint(*tree, &pairs), c.fingerprint) << c.binned;
        EXPECT_EQ(pairs, 429u);
        EXPECT_EQ(tree->GetMaxDepth(), c.depth);
    }
}

// One tree rebuilt as a step rebuilds it, over 300 moving boxes: some builds
// with four equal boxes (a count split), some with boxes apart from the rest
// whose low x corners are -0 and +0, the count dropping and coming back.
// Every build's nodes, box bits included, and pairs are pinned from a build
// of this code, as a build that starts from the previous one's order must
// keep them.
TEST(BvhTree, RebuildsOfMovingBoxesBuildTheSameTreesAsBefore) {
    std::mt19937 rng(56);
    std::uniform_real_distribution<double> pos(-600, 600), speed(-10, 10), radius(5, 60);
    std::vector<vector3d> centre(300), velocity(300);
    std::vector<double> r(300);
    for (size_t i = 0; i < centre.size(); i++) {
        centre[i] = {pos(rng), pos(rng), pos(rng)};
        velocity[i] = {speed(rng), speed(rng), speed(rng)};
        r[i] = radius(rng);
    }
    const struct {
        uint32_t n;
        bool equal, zeros;
    } builds[] = {{300, true, true},   {300, false, false}, {300, true, false},  {300, false, true},
                  {300, false, false}, {280, false, false}, {280, false, false}, {300, true, true}};
    const struct {
        bool binned;
        uint64_t fingerprint;
    } cases[] = {{false, 0x77360601dcb1f1a0ull}, {true, 0xed467544f2a1d17bull}};
    for (const auto& c : cases) {
        auto tree = MakeTree(c.binned);
        uint64_t h = 0;
        for (const auto& build : builds) {
            std::vector<BvhBox> boxes;
            for (uint32_t i = 0; i < build.n; i++) {
                centre[i] += velocity[i];
                boxes.push_back({centre[i] - vector3d(r[i]), centre[i] + vector3d(r[i])});
            }
            for (uint32_t i = 282; i < 286 && build.equal; i++)
                boxes[i] = boxes[281];
            for (uint32_t i = 286; i < 290 && build.zeros; i++) {
                const bool point = i % 2 == 1;
                const vector3d p(point ? -0.0 : 3.0, 2000.0 - 3.0 * double(i), 1000.0);
                boxes[i] = {p - vector3d(point ? 0.0 : 3.0), p + vector3d(point ? 0.0 : 3.0)};
            }
            tree->Build(Union(boxes), boxes.data(), build.n);
            size_t pairs = 0;
            h = h * 31 + TreeFingerprint(*tree, &pairs) + pairs + tree->GetMaxDepth();
            for (const BvhNode& node : tree->GetNodes())
                for (int a = 0; a < 3; a++) {
                    h = (h ^ std::bit_cast<uint64_t>(node.box.min[a])) * 1099511628211ull;
                    h = (h ^ std::bit_cast<uint64_t>(node.box.max[a])) * 1099511628211ull;
                }
        }
        EXPECT_EQ(h, c.fingerprint) << c.binned;
    }
}

// Of equal corners, a box keeps the first one grown: -0 and +0 differ in
// their bits. Worked by hand: the first build puts object 1 (low y) in the
// first leaf; the second build's root is still grown in object order, so its
// low x is object 0's +0, while the first leaf keeps object 1's -0.
TEST(BvhTree, RebuildGrowsZeroCornersInObjectOrder) {
    SingleBVHTree tree;
    const BvhBox first[2] = {Box({10, 5, 0}, {11, 6, 1}), Box({10, 1, 0}, {11, 2, 1})};
    tree.Build(Union({first[0], first[1]}), first, 2);
    const BvhBox second[2] = {Box({0.0, 5, 0}, {2, 6, 1}), Box({-0.0, 1, 0}, {-0.0, 1, 0})};
    tree.Build(Union({second[0], second[1]}), second, 2);
    const auto& n = tree.GetNodes();
    ASSERT_EQ(n.size(), 3u);
    EXPECT_FALSE(std::signbit(n[0].box.min.x));
    EXPECT_EQ(n[1].object, 1);
    EXPECT_TRUE(std::signbit(n[1].box.min.x));
}

TEST(BvhTree, OneObjectIsARootLeaf) {
    for (bool binned : {false, true}) {
        auto tree = MakeTree(binned);
        const BvhBox b = Box({1, 2, 3}, {4, 5, 6});
        tree->Build(b, &b, 1);
        ASSERT_EQ(tree->GetNodes().size(), 1u);
        EXPECT_TRUE(tree->GetNodes()[0].IsLeaf());
        EXPECT_EQ(tree->GetNodes()[0].object, 0);
        EXPECT_EQ(tree->GetNodes()[0].box.max, vector3d(4, 5, 6));
    }
}

// Equal centroids all fall on one side of any plane; the count split still
// parts them. Worked by hand: the partition swaps entries 0 and 1, so the
// first child holds object 1.
TEST(BvhTree, EqualCentroidsAreSplitByCount) {
    for (bool binned : {false, true}) {
        auto tree = MakeTree(binned);
        const BvhBox boxes[2] = {Box({0, 0, 0}, {2, 2, 2}), Box({0.5, 0.5, 0.5}, {1.5, 1.5, 1.5})};
        tree->Build(boxes[0], boxes, 2);
        ASSERT_EQ(tree->GetNodes().size(), 3u);
        EXPECT_EQ(tree->GetNodes()[1].object, 1) << binned;
        EXPECT_EQ(tree->GetNodes()[2].object, 0) << binned;
    }
}

// Four boxes in a row along x: the midpoint split cuts x at every level,
// numbering depth first: root 0, children 1 and 2, then 1's children 3 and 4.
TEST(BvhTree, MidpointSplitNumbersDepthFirst) {
    std::vector<BvhBox> boxes;
    for (int i : {3, 0, 2, 1})
        boxes.push_back(Box({i * 10.0, 0, 0}, {i * 10.0 + 1, 1, 1}));
    SingleBVHTree tree;
    tree.Build(Union(boxes), boxes.data(), 4);
    const auto& n = tree.GetNodes();
    ASSERT_EQ(n.size(), 7u);
    EXPECT_EQ(n[0].first, 1u);
    EXPECT_EQ(n[0].second, 2u);
    EXPECT_EQ(n[1].first, 3u);
    EXPECT_EQ(n[1].second, 4u);
    EXPECT_EQ(n[2].first, 5u);
    EXPECT_EQ(n[2].second, 6u);
    // Leaves left to right along x: objects at x = 0, 10, 20, 30.
    EXPECT_EQ(n[3].object, 1);
    EXPECT_EQ(n[4].object, 3);
    EXPECT_EQ(n[5].object, 2);
    EXPECT_EQ(n[6].object, 0);
    EXPECT_EQ(tree.GetMaxDepth(), 3u);
}

TEST(BvhTree, QueryEdges) {
    const BvhBox b = Box({0, 0, 0}, {1, 1, 1});
    SingleBVHTree tree;
    tree.Build(b, &b, 1);
    struct Case {
        const char* name;
        BvhBox query;
        bool found;
    };
    const Case boxes[] = {
        {"touching a face", Box({1, 0, 0}, {2, 1, 1}), false},
        {"overlapping a sliver", Box({0.999, 0, 0}, {2, 1, 1}), true},
        {"inside", Box({0.2, 0.2, 0.2}, {0.3, 0.3, 0.3}), true},
    };
    for (const Case& c : boxes) {
        std::vector<BvhPair> pairs;
        tree.FindOverlaps(0, c.query, pairs);
        EXPECT_EQ(pairs.size(), c.found ? 1u : 0u) << c.name;
    }
    struct Ray {
        const char* name;
        vector3d start;
        double length;
        bool found;
    };
    const Ray rays[] = {
        {"ends at the box", {-2, 0.5, 0.5}, 2, false},
        {"ends just inside", {-2, 0.5, 0.5}, 2.001, true},
        {"starts inside", {0.5, 0.5, 0.5}, 0.1, true},
        {"box behind", {3, 0.5, 0.5}, 100, false},
    };
    const vector3d inv(1, 1 / 0.0, 1 / 0.0);
    for (const Ray& r : rays) {
        std::vector<uint32_t> hits;
        tree.TraceRay(r.start, inv, r.length, hits);
        EXPECT_EQ(hits.size(), r.found ? 1u : 0u) << r.name;
    }
}

TEST(BvhTree, ResetAndEmptyBuildsFindNothing) {
    for (bool binned : {false, true}) {
        auto tree = MakeTree(binned);
        const BvhBox b = Box({0, 0, 0}, {1, 1, 1});
        tree->Build(b, &b, 1);
        tree->Build(b, nullptr, 0);
        EXPECT_TRUE(tree->IsEmpty());
        EXPECT_EQ(tree->GetNodes().size(), 1u);
        EXPECT_EQ(tree->GetNodes()[0].object, -1);
        std::vector<BvhPair> pairs;
        tree->FindOverlaps(0, Box({-1e9, -1e9, -1e9}, {1e9, 1e9, 1e9}), pairs);
        std::vector<uint32_t> hits;
        tree->TraceRay({0, 0, 0}, {1, 1, 1}, 1e9, hits);
        EXPECT_TRUE(pairs.empty());
        EXPECT_TRUE(hits.empty());
    }
}

// Point boxes at 1, 1/2, 1/4, ... with the overall centre at 0: midpoint
// splits peel off one box per level until single precision runs out, deeper
// than the walks' inline stacks (64) hold.
TEST(BvhTree, VeryDeepTreesBuildAndQuery) {
    const int n = 2000;
    std::vector<BvhBox> boxes = {Box({-1, -0.5, -0.5}, {-1, 0.5, 0.5})};
    for (int i = 0; i < n - 1; i++)
        boxes.push_back(Box({std::ldexp(1.0, -i), 0, 0}, {std::ldexp(1.0, -i), 0, 0}));
    SingleBVHTree tree;
    tree.Build(Union(boxes), boxes.data(), n);
    EXPECT_GT(tree.GetMaxDepth(), 80u);
    std::vector<BvhPair> pairs;
    tree.FindOverlaps(0, Box({-2, -1, -1}, {2, 1, 1}), pairs);
    EXPECT_EQ(pairs.size(), size_t(n));
    std::vector<uint32_t> hits;
    tree.TraceRay({-2, 0, 0}, {1, 1 / 0.0, 1 / 0.0}, 10, hits);
    EXPECT_EQ(hits.size(), size_t(n));
}

// Equal boxes put every centroid in one bin on every axis: no plane has
// objects on both sides, so the split is x at the overall box's centre (0),
// which has them all on one side, and then by count. Worked by hand: the
// partition turns [0 1 2 3] into [1 2 3 0], halves are [1 2] and [3 0], and
// each of those is swapped again.
TEST(BvhTree, BinnedSplitFallsBackToTheCentreAndThenTheCount) {
    const std::vector<BvhBox> boxes(4, Box({10, 0, 0}, {11, 1, 1}));
    BvhBox overall = Union(boxes);
    overall.Grow(Box({-11, -1, -1}, {-10, 0, 0}));
    BinnedAreaBVHTree tree;
    tree.Build(overall, boxes.data(), 4);
    const auto& n = tree.GetNodes();
    ASSERT_EQ(n.size(), 7u);
    EXPECT_EQ(n[3].object, 2);
    EXPECT_EQ(n[4].object, 1);
    EXPECT_EQ(n[5].object, 0);
    EXPECT_EQ(n[6].object, 3);

    float cost = 0;
    const BvhEntry one[1] = {{{0.9f, 0, 0}, 0}};
    EXPECT_EQ(tree.FindSplit(one, 1, boxes[0], boxes.data(), 0, &cost), 0.0f);
    EXPECT_FALSE(cost < FLT_MAX);
}

} // namespace
