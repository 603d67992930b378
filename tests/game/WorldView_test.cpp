#include "GameViewsTest.h"

#include "../support/SavedGame.h"

#include "core/JsonForms.h"
#include "core/SavedGameCorruptException.h"
#include "core/TaskGraph.h"
#include "galaxy/StarSystem.h"
#include "galaxy/SystemBody.h"
#include "game/views/Background.h"
#include "game/views/CameraContext.h"
#include "game/views/ShipViewController.h"
#include "game/views/WorldView.h"
#include "terrain/Planet.h"
#include "world/Frame.h"

namespace {

class WorldViewTest : public GameViewsTest {
protected:
    // A new game in orbit around Mars, with the world view current.
    WorldView* MarsGame() {
        Planet::Init();
        RefCountedPtr<StarSystem> sol =
            TestGalaxy()->GetStarSystemCache().GetOrGenerate(SystemPath(0, 0, 0, 0));
        SystemPath mars;
        for (const auto& body : sol->GetBodies())
            if (body->name == "Mars")
                mars = body->GetPath();
        Game* game = NewGame(mars);
        WorldView* view = game->GetViews()->worldView.get();
        Cv::SetView(view);
        return view;
    }
};

// From every camera the scene has the stars, and the frame tree is as before.
TEST_F(WorldViewTest, EveryCameraDrawsTheSceneAtMars) {
    WorldView* view = MarsGame();
    ShipViewController* svc = view->GetShipViewController();
    const size_t frames = Frame::GetFrameCount();
    long brightness[4];
    for (int type = 0; type < 4; type++) {
        svc->SetCamType(type);
        EXPECT_EQ(bool(Cv::player->GetFlags() & Body::FLAG_DRAW_EXCLUDE), type == 0);
        const PixelImage image = DrawFrame();
        brightness[type] = Brightness(image);
        EXPECT_GT(brightness[type], 0) << "camera " << type;
        EXPECT_EQ(Frame::GetFrameCount(), frames);
    }
    // Seen from outside (200 m off, a few pixels at this size), the ship
    // itself hides the middle of the sky; from the cockpit it is not drawn.
    svc->SetCamType(0);
    const PixelImage inside = DrawFrame();
    svc->SetCamType(1);
    const PixelImage outside = DrawFrame();
    int hidden = 0;
    for (int y = kViewSize / 2 - 4; y <= kViewSize / 2 + 4; y++)
        for (int x = kViewSize / 2 - 4; x <= kViewSize / 2 + 4; x++) {
            const uint8_t *a = inside.At(x, y), *b = outside.At(x, y);
            hidden += a[0] + a[1] + a[2] - (b[0] + b[1] + b[2]) > 100;
        }
    EXPECT_GE(hidden, 3);
    EXPECT_EQ(view->GetProjectedScreenPos(Cv::player).z, -1);
    svc->SetCamType(0);
    EXPECT_EQ(view->GetProjectedScreenPos(Cv::player), vector3d(0.0));
}

// In a system the game's sky has the Milky Way band with the stars and the
// skybox, and it shows; hyperspace keeps the stars alone.
TEST_F(WorldViewTest, MilkyWayIsPartOfTheSkyInPlay) {
    using C = Background::Container;
    MarsGame();
    C* background = Background::ForSpace(Cv::game->GetSpace());
    ASSERT_TRUE(background);
    EXPECT_EQ(background->GetDrawFlags(), C::DRAW_STARS | C::DRAW_MILKY | C::DRAW_SKYBOX);
    const PixelImage withBand = DrawFrame();
    background->SetDrawFlags(C::DRAW_STARS | C::DRAW_SKYBOX);
    const PixelImage without = DrawFrame();
    // The band only adds light: brighter in many places, darker in none.
    int brighter = 0, darker = 0;
    for (int y = 0; y < kViewSize; y++)
        for (int x = 0; x < kViewSize; x++)
            for (int c = 0; c < 3; c++) {
                brighter += withBand.At(x, y)[c] > without.At(x, y)[c];
                darker += withBand.At(x, y)[c] < without.At(x, y)[c];
            }
    EXPECT_GT(brighter, kViewSize * kViewSize / 20);
    EXPECT_EQ(darker, 0);

    const std::pair<int, int> asked[] = {{1, 1}, {5, 7}, {7, 7}, {4, 6}};
    for (const auto& [game, shown] : asked) {
        GameViews::SetBackgroundDrawFlags(*Cv::game->GetSpace(), game);
        EXPECT_EQ(background->GetDrawFlags(), shown) << game;
    }
}

// A sky rebuilt for the running game's Space (every save and load raises
// the rebuild) fills its stars on a worker; until they are in, the frame
// still shows the old ones, and the new ones are the same stars.
TEST_F(WorldViewTest, RebuiltSkyKeepsItsStarsWhileTheNewOnesFill) {
    TaskGraph graph;
    graph.SetWorkerThreads(1);
    Background::Starfield::SetTaskGraph(&graph);
    MarsGame();
    Space* space = Cv::game->GetSpace();
    const PixelImage before = DrawFrame();
    space->RefreshBackground();
    Background::Container* rebuilt = Background::ForSpace(space);
    ASSERT_TRUE(rebuilt && rebuilt->GetStarfield().IsFilling());
    EXPECT_EQ(DrawFrame().rgba, before.rgba);
    while (rebuilt->GetStarfield().IsFilling())
        graph.GetJobQueue()->FinishJobs();
    Background::Starfield::SetTaskGraph(nullptr);
    EXPECT_EQ(DrawFrame().rgba, before.rgba);
}

TEST_F(WorldViewTest, HudModeCyclesInThreePresses) {
    WorldView* view = MarsGame();
    Cv::drawUI = true;
    const std::pair<bool, bool> expected[] = {{true, false}, {false, false}, {true, true}};
    for (const auto& [ui, labels] : expected) {
        view->OnToggleHudMode();
        EXPECT_EQ(Cv::drawUI, ui);
        EXPECT_EQ(view->ShouldShowLabels(), labels);
    }
    view->OnToggleHudMode();
    view->OnToggleHudMode();
    EXPECT_FALSE(Cv::drawUI);
    Cv::SetView(nullptr);
    EXPECT_TRUE(Cv::drawUI);
}

TEST_F(WorldViewTest, IndicatorPlacement) {
    WorldView* view = MarsGame();
    const float w = view->GetCameraContext()->GetWidth(), h = view->GetCameraContext()->GetHeight();
    struct Case {
        vector3d p;
        WorldView::IndicatorSide side;
    };
    const Case cases[] = {
        {{0, 0, -100}, WorldView::INDICATOR_ONSCREEN},
        {{0, 0, 0.0001}, WorldView::INDICATOR_ONSCREEN}, // at the eye
        {{0, 0, 100}, WorldView::INDICATOR_TOP},         // straight behind, on the axis
        {{-1, 0, 100}, WorldView::INDICATOR_LEFT},       // behind, projecting on screen
        {{1000, 0, -100}, WorldView::INDICATOR_RIGHT},
        {{0, -1000, -100}, WorldView::INDICATOR_BOTTOM},
        {{5, 1, 1e-9}, WorldView::INDICATOR_RIGHT}, // on the eye's plane
    };
    for (const Case& c : cases) {
        WorldView::Indicator ind;
        view->UpdateIndicator(ind, c.p);
        EXPECT_EQ(ind.side, c.side) << c.p.x << " " << c.p.y << " " << c.p.z;
        EXPECT_TRUE(std::isfinite(ind.pos.x) && std::isfinite(ind.pos.y));
        EXPECT_GE(ind.pos.x, 0);
        EXPECT_LE(ind.pos.x, w);
        EXPECT_GE(ind.pos.y, 0);
        EXPECT_LE(ind.pos.y, h);
    }
    WorldView::Indicator top;
    view->UpdateIndicator(top, vector3d(0, 0, 100));
    EXPECT_EQ(top.pos, vector3f(w / 2, 10, 0));
}

// "world_view" goes through the game's save and back; bad ones are corrupt
// saves, a zero matrix loads as the identity.
TEST_F(WorldViewTest, SaveDocumentRoundTripAndBadInput) {
    WorldView* view = MarsGame();
    view->GetShipViewController()->SetCamType(2);
    nlohmann::json doc = SavedGame(*Cv::game);
    ASSERT_TRUE(doc["world_view"].is_object());
    EXPECT_EQ(doc["world_view"]["cam_type"], 2);
    Cv::SetView(nullptr);
    delete Cv::game;
    Cv::game = nullptr;
    Cv::player = nullptr;

    Game* loaded = new Game(doc);
    EXPECT_EQ(loaded->GetViews()->worldView->GetShipViewController()->GetCamType(), 2);
    nlohmann::json again = SavedGame(*loaded);
    EXPECT_EQ(again["world_view"], doc["world_view"]);
    const nlohmann::json good = doc["world_view"];

    auto expectCorrupt = [&](const nlohmann::json& worldView, const char* what) {
        nlohmann::json d = doc;
        d["world_view"] = worldView;
        EXPECT_THROW(WorldView(d, loaded), SavedGameCorruptException) << what;
    };
    expectCorrupt(nlohmann::json(), "null");
    expectCorrupt(nlohmann::json::object(), "empty");
    nlohmann::json bad = good;
    bad["cam_type"] = 1.5;
    expectCorrupt(bad, "fractional cam_type");
    bad = good;
    bad.erase("flyby");
    expectCorrupt(bad, "no flyby");

    nlohmann::json zero = good;
    MatrixToJson(zero["sidereal"]["sid_orient"], matrix3x3d());
    MatrixToJson(zero["flyby"]["flyby_orient"], matrix3x3d());
    nlohmann::json d = doc;
    d["world_view"] = zero;
    WorldView restored(d, loaded);
    nlohmann::json out;
    restored.SaveToJson(out);
    EXPECT_TRUE(out["world_view"]["sidereal"]["sid_orient"].is_null());
}

} // namespace
