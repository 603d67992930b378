/*
 * Checks the view's selection, hyperspace target, route and saved state against a real new game.
 * The fixture starts the game first, builds the view on it and counts the target-changed signals
 * in targetChanges. The tests then call the view directly, without drawing it, and compare paths:
 * a path may name a system alone or a body in it, and several checks turn on that difference.
 */
#include "game/views/SectorView.h"

#include "GameTest.h"
#include "core/SavedGameCorruptException.h"
#include "game/views/SectorMap.h"

#include <nlohmann/json.hpp>

namespace {

class SectorViewTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        NewGame();
        view = std::make_unique<SectorView>(Cv::game);
        // Connected after construction, so the count covers just what a test itself does.
        view->onHyperspaceTargetChanged.connect([this]() { ++targetChanges; });
    }
    void TearDown() override {
        // The view was built on the game, so it goes before the base class tears down.
        view.reset();
        GameTest::TearDown();
    }

    std::unique_ptr<SectorView> view;
    int targetChanges = 0;
};

TEST_F(SectorViewTest, NewViewSelectsTheSpaceSystemsStar) {
    EXPECT_EQ(view->GetCurrent(), SystemPath(0, 0, 0, 0));
    EXPECT_EQ(view->GetSelected(), Sun());
    EXPECT_EQ(view->GetHyperspaceTarget(), Sun());
    EXPECT_TRUE(view->IsAutomaticSystemSelection());
    EXPECT_TRUE(view->GetRoute().empty());
}

TEST_F(SectorViewTest, SelectionFollowsTheRoute) {
    view->SetSelectedPath(SystemPath(-1, 0, 0));
    EXPECT_EQ(view->GetSelected(), Sun());
    EXPECT_TRUE(view->IsRouteChanged());

    const SystemPath onRoute(-1, 0, 0, 0, 3);
    view->AddToRoute(onRoute);
    // With a stop on the route, the selection takes the stop's own path, body 3 included. Once the
    // route is cleared, the same call settles on a body of the system by itself.
    view->SetSelectedPath(NearbySystem());
    EXPECT_EQ(view->GetSelected(), onRoute);
    view->ClearRoute();
    view->SetSelectedPath(NearbySystem());
    EXPECT_TRUE(view->GetSelected().IsSameSystem(NearbySystem()));
    EXPECT_NE(view->GetSelected().bodyIndex, SystemPath::Unset);
}

TEST_F(SectorViewTest, HyperspaceTargetSignalsOnlyChanges) {
    view->SetHyperspaceTarget(Sun());
    EXPECT_EQ(targetChanges, 0);
    view->SetHyperspaceTarget(NearbySystem());
    EXPECT_EQ(targetChanges, 1);
    view->ResetHyperspaceTarget();
    EXPECT_EQ(targetChanges, 2);
    EXPECT_EQ(view->GetHyperspaceTarget(), Sun());
    // Setting another path inside the same system counts as a change, but the reset that follows
    // stays in that system and sends no signal.
    view->SetHyperspaceTarget(SystemPath(0, 0, 0, 0, 1));
    EXPECT_EQ(targetChanges, 3);
    view->ResetHyperspaceTarget();
    EXPECT_EQ(targetChanges, 3);
}

TEST_F(SectorViewTest, RouteEditingRefusesPositionsOutsideTheRoute) {
    const SystemPath a(1, 0, 0, 0), b(2, 0, 0, 0), c(3, 0, 0, 0);
    for (const SystemPath& p : {a, b, c})
        view->AddToRoute(p);
    // Valid positions are 0 to 2; the first item cannot go up nor the last down, and a refused
    // call leaves the route as it was.
    EXPECT_FALSE(view->MoveRouteItemUp(0));
    EXPECT_FALSE(view->MoveRouteItemDown(2));
    EXPECT_FALSE(view->RemoveRouteItem(3));
    EXPECT_FALSE(view->UpdateRouteItem(3, a));
    EXPECT_EQ(view->GetRoute(), (std::vector<SystemPath>{a, b, c}));
    // a, b, c becomes b, a, c, then b, a, a: a route may hold the same path twice.
    EXPECT_TRUE(view->MoveRouteItemDown(0));
    EXPECT_TRUE(view->UpdateRouteItem(2, a));
    EXPECT_EQ(view->GetRoute(), (std::vector<SystemPath>{b, a, a}));
    EXPECT_TRUE(view->RemoveRouteItem(0));
    EXPECT_EQ(view->GetRoute().size(), 2u);
}

TEST_F(SectorViewTest, MarksForLabels) {
    using Callbacks = SectorMapContext::Callbacks;
    EXPECT_EQ(view->IsPathMarked(SystemPath(0, 0, 0, 0)), Callbacks::Marked);
    // Without a player the jump range is 0: every other system is out of it.
    EXPECT_EQ(view->IsPathMarked(NearbySystem()), Callbacks::NoLabel);
    view->SetDrawOutRangeLabels(true);
    EXPECT_EQ(view->IsPathMarked(NearbySystem()), Callbacks::ShadeLabel);
    // Being on the route outranks the range, so the shaded label becomes a full mark.
    view->AddToRoute(NearbySystem());
    EXPECT_EQ(view->IsPathMarked(NearbySystem()), Callbacks::Marked);
}

TEST_F(SectorViewTest, SaveKeepsTheMapAndNotTheRoute) {
    view->AddToRoute(NearbySystem());
    view->SetSelectedPath(NearbySystem());
    nlohmann::json document = nlohmann::json::object();
    view->SaveToJson(document);
    // The map nests its own "sector_map" object under the view's "map" key. A zoom of 50 differs
    // from the default, so finding it again proves the map was read from the document.
    document["sector_view"]["map"]["sector_map"]["zoom"] = 50.0;
    SectorView restored(document, Cv::game);
    EXPECT_TRUE(restored.GetRoute().empty());
    EXPECT_EQ(restored.GetSelected(), view->GetSelected());
    EXPECT_FLOAT_EQ(restored.GetMap()->GetZoom(), 50.0f);

    for (const char* key :
         {"in_system", "current", "selected", "hyperspace", "automatic_system_selection", "map"}) {
        // Each round removes one key from a fresh copy, so every key is shown to be required by
        // itself.
        nlohmann::json broken = document;
        broken["sector_view"].erase(key);
        EXPECT_THROW(SectorView(broken, Cv::game), SavedGameCorruptException) << key;
    }
    nlohmann::json nonFinite = document;
    // A text where the nested map expects a number refuses the whole view, with the same exception
    // type.
    nonFinite["sector_view"]["map"]["sector_map"]["pos_x"] = "x";
    EXPECT_THROW(SectorView(nonFinite, Cv::game), SavedGameCorruptException);
}

} // namespace
