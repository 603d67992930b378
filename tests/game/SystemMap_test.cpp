#include "ViewsGL.h"
#include "galaxy/StarSystem.h"
#include "game/views/SystemMapViewport.h"

#include <set>

namespace {

// Sol's map on the views' test renderer, drawn into a target.
class SystemMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        map = std::make_unique<SystemMapViewport>(ViewsTestRenderer(), nullptr);
        sol = TestGalaxy()->GetStarSystemCache().GetOrGenerate(SystemPath(0, 0, 0, 0));
        map->SetReferenceSystem(sol);
        map->SetColor(SystemMapViewport::SYSTEMBODY, Color4ub(255, 255, 255, 255));
        map->SetColor(SystemMapViewport::SYSTEMBODY_ORBIT, Color4ub(0, 255, 0, 255));
        map->SetColor(SystemMapViewport::GRID, Color4ub(0, 0, 255, 255));
    }

    PixelImage Draw() {
        Graphics::Renderer* renderer = ViewsTestRenderer();
        auto target = MakePixelTarget(renderer, kViewSize, kViewSize);
        Graphics::Renderer::StateTicket ticket(renderer);
        BeginPixelFrame(renderer, target.get(), Color4ub(0, 0, 0, 255));
        map->Update(0.0f);
        map->Draw3D();
        return ReadPixelFrame(renderer, target.get());
    }

    std::unique_ptr<SystemMapViewport> map;
    RefCountedPtr<StarSystem> sol;
};

TEST_F(SystemMapTest, SettingsStayInTheirLimits) {
    EXPECT_FLOAT_EQ(SystemMapViewport::AtlasViewPlanetGap(1.0f), 1.33f);
    EXPECT_FLOAT_EQ(SystemMapViewport::AtlasViewPlanetGap(10.0f), 6.0f);
    EXPECT_FALSE(map->SetColor(8, Color4ub(1, 2, 3, 4)));
    EXPECT_FALSE(map->SetColor(-1, Color4ub(1, 2, 3, 4)));
    map->SetVisibility("NO_SUCH_THING");
    map->SetVisibility("GRID_AND_LEGS");
    EXPECT_EQ(map->GetGridMode(), SystemMapViewport::GRID_AND_LEGS);
    map->SetVisibility("SHIPS_ORBITS");
    EXPECT_EQ(map->GetShipMode(), SystemMapViewport::SHIPS_ORBITS);
    map->AccelerateTime(1000.0f);
    map->SetGameTime(50.0);
    map->Update(0.5f);
    EXPECT_DOUBLE_EQ(map->GetTime(), 500.0);
    map->SetRealTime();
    map->Update(0.5f);
    EXPECT_DOUBLE_EQ(map->GetTime(), 50.0);
}

// The orrery shows Sol's bodies and orbits over the grid, with the planets'
// apsides and, when asked, Lagrange points among the projected objects;
// groups never mix types.
TEST_F(SystemMapTest, OrreryDrawsBodiesAndOrbits) {
    const PixelImage plain = Draw();
    EXPECT_GT(Brightness(plain), 0);
    std::set<int> types;
    for (const Projectable& p : map->GetProjected())
        types.insert(p.type);
    EXPECT_TRUE(types.count(Projectable::OBJECT));
    EXPECT_TRUE(types.count(Projectable::PERIAPSIS));
    EXPECT_FALSE(types.count(Projectable::L4));

    map->SetVisibility("LAG_ICON");
    map->SetVisibility("GRID_ON");
    const PixelImage withGrid = Draw();
    types.clear();
    for (const Projectable& p : map->GetProjected())
        types.insert(p.type);
    EXPECT_TRUE(types.count(Projectable::L4));
    EXPECT_TRUE(types.count(Projectable::L5));
    EXPECT_NE(withGrid.rgba, plain.rgba);

    for (const ProjectableGroup& group : map->GetProjectedGrouped(vector2f(30.0f, 30.0f), {}))
        for (int index : group.indices)
            EXPECT_EQ(map->GetProjected()[size_t(index)].type, group.type);
}

// The atlas shows one icon per body (surface starports excluded), each
// projected with its screen size.
TEST_F(SystemMapTest, AtlasDrawsIcons) {
    map->SetDisplayMode(SystemMapViewport::ATLAS);
    const PixelImage image = Draw();
    EXPECT_GT(Brightness(image), 0);
    size_t bodies = 0;
    for (const auto& body : sol->GetBodies())
        if (body->type != SystemBodyType::GRAVPOINT && body->type != SystemBodyType::STARPORT_SURFACE)
            ++bodies;
    EXPECT_EQ(map->GetProjected().size(), bodies);
    for (const Projectable& p : map->GetProjected())
        EXPECT_GT(p.screenSize, 0.0f);
    EXPECT_GT(map->AtlasViewPixelPerUnit(), 0.0f);
    // The icons are the bodies' pictures (Sol's yellow disc and warm planets
    // among them), not untextured black discs over the blue grid.
    int warm = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = image.At(x, y);
            warm += p[0] > 120 && p[2] + 40 < p[0];
        }
    EXPECT_GT(warm, 10);
}

} // namespace
