#include "Meshes.h"
#include "collision/CollisionSpace.h"
#include "collision/Geom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>

namespace {

std::vector<CollisionContact> g_contacts;
void Record(CollisionContact* c) {
    g_contacts.push_back(*c);
}

// Cubes of half size 1 placed by centre; body i is &bodies[i]. The cube's
// radius is sqrt 3.
struct Space : testing::Test {
    std::unique_ptr<GeomTree> cube = test::Box({0, 0, 0}, {1, 1, 1}).Tree();
    int bodies[8] = {};
    std::deque<Geom> geoms;
    CollisionSpace space;

    Geom* Make(const vector3d& pos) {
        const int i = int(geoms.size());
        return &geoms.emplace_back(cube.get(), matrix4x4d::Identity, pos, &bodies[i]);
    }
    std::vector<CollisionContact> Collide() {
        g_contacts.clear();
        space.Collide(Record);
        return g_contacts;
    }
    CollisionContact Ray(const vector3d& start, const vector3d& dir, double length,
                         const Geom* ignore = nullptr) {
        CollisionContact c;
        c.triIdx = 77;
        space.TraceRay(start, dir, length, &c, ignore);
        return c;
    }
};

// Pair rules for two overlapping moving cubes.
TEST_F(Space, PairRules) {
    struct Case {
        const char* name;
        int groupA, groupB;
        bool disableB;
        vector3d posB;
        bool contacts;
    };
    const vector3d near(1.5, 0.1, 0.2);
    const Case cases[] = {
        {"both group 0", 0, 0, false, near, true},     {"same group", 3, 3, false, near, false},
        {"different groups", 3, 4, false, near, true}, {"one in group 0", 0, 3, false, near, true},
        {"one disabled", 0, 0, true, near, false},     {"apart", 0, 0, false, {2.5, 0.1, 0.2}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollisionSpace s;
        Geom a(cube.get(), matrix4x4d::Identity, {0, 0, 0}, &bodies[0]);
        Geom b(cube.get(), matrix4x4d::Identity, c.posB, &bodies[1]);
        a.SetGroup(c.groupA);
        b.SetGroup(c.groupB);
        if (c.disableB)
            b.Disable();
        s.AddGeom(&a);
        s.AddGeom(&b);
        g_contacts.clear();
        s.Collide(Record);
        EXPECT_EQ(!g_contacts.empty(), c.contacts);
        EXPECT_LE(g_contacts.size(), 8u);
        s.RemoveGeom(&a);
        s.RemoveGeom(&b);
    }
}

// Stored trees keep their stored radius, which can be smaller than the mesh:
// overlapping cubes whose radii sum exactly to their distance are tested,
// with one step less they are not.
TEST_F(Space, RadiusSumBoundsThePairTest) {
    const vector3d posB(1.5, 0.1, 0.2);
    const double d = posB.Length();
    for (const double r : {d / 2, std::nextafter(d / 2, 0.0)}) {
        SCOPED_TRACE(r);
        Serializer::Writer w;
        test::WriteGeomTree(w, *cube);
        std::string bytes = w.GetData();
        std::memcpy(bytes.data() + 12, &r, sizeof r); // after the three counts
        Serializer::Reader reader(bytes);
        GeomTree small(reader);
        ASSERT_EQ(small.GetRadius(), r);
        CollisionSpace s;
        Geom a(&small, matrix4x4d::Identity, {0, 0, 0}, &bodies[0]);
        Geom b(&small, matrix4x4d::Identity, posB, &bodies[1]);
        s.AddGeom(&a);
        s.AddGeom(&b);
        g_contacts.clear();
        s.Collide(Record);
        EXPECT_EQ(g_contacts.empty(), r < d / 2);
        s.RemoveGeom(&a);
        s.RemoveGeom(&b);
    }
}

// Each moving pair once, the lower list position's edges first, after the
// rebuild has moved the enabled geoms to the front: [a b c] with a disabled
// becomes [c b a], so c's edges go first.
TEST_F(Space, EachMovingPairOnceLowerPositionFirst) {
    Geom* a = Make({0, 0, 0});
    Geom* b = Make({0, 0, 0});
    Geom* c = Make({1.5, 0.1, 0.2});
    a->Disable();
    for (Geom* g : {a, b, c})
        space.AddGeom(g);
    const std::vector<CollisionContact> contacts = Collide();
    const std::vector<CollisionContact> once = c->Collide(*b);
    ASSERT_FALSE(once.empty());
    ASSERT_EQ(contacts.size(), once.size());
    EXPECT_EQ(contacts[0].userData1, c->GetUserData());
    for (size_t i = 0; i < contacts.size(); i++)
        EXPECT_EQ(contacts[i].pos, once[i].pos);
}

TEST_F(Space, NoGeomCollidesWithItselfAndStaticsOnlyWithMovers) {
    Geom* mover = Make({0, 0, 0});
    Geom* wall = Make({1.5, 0.1, 0.2});
    Geom* wall2 = Make({1.6, 0.1, 0.2});
    space.AddStaticGeom(wall);
    space.AddStaticGeom(wall2);
    EXPECT_TRUE(Collide().empty()); // no enabled moving geom

    space.AddGeom(mover);
    const std::vector<CollisionContact> contacts = Collide();
    ASSERT_FALSE(contacts.empty());
    EXPECT_EQ(contacts[0].userData1, mover->GetUserData()); // the mover's edges first
    for (const CollisionContact& c : contacts) {
        EXPECT_TRUE(c.userData1 == mover->GetUserData() || c.userData2 == mover->GetUserData());
    }
    // Alone among moving geoms, with the walls gone: nothing.
    space.RemoveStaticGeom(wall);
    space.RemoveStaticGeom(wall2);
    EXPECT_TRUE(Collide().empty());
}

// The sphere meets the centres of enabled moving geoms only.
TEST_F(Space, SphereContactsGeomCentres) {
    Geom* inside = Make({3, 4, 0});
    Geom* reaching = Make({0, 6.5, 0}); // mesh reaches to 5.5, centre outside
    Geom* off = Make({0, 0, 1});
    Geom* wall = Make({0, 0, 2});
    off->Disable();
    space.AddGeom(inside);
    space.AddGeom(reaching);
    space.AddGeom(off);
    space.AddStaticGeom(wall);
    int planet = 0;
    space.SetSphere({0, 0, 0}, 6, &planet);
    const std::vector<CollisionContact> contacts = Collide();
    ASSERT_EQ(contacts.size(), 1u);
    const CollisionContact& c = contacts[0];
    EXPECT_EQ(c.pos, vector3d(3, 4, 0));
    EXPECT_NEAR(c.normal.x, 0.6, 1e-15);
    EXPECT_NEAR(c.normal.y, 0.8, 1e-15);
    EXPECT_DOUBLE_EQ(c.depth, 1);
    EXPECT_EQ(c.dist, 0);
    EXPECT_EQ(c.triIdx, 0);
    EXPECT_EQ(c.userData1, inside->GetUserData());
    EXPECT_EQ(c.userData2, &planet);
}

// Ray rules against a cube at (-5, 0, 0) and a sphere of radius 2 at the
// origin, along +x at (y, z) = (0.3, 0.2), which meets the cube's -x face in
// triangle 3 (see GeomTree's tests) and the sphere at
// t = 10 - sqrt(4 - 0.13).
TEST_F(Space, RayRules) {
    Geom* wall = Make({-5, 0, 0});
    space.AddStaticGeom(wall);
    int planet = 0;
    space.SetSphere({0, 0, 0}, 2, &planet);
    space.RebuildObjectTrees();
    const vector3d start(-10, 0.3, 0.2), dir(1, 0, 0);

    CollisionContact c = Ray(start, dir, 100);
    EXPECT_EQ(c.userData1, wall->GetUserData());
    EXPECT_EQ(c.userData2, nullptr);
    EXPECT_DOUBLE_EQ(c.dist, 4);
    EXPECT_DOUBLE_EQ(c.depth, 96);
    EXPECT_EQ(c.pos, vector3d(-6, 0.3, 0.2));
    EXPECT_EQ(c.normal, vector3d(-1, 0, 0));
    EXPECT_EQ(c.triIdx, 3);
    EXPECT_EQ(c.geomFlag, 2u);

    const double t = double(float(10 - std::sqrt(3.87)));
    c = Ray(start, dir, 100, wall);
    EXPECT_EQ(c.userData1, &planet);
    EXPECT_NEAR(c.dist, t, 1e-12);
    EXPECT_NEAR(c.depth, 100 - t, 1e-12);
    EXPECT_EQ(c.triIdx, -1);
    EXPECT_EQ(c.normal, vector3d(0, 0, 0));
    EXPECT_NEAR(c.pos.x, -10 + t, 1e-12);

    c = Ray(start, dir, 8, wall); // ends before the sphere
    EXPECT_EQ(c.userData1, nullptr);
    EXPECT_EQ(c.dist, 8);
    EXPECT_EQ(c.triIdx, 77); // left as the caller set it

    c = Ray({0, 0.3, 0.2}, dir, 100); // starts inside the sphere
    EXPECT_EQ(c.userData1, nullptr);
    c = Ray({-10, 0.3, 0.2}, {-1, 0, 0}, 100); // everything behind
    EXPECT_EQ(c.userData1, nullptr);
}

// Two equal cubes in one place: both hit at 4. The static tree's first leaf
// holds list position 1 (equal centroids split by count, worked by hand in
// the tree's tests), so that geom is found first and keeps the hit.
TEST_F(Space, OfEqualHitsTheFirstFoundStays) {
    Geom* a = Make({-5, 0, 0});
    Geom* b = Make({-5, 0, 0});
    space.AddStaticGeom(a);
    space.AddStaticGeom(b);
    space.RebuildObjectTrees();
    const CollisionContact c = Ray({-10, 0.3, 0.2}, {1, 0, 0}, 100);
    EXPECT_EQ(c.userData1, b->GetUserData());
    EXPECT_DOUBLE_EQ(c.dist, 4);
}

// What rays see between rebuilds.
TEST_F(Space, RaysSeeTheTreesOfTheLastRebuild) {
    const vector3d dir(1, 0, 0);
    auto hits = [&](Geom* g, const vector3d& start) {
        return Ray(start, dir, 100).userData1 == g->GetUserData();
    };
    Geom* left = Make({-5, 0, 0});
    Geom* right = Make({5, 0, 0});
    const vector3d atLeft(-10, 0.3, 0.2), atRight(0, 0.3, 0.2);

    space.AddGeom(left);
    EXPECT_FALSE(hits(left, atLeft)); // not until a rebuild
    space.AddGeom(right);
    space.RebuildObjectTrees();
    EXPECT_TRUE(hits(left, atLeft));
    EXPECT_TRUE(hits(right, atRight));

    // Removing an enabled mover blinds rays to all movers until the rebuild.
    space.RemoveGeom(left);
    EXPECT_FALSE(hits(right, atRight));
    space.RebuildObjectTrees();
    EXPECT_TRUE(hits(right, atRight));

    // So does removing one disabled since the rebuild: the tree's positions
    // would name the wrong geom or none.
    space.AddGeom(left);
    space.RebuildObjectTrees(); // [right left]
    right->Disable();
    space.RemoveGeom(right); // [left]
    EXPECT_FALSE(hits(left, atLeft));
    space.RebuildObjectTrees();
    EXPECT_TRUE(hits(left, atLeft));
    space.RemoveGeom(left);
    right->Enable();
}

TEST_F(Space, StaticTreeBetweenListChanges) {
    const vector3d dir(1, 0, 0);
    auto hits = [&](Geom* g, const vector3d& start) {
        return Ray(start, dir, 100).userData1 == g->GetUserData();
    };
    Geom* left = Make({-5, 0, 0});
    Geom* right = Make({5, 0, 0});
    Geom* mover = Make({-5, 0.5, 0});
    const vector3d atLeft(-10, 0.3, 0.2), atRight(0, 0.3, 0.2);
    space.AddStaticGeom(left);
    space.AddStaticGeom(right);
    space.RebuildObjectTrees();

    // Disabled after the rebuild: still hit by rays, but in no pair.
    left->Disable();
    EXPECT_TRUE(hits(left, atLeft));
    space.AddGeom(mover);
    EXPECT_TRUE(Collide().empty());
    space.RemoveGeom(mover);

    // After a removal the static tree is skipped until it is rebuilt; its
    // slot 0 now holds `right`.
    space.RemoveStaticGeom(left);
    EXPECT_FALSE(hits(left, atLeft));
    EXPECT_FALSE(hits(right, atRight));
    space.RebuildObjectTrees();
    EXPECT_TRUE(hits(right, atRight));
    EXPECT_FALSE(hits(left, atLeft));

    // Listed disabled, then enabled after the rebuild: invisible until the
    // list next changes.
    space.AddStaticGeom(left);
    space.RebuildObjectTrees();
    left->Enable();
    EXPECT_FALSE(hits(left, atLeft));
    space.AddStaticGeom(Make({0, 50, 0}));
    space.RebuildObjectTrees();
    EXPECT_TRUE(hits(left, atLeft));
}

} // namespace
