#include "Meshes.h"
#include "collision/Geom.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const double kRoot2 = std::sqrt(2.0);

// Half turn about x: (x, y, z) -> (x, -y, -z).
matrix4x4d HalfTurnX() {
    matrix4x4d m = matrix4x4d::Identity;
    m[5] = -1;
    m[10] = -1;
    return m;
}

// A cube of half size 0.5 turned half about x and centred at (2.25, 0.1,
// 0.2) reaches 0.25 into the +x face (x = 2) of a cube of half size 2 at the
// origin. Worked by hand: eight of its edges cross x = 2 from their outer
// (+x) end, four along x (length 1) and four face diagonals (length sqrt 2),
// each going in at 3/4 of its length; of the big cube's edges only the
// diagonal of its +x face, from (2, 2, 2) down to (2, -2, -2), enters the
// small cube, through its face y = 0.6 at (2, 0.6, 0.6).
struct Overlap : testing::Test {
    std::unique_ptr<GeomTree> bigTree = test::Box({0, 0, 0}, {2, 2, 2}).Tree();
    std::unique_ptr<GeomTree> smallTree = test::Box({0, 0, 0}, {0.5f, 0.5f, 0.5f}).Tree();
    int bigBody = 0, smallBody = 0;
    Geom big{bigTree.get(), matrix4x4d::Identity, {0, 0, 0}, &bigBody};
    Geom small{smallTree.get(), HalfTurnX(), {2.25, 0.1, 0.2}, &smallBody};

    void ExpectSmallEdgeContact(const CollisionContact& c) {
        const double len = c.depth + c.dist;
        EXPECT_TRUE(std::abs(len - 1) < 1e-6 || std::abs(len - kRoot2) < 1e-6) << len;
        EXPECT_NEAR(c.depth, len / 4, 1e-6);
        EXPECT_NEAR(c.pos.x, 2, 1e-6);
        EXPECT_NEAR(c.normal.x, 1, 1e-12);
        EXPECT_LT(c.triIdx, 2); // the big cube's +x face
        EXPECT_EQ(c.geomFlag & 1, 1u);
        EXPECT_EQ(c.userData1, &smallBody);
        EXPECT_EQ(c.userData2, &bigBody);
        EXPECT_EQ(c.timestep, 0);
    }
};

TEST_F(Overlap, SmallCubesEdgesFillTheContactCap) {
    const std::vector<CollisionContact> contacts = small.Collide(big);
    ASSERT_EQ(contacts.size(), 8u);
    int along = 0;
    for (const CollisionContact& c : contacts) {
        ExpectSmallEdgeContact(c);
        along += std::abs(c.depth + c.dist - 1) < 1e-6;
    }
    EXPECT_EQ(along, 4);
}

TEST_F(Overlap, BigCubesDiagonalComesFirstAndTheCapCutsTheRest) {
    const std::vector<CollisionContact> contacts = big.Collide(small);
    ASSERT_EQ(contacts.size(), 8u);
    const CollisionContact& c = contacts[0];
    EXPECT_EQ(c.userData1, &bigBody);
    EXPECT_EQ(c.userData2, &smallBody);
    EXPECT_NEAR(c.pos.x, 2, 1e-6);
    EXPECT_NEAR(c.pos.y, 0.6, 1e-6);
    EXPECT_NEAR(c.pos.z, 0.6, 1e-6);
    EXPECT_NEAR(c.dist, 1.4 * kRoot2, 1e-5);
    EXPECT_NEAR(c.depth, 2.6 * kRoot2, 1e-5);
    // The small cube's local face y = -0.5, turned to face +y.
    EXPECT_NEAR(c.normal.y, 1, 1e-12);
    EXPECT_EQ(c.geomFlag, 4u | 1u); // struck face -y (flag 4), edge of face +x (flag 1)
    for (size_t i = 1; i < contacts.size(); i++)
        ExpectSmallEdgeContact(contacts[i]);
}

TEST_F(Overlap, ApartTheyDontTouch) {
    small.MoveTo(HalfTurnX(), {2.6, 0.1, 0.2});
    EXPECT_TRUE(small.Collide(big).empty());
    EXPECT_TRUE(big.Collide(small).empty());
}

TEST_F(Overlap, MovedWithoutATurnItKeepsItsTurn) {
    const std::vector<CollisionContact> placed = big.Collide(small);
    small.MoveTo(vector3d(2.6, 0.1, 0.2));
    EXPECT_TRUE(big.Collide(small).empty());
    small.MoveTo(vector3d(2.25, 0.1, 0.2));
    const std::vector<CollisionContact> moved = big.Collide(small);
    ASSERT_EQ(moved.size(), placed.size());
    for (size_t i = 0; i < moved.size(); i++) {
        EXPECT_EQ(moved[i].pos, placed[i].pos);
        EXPECT_EQ(moved[i].normal, placed[i].normal);
        EXPECT_EQ(moved[i].geomFlag, placed[i].geomFlag);
        EXPECT_EQ(moved[i].triIdx, placed[i].triIdx);
    }
}

TEST(Geom, PlacementKeepsPositionTransformAndInverse) {
    GeomTree* tree = nullptr;
    Geom g(tree, HalfTurnX(), {1, 2, 3}, nullptr);
    EXPECT_EQ(g.GetPosition(), vector3d(1, 2, 3));
    EXPECT_EQ(g.GetTransform().GetTranslate(), vector3d(1, 2, 3));
    EXPECT_EQ(g.GetInvTransform() * vector3d(1, 2, 3), vector3d(0, 0, 0));
    EXPECT_EQ(g.GetGroup(), 0);
    EXPECT_TRUE(g.IsEnabled());
    matrix4x4d m = matrix4x4d::Identity;
    m.SetTranslate({-4, 5, 6});
    g.MoveTo(m);
    EXPECT_EQ(g.GetPosition(), vector3d(-4, 5, 6));
    EXPECT_EQ(g.GetInvTransform().GetTranslate(), vector3d(4, -5, -6));
    // A move alone keeps the turn and carries the translation along.
    g.MoveTo(HalfTurnX(), {1, 2, 3});
    g.MoveTo(vector3d(7, 8, 9));
    matrix4x4d expected = HalfTurnX();
    expected.SetTranslate({7, 8, 9});
    EXPECT_EQ(g.GetTransform(), expected);
    EXPECT_EQ(g.GetInvTransform() * vector3d(7, 8, 9), vector3d(0, 0, 0));
}

} // namespace
