#include "ViewsGL.h"
#include "game/views/SectorMap.h"

#include <nlohmann/json.hpp>

namespace {

// A map restored at Sol's sector with the given zoom, drawn into a target.
class SectorMapPixelsTest : public ::testing::Test {
protected:
    std::unique_ptr<SectorMap> MapAt(double zoom) {
        nlohmann::json object = {{"sector_map",
                                  {{"pos_x", 0.5},
                                   {"pos_y", 0.5},
                                   {"pos_z", 0.5},
                                   {"rot_x", -60.0},
                                   {"rot_z", 0.0},
                                   {"zoom", zoom},
                                   {"detail_box_visible", 1}}}};
        SectorMapContext context;
        context.galaxy = TestGalaxy();
        context.renderer = ViewsTestRenderer();
        auto map = std::make_unique<SectorMap>(object, std::move(context));
        map->SetSize(vector2d(kViewSize, kViewSize));
        map->SetDrawUninhabitedLabels(true);
        map->Update(0.0f);
        return map;
    }

    PixelImage Draw(SectorMap& map) {
        Graphics::Renderer* renderer = ViewsTestRenderer();
        auto target = MakePixelTarget(renderer, kViewSize, kViewSize);
        Graphics::Renderer::StateTicket ticket(renderer);
        BeginPixelFrame(renderer, target.get(), Color4ub(0, 0, 0, 255));
        map.Draw3D();
        return ReadPixelFrame(renderer, target.get());
    }
};

// Clamped zoom 7.5 is still near (star billboards with labels, no cloud);
// 7.51 is far (the point cloud, kept while the centre stays in its sector).
TEST_F(SectorMapPixelsTest, NearAndFarZoom) {
    auto nearMap = MapAt(7.5);
    const PixelImage nearImage = Draw(*nearMap);
    EXPECT_GT(Brightness(nearImage), 0);
    EXPECT_GT(nearMap->GetLabelCount(), 0u);
    EXPECT_EQ(nearMap->GetFarStarCount(), 0u);

    auto farMap = MapAt(7.51);
    const PixelImage farImage = Draw(*farMap);
    EXPECT_GT(Brightness(farImage), 0);
    const size_t stars = farMap->GetFarStarCount();
    EXPECT_GT(stars, 100u);
    EXPECT_NE(farImage.rgba, nearImage.rgba);
    Draw(*farMap);
    EXPECT_EQ(farMap->GetFarStarCount(), stars);
}

// The owner's markers and lines land where they are put: a big marker at the
// map's centre lights the middle of the picture.
TEST_F(SectorMapPixelsTest, OwnerMarkersAreDrawn) {
    auto map = MapAt(2.0);
    const PixelImage plain = Draw(*map);
    const matrix4x4f eye = map->GetViewTransform();
    map->AddStarBillboard(eye, vector3f(0, 0, 0), Color4ub(0, 0, 255, 255), 4.0f);
    const PixelImage marked = Draw(*map);
    const uint8_t* centre = marked.At(kViewSize / 2, kViewSize / 2);
    EXPECT_GT(centre[2], 100);
    EXPECT_GT(Brightness(marked), Brightness(plain));
}

} // namespace
