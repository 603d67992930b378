/*
 * Checks how bodies projected to the screen become markers: where a point lands, which markers
 * merge, what range a nearby search uses, and what scripts get with no game running. Grouping is
 * tested twice, first on small layouts with hand-worked results and then on random crowds against
 * a simple reference loop. Both compare groups as text, so the order of groups and of their
 * members counts as well as their content. Bodies are handed over in creation order, and that
 * order affects the outcome.
 */
#include "../support/KindBody.h"
#include "../ui/UiLuaTest.h"

#include <gtest/gtest.h>

#include "bindings/gameui/GameUiServices.h"
#include "core/Random.h"
#include "galaxy/SystemBody.h"
#include "game/ui/BodyImportance.h"
#include "game/ui/ProjectedBodies.h"
#include "world/Body.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using CvGui::BodyGroup;
using CvGui::GroupTargets;
using CvGui::ScreenProjection;

namespace {

constexpr double W = 800, H = 600;

// A point holds pixels in x and y and depth in z, negative in front. The direction is the offset
// from the screen centre (400, 300) with the depth kept, normalized: (800, 0, -1) gives (400,
// -300, -1). Edges count as on screen, so x = 800 is in and 800.5 is out. The corner (0, 0) is out
// here only because its depth is 0.
TEST(ScreenProjection, EdgesAndTheBack) {
    const double nan = std::nan("");
    struct Case {
        vector3d point;
        bool onScreen;
        vector3d direction;
    } cases[] = {
        {{W, 0, -1}, true, vector3d(W / 2, -H / 2, -1).Normalized()},
        {{0, H, -1}, true, vector3d(-W / 2, H / 2, -1).Normalized()},
        {{400, 300, 1}, false, vector3d(0, 0, -1)}, // behind: turned round
        {{W + 0.5, 300, -1}, false, vector3d(W / 2 + 0.5, 0, -1).Normalized()},
        {{0, 0, 0}, false, vector3d(-W / 2, -H / 2, 0).Normalized()},
        {{400, -1, -1}, false, vector3d(0, -301, -1).Normalized()},
    };
    for (const Case& c : cases) {
        const CvGui::ProjectedPoint p = CvGui::ProjectPoint(c.point, W, H);
        EXPECT_EQ(p.onScreen, c.onScreen) << c.point.x << "," << c.point.y << "," << c.point.z;
        EXPECT_NEAR((p.direction - c.direction).Length(), 0, 1e-3) << c.point.x << "," << c.point.y;
    }
    // A NaN coordinate must end as off screen, or a marker would be placed at no real position.
    EXPECT_FALSE(CvGui::ProjectPoint(vector3d(nan, 300, -1), W, H).onScreen);
    // A NaN depth is not behind the camera.
    EXPECT_TRUE(CvGui::ProjectPoint(vector3d(400, 300, nan), W, H).onScreen);
}

// Bodies at screen positions, in creation order.
std::vector<ScreenProjection> At(const std::vector<std::pair<Body*, vector2d>>& bodies) {
    std::vector<ScreenProjection> out;
    for (const auto& [body, position] : bodies) {
        ScreenProjection p;
        p.onScreen = true;
        p.screenPosition = position;
        p.body = body;
        out.push_back(p);
    }
    return out;
}

// The groups as text: "main@x,y[member member]" with N and F for the
// navigation and follow flags.
std::string Describe(const std::vector<BodyGroup>& groups) {
    // Positions are rounded to whole pixels and bodies appear by label, so a smaller shift, or a
    // swap of two bodies sharing a label, does not show in the text.
    std::string text;
    for (const BodyGroup& g : groups) {
        text += (text.empty() ? "" : " ") + g.mainBody->GetLabel() + "@" +
                std::to_string(int(std::lround(g.screenPosition.x))) + "," +
                std::to_string(int(std::lround(g.screenPosition.y))) + "[";
        for (size_t i = 0; i < g.bodies.size(); i++)
            text += (i ? " " : "") + g.bodies[i]->GetLabel();
        text += "]";
        if (g.hasNavTarget)
            text += "N";
        if (g.hasFollowTarget)
            text += "F";
    }
    return text;
}

class GroupingTest : public ::testing::Test {
protected:
    // The ships differ only in label, so the label decides which is more important, "a" before
    // "b". Kind outweighs label: the expected lists put the star before the ships and the cargo
    // "box" after ship "c".
    KindBody a{OBJECT_SHIP, "a"}, b{OBJECT_SHIP, "b"}, c{OBJECT_SHIP, "c"};
    KindBody sun{OBJECT_STAR, "sun"}, cargo{OBJECT_CARGOBODY, "box"};
};

// A group sits where its main body is, so a change of main body changes what is in reach. In the
// reverse-order case c starts at 100, b at 105 joins and takes over, and a at 110 is then 5 px
// away instead of 10, so it joins too.
TEST_F(GroupingTest, MarkersCloserThanTheCollapseDistanceMerge) {
    const double nan = std::nan("");
    struct Case {
        const char* what;
        std::vector<std::pair<Body*, vector2d>> bodies;
        double collapse;
        // The targets are given in the order navigation, combat, follow.
        GroupTargets targets;
        const char* groups;
    } cases[] = {
        {"in label order the first stays main, the third is 10 px from it",
         {{&a, {100, 100}}, {&b, {105, 100}}, {&c, {110, 100}}},
         8,
         {},
         "a@100,100[a b] c@110,100[c]"},
        {"in reverse order the group moves to the second and takes the third",
         {{&c, {100, 100}}, {&b, {105, 100}}, {&a, {110, 100}}},
         8,
         {},
         "a@110,100[a b c]"},
        {"collapse 0 merges only the same pixel",
         {{&a, {100, 100}}, {&b, {100, 100}}, {&c, {100, 101}}},
         0,
         {},
         "a@100,100[a b] c@100,101[c]"},
        {"a NaN or negative collapse merges nothing",
         {{&a, {100, 100}}, {&b, {100, 100}}},
         nan,
         {},
         "a@100,100[a] b@100,100[b]"},
        {"", {{&a, {100, 100}}, {&b, {100, 100}}}, -1, {}, "a@100,100[a] b@100,100[b]"},
        {"the combat target starts its own group at distance 0; a later body joins the earlier group",
         {{&a, {100, 100}}, {&b, {100, 100}}, {&c, {102, 100}}},
         8,
         {nullptr, &b, nullptr},
         "a@100,100[a c] b@100,100[b]"},
        {"others may join the combat target's group",
         {{&b, {100, 100}}, {&c, {200, 100}}, {&a, {203, 100}}},
         8,
         {nullptr, &c, nullptr},
         "b@100,100[b] a@203,100[a c]"},
        {"the navigation target keeps its group even when a star joins",
         {{&c, {100, 100}}, {&sun, {104, 100}}, {&cargo, {98, 100}}},
         8,
         {&c, nullptr, &cargo},
         "c@100,100[sun c box]NF"},
        {"without a navigation target a star becomes main and the group moves",
         {{&c, {100, 100}}, {&sun, {104, 100}}, {&a, {111, 100}}},
         8,
         {},
         "sun@104,100[sun a c]"},
        {"a body joins the first group in reach, not the nearest",
         {{&a, {100, 100}}, {&b, {115, 100}}, {&c, {108, 100}}},
         8,
         {},
         "a@100,100[a c] b@115,100[b]"},
    };
    for (const Case& t : cases)
        EXPECT_EQ(Describe(CvGui::GroupProjectedBodies(At(t.bodies), t.collapse, t.targets)), t.groups)
            << t.what;
}

// The plain reading of the grouping: every group looked at in order.
std::vector<BodyGroup> GroupByScan(const std::vector<ScreenProjection>& bodies, double collapse,
                                   const GroupTargets& targets) {
    // Each body is placed once, in input order. Groups are never merged afterwards, even if a move
    // brings two of them within reach of each other.
    std::vector<BodyGroup> groups;
    for (const ScreenProjection& p : bodies) {
        // This points into the vector, which may reallocate on push_back. That is harmless because
        // a group is added only when nothing was found, and the loop then continues.
        BodyGroup* found = nullptr;
        // The combat target fails this test for every group and so starts its own. A NaN or
        // negative collapse fails it too, since no length compares as less or equal.
        for (BodyGroup& g : groups)
            if (p.body != targets.combat && (g.screenPosition - p.screenPosition).Length() <= collapse) {
                found = &g;
                break;
            }
        if (!found) {
            groups.push_back(
                {p.body, p.screenPosition, {p.body}, p.body == targets.nav, p.body == targets.follow});
            continue;
        }
        found->bodies.push_back(p.body);
        // The navigation target takes over whatever its importance, and from then on the flag
        // keeps more important bodies from replacing it.
        if (p.body == targets.nav) {
            found->hasNavTarget = true;
            found->mainBody = p.body;
            found->screenPosition = p.screenPosition;
        } else if (!found->hasNavTarget && CvGui::IsMoreImportantThan(p.body, found->mainBody)) {
            found->mainBody = p.body;
            found->screenPosition = p.screenPosition;
        }
        found->hasFollowTarget |= p.body == targets.follow;
    }
    // Sorting leaves the main body and position alone, so the main body need not come first: with
    // c as navigation target the list is still "sun c box". The comparison must be false for a
    // body against itself, as std::sort requires.
    for (BodyGroup& g : groups)
        std::sort(g.bodies.begin(), g.bodies.end(),
                  [](const Body* x, const Body* y) { return x != y && CvGui::IsMoreImportantThan(x, y); });
    return groups;
}

// Crowds of bodies with targets among them, on a small screen so that
// groups chain and move: the same groups as the plain scan.
TEST(Grouping, CrowdsGroupAsTheScanDoes) {
    // The fixed seed makes a failing round repeatable.
    Random rng(7);
    const PhysicsObjectType types[] = {OBJECT_SHIP, OBJECT_CARGOBODY, OBJECT_SPACESTATION, OBJECT_STAR,
                                       OBJECT_MISSILE};
    for (int round = 0; round < 40; round++) {
        std::vector<std::unique_ptr<KindBody>> kinds;
        std::vector<ScreenProjection> bodies;
        const int n = 20 + rng.Int32(300);
        for (int i = 0; i < n; i++) {
            // Labels come from only 50 values, so crowds contain duplicates. Each body is
            // allocated on its own, so the raw pointers kept in the projections stay valid while
            // the vector grows.
            kinds.push_back(std::make_unique<KindBody>(types[rng.Int32(5)], std::to_string(rng.Int32(50))));
            ScreenProjection p;
            p.onScreen = true;
            p.screenPosition = vector2d(rng.Double(0, 200), rng.Double(0, 150));
            p.body = kinds.back().get();
            bodies.push_back(p);
        }
        // The draws are independent, so one body may hold several target roles at once.
        const GroupTargets targets{kinds[rng.Int32(n)].get(), kinds[rng.Int32(n)].get(),
                                   kinds[rng.Int32(n)].get()};
        // Random positions would hardly ever coincide, so the rounds with collapse 0 copy each
        // even entry's position to the next one, giving pairs that can merge.
        const double collapse = round % 4 == 0 ? 0.0 : rng.Double(1, 30);
        if (round % 4 == 0)
            for (size_t i = 1; i < bodies.size(); i += 2)
                bodies[i].screenPosition = bodies[i - 1].screenPosition;
        ASSERT_EQ(Describe(CvGui::GroupProjectedBodies(bodies, collapse, targets)),
                  Describe(GroupByScan(bodies, collapse, targets)))
            << "round " << round << " collapse " << collapse;
    }
}

// Fractions are cut toward zero, so -3.7 becomes -3 and not -4. Values beyond a 32-bit integer are
// held at its limits, and NaN becomes 0.
TEST(NearbyRange, WholeMetresWithinTheIntegers) {
    const struct {
        double range, used;
    } cases[] = {
        {100.9, 100},
        {-3.7, -3},
        {std::nan(""), 0},
        {1e300, 2147483647.0},
        {HUGE_VAL, 2147483647.0},
        {-HUGE_VAL, -2147483648.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CvGui::NearbyRange(c.range), c.used) << c.range;
}

} // namespace

namespace {

class HudLuaTest : public UiLuaTest {
protected:
    const CvGui::UiGame& GameUi() const override {
        // Static, because the caller receives a reference that must outlive this call.
        static const CvGui::GameUiServices parts;
        return parts;
    }
};

// Without a running game there is nothing on screen or near; bad arguments
// are Lua errors.
TEST_F(HudLuaTest, WithoutAGameTheHudFindsNothing) {
    // The global stays in the Lua state, so the later scripts can use it. Run returns an empty
    // string on success and the error text otherwise.
    ASSERT_EQ(Run("ui = require 'CvGui'"), "");
    // next() returns nil only for an empty table and raises an error if given nil, so these calls
    // must return a table even with no game. 0/0 is Lua's NaN.
    EXPECT_EQ(Run("assert(next(ui.GetProjectedBodies()) == nil) "
                  "assert(next(ui.GetProjectedBodiesGrouped(8, 1e9)) == nil) "
                  "for _, r in ipairs({100, 0/0, 1e300, math.huge}) do "
                  "  assert(next(ui.GetTargetsNearby(r)) == nil) end "
                  "assert(ui.ShouldShowLabels() == false) assert(ui.ShouldDrawUI() == true) "
                  "ui.DisableMouseFacing(true)"),
              "");
    // A missing argument and one of the wrong type must give the same message. Lua converts
    // numeric strings to numbers, so the bad string has to be one like 'x'.
    for (const char* call : {"ui.GetProjectedBodiesGrouped(8)", "ui.GetProjectedBodiesGrouped('x', 1)",
                             "ui.GetTargetsNearby()", "ui.GetTargetsNearby({})"})
        EXPECT_NE(Run(call).find("number expected"), std::string::npos) << call;
}

} // namespace
