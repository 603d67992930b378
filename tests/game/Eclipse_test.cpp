// Eclipses in a running game: Earth between the Sun and the player's ship
// dims the Sun's light for the ship, through the camera's lighting, down to
// the pixels of the ship.

#include "GameViewsTest.h"

#include "game/views/Background.h"
#include "game/views/Camera.h"
#include "game/views/CameraController.h"
#include "game/views/ShipViewController.h"
#include "game/views/WorldView.h"
#include "terrain/Planet.h"

namespace {

class Eclipse : public GameViewsTest {
protected:
    Body* Named(const char* label) {
        for (Body* b : Cv::game->GetSpace()->GetBodies())
            if (b->GetLabel() == label)
                return b;
        return nullptr;
    }
    // Puts the player `behind` metres from Earth's centre on the side away
    // from the Sun, moved `aside` metres across the Sun's direction.
    void PlaceBehindEarth(double behind, double aside) {
        const FrameId root = Cv::game->GetSpace()->GetRootFrame();
        const vector3d earth = m_earth->GetPositionRelTo(root);
        const vector3d away = (earth - m_sun->GetPositionRelTo(root)).Normalized();
        const vector3d across = away.Cross(vector3d(0, 0, 1)).Normalized();
        Cv::player->SetFrame(root);
        Cv::player->SetPosition(earth + away * behind + across * aside);
    }
    // The share of the Sun's light the camera gives the player's ship.
    float SunOnShip() {
        DrawFrame();
        const Camera* camera = Cv::game->GetViews()->worldView->GetCamera();
        const auto& lights = camera->GetLights();
        for (size_t i = 0; i < lights.size(); i++)
            if (lights[i].body == m_sun)
                return camera->LightIntensityAt(int(i), Cv::player);
        ADD_FAILURE() << "no light of the Sun";
        return -1;
    }

    Body *m_sun = nullptr, *m_earth = nullptr;
};

// 100 000 km behind Earth its disc (6371 km radius) is 14 times the Sun's
// (696 000 km at 1 AU): centred it hides all of the Sun; with its edge
// through the Sun's centre about half (a straight edge would hide exactly
// half; the curved one a little less); far aside nothing. The ship seen
// from outside is darker in the shadow.
TEST_F(Eclipse, EarthShadowsTheShipFromTheSun) {
    Planet::Init();
    Cv::game = NewGame();
    m_sun = Named("Sol");
    m_earth = Named("Earth");
    ASSERT_TRUE(m_sun && m_earth);
    WorldView* view = Cv::game->GetViews()->worldView.get();
    Cv::SetView(view);
    // The outside camera close up: the ship fills the picture, with nothing
    // of the background behind it.
    view->GetShipViewController()->SetCamType(1);
    static_cast<ExternalCameraController*>(view->GetShipViewController()->GetCameraController())->Zoom(-1);
    Background::ForSpace(Cv::game->GetSpace())->SetDrawFlags(0);
    for (int i = 0; i < 5; i++)
        DrawFrame(5.0f);

    const double behind = 1.0e8, earthRadius = 6371e3;
    PlaceBehindEarth(behind, 0);
    EXPECT_NEAR(SunOnShip(), 0.0f, 1e-4);
    const long dark = Brightness(DrawFrame());
    PlaceBehindEarth(behind, earthRadius);
    EXPECT_NEAR(SunOnShip(), 0.5f, 0.03);
    PlaceBehindEarth(behind, 3 * earthRadius);
    EXPECT_EQ(SunOnShip(), 1.0f);
    const long lit = Brightness(DrawFrame());
    EXPECT_GT(lit, dark + dark / 10) << "lit " << lit << ", eclipsed " << dark;
}

} // namespace
