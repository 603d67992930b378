// A ship docked inside an orbital station is lit by the station's interior
// light, in the scene and in the cockpit; out in space it is not.

#include "GameViewsTest.h"

#include "galaxy/StarSystem.h"
#include "galaxy/SystemBody.h"
#include "game/views/Camera.h"
#include "game/views/WorldView.h"
#include "ship/PlayerGame.h"
#include "ship/SpaceStation.h"

#include <algorithm>

namespace {

class InteriorLighting : public GameViewsTest {
protected:
    void SetUp() override {
        GameViewsTest::SetUp();
        ResetTypes();
        SpaceStation::Init();
    }
    void TearDown() override {
        GameViewsTest::TearDown();
        ResetTypes();
    }
    static void ResetTypes() {
        SpaceStationType::stationTypes.clear();
        SpaceStationType::surfaceTypes.clear();
        SpaceStationType::orbitalTypes.clear();
        SpaceStationType::loaded = false;
    }
    static SystemPath BodyNamed(const char* name) {
        RefCountedPtr<StarSystem> sol = TestGalaxy()->GetStarSystemCache().GetOrGenerate(Sun());
        for (const auto& body : sol->GetBodies())
            if (body->name == name)
                return body->GetPath();
        return {};
    }
    // The ambient colour the camera sets for the player, and its share of
    // the first scene light.
    std::pair<Color4ub, float> PlayerLighting(bool interior) {
        const Camera* camera = Cv::game->GetViews()->worldView->GetCamera();
        camera->PrepareLighting(Cv::player, false, interior);
        const Color4ub ambient = renderer->GetAmbientColor();
        const float light = renderer->GetLight(0).intensity;
        camera->RestoreLighting();
        return {ambient, light};
    }
};

TEST_F(InteriorLighting, DockedShipTakesTheStationsLight) {
    Cv::game = NewGame(BodyNamed("Ares Highport"));
    ASSERT_EQ(Player()->GetFlightState(), ShipFlightState::DOCKED);
    SpaceStation* station = Player()->GetDockedStation();
    ASSERT_TRUE(station && !station->IsGroundStation());
    Cv::SetView(Cv::game->GetViews()->worldView.get());
    DrawFrame();
    const Camera* camera = Cv::game->GetViews()->worldView->GetCamera();
    const auto& stations = camera->GetStations();
    ASSERT_NE(std::find(stations.begin(), stations.end(), station), stations.end());

    // The station's own answer, then the mix: ambient
    // ((128 s) + 255 (1 - s)) x (0.05 (1 - s) + s), lights x (1 - s).
    Color4ub colour;
    double share = 0;
    ASSERT_TRUE(station->CalcInteriorLighting(Cv::player, colour, share));
    const float s = float(share);
    const uint8_t grey = uint8_t(int(float(int(128 * s) + int(255 * (1 - s))) * (0.05f * (1 - s) + s)));
    const auto [lit, light] = PlayerLighting(true);
    EXPECT_EQ(lit, Color4ub(grey, grey, grey, 255));
    EXPECT_GT(share, 0.5) << "docked well inside";
    // Without the interior flag: the plain ambient of space, 255 x 0.05.
    const auto [plain, fullLight] = PlayerLighting(false);
    EXPECT_EQ(plain, Color4ub(12, 12, 12, 255));
    EXPECT_NEAR(light, fullLight * (1 - s), 1e-6);

    // The cockpit is lit as the ship is.
    PlayerGame::Get().PrepareLighting(camera, Cv::player);
    EXPECT_EQ(renderer->GetAmbientColor(), lit);
    PlayerGame::Get().RestoreLighting(camera);
    EXPECT_EQ(renderer->GetAmbientColor(), Color4ub(255, 255, 255, 255));

    // 5 km out of the station its light no longer reaches.
    Player()->SetPosition(station->GetPosition() + vector3d(0, 0, 5000));
    DrawFrame();
    EXPECT_EQ(PlayerLighting(true).first, Color4ub(12, 12, 12, 255));
}

} // namespace
