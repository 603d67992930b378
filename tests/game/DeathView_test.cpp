#include "GameViewsTest.h"

#include "game/views/CameraContext.h"
#include "game/views/DeathView.h"
#include "world/Frame.h"

namespace {

using DeathViewTest = GameViewsTest;

TEST_F(DeathViewTest, GameHasItsViewsAndSwitchesByName) {
    NewGame();
    Game::Views* views = Cv::game->GetViews();
    ASSERT_TRUE(views);
    for (const char* name : {"SectorView", "StationView", "InfoView", "DeathView"}) {
        ASSERT_TRUE(views->Find(name)) << name;
        EXPECT_TRUE(GameViews::SetViewByName(name)) << name;
        EXPECT_EQ(Cv::currentView->GetName(), name);
    }
    EXPECT_FALSE(GameViews::SetViewByName("ObjectViewerView"));
    EXPECT_EQ(views->stationView->GetRenderer(), nullptr);
    EXPECT_EQ(views->infoView->GetRenderer(), renderer);
}

// The camera starts five clip radii above the wreck and backs away at 160 m
// per second; the camera frame never outlives the frame.
TEST_F(DeathViewTest, CameraBacksAwayFromTheWreck) {
    NewGame();
    DeathView* death = Cv::game->GetViews()->deathView.get();
    death->Init();
    const double r = Cv::player->GetClipRadius();
    EXPECT_FLOAT_EQ(death->GetCameraDistance(), float(5 * r));
    Cv::SetView(death);
    const size_t frames = Frame::GetFrameCount();
    const PixelImage image = DrawFrame(0.5f);
    EXPECT_FLOAT_EQ(death->GetCameraDistance(), float(5 * r + 80));
    EXPECT_EQ(Frame::GetFrameCount(), frames);
    const vector3d eye = death->GetContext()->GetCameraPos() - Cv::player->GetInterpPosition();
    EXPECT_NEAR(eye.z, 5 * r + 80, 1e-3);
    // The background stars are behind the scene.
    EXPECT_GT(Brightness(image), 0);
}

} // namespace
