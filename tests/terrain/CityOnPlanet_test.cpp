#include "TerrainGLWindow.h"
#include "TerrainTestBody.h"

#include "../support/TestWorldGame.h"

#include "app/CvGlobals.h"
#include "collision/CollisionContact.h"
#include "collision/CollisionSpace.h"
#include "collision/Geom.h"
#include "core/Log.h"
#include "core/StepContext.h"
#include "graphics/Graphics.h"
#include "scenegraph/Animation.h"
#include "scenegraph/FindModel.h"
#include "scenegraph/Model.h"
#include "scenegraph/ModelCache.h"
#include "terrain/CityOnPlanet.h"
#include "terrain/Planet.h"
#include "world/Frame.h"
#include "world/ModelBody.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Collects warnings and infos logged while it lives.
struct LogLines {
    LogLines() {
        connection =
            Log::GetLog().listeners.connect([this](Time::DateTime, Log::Severity s, std::string_view m) {
                if (s <= Log::Severity::Info)
                    texts.emplace_back(m);
            });
    }
    ~LogLines() { connection.disconnect(); }
    int Count(const std::string& word) const {
        return int(std::count_if(texts.begin(), texts.end(),
                                 [&](const std::string& t) { return t.find(word) != std::string::npos; }));
    }
    std::vector<std::string> texts;
    sigc::connection connection;
};

// A starport stand-in: a model body that draws nothing itself.
class TestStation : public ModelBody {
public:
    void Render(Graphics::Renderer*, const Camera*, const vector3d&, const matrix4x4d&) override {}
};

fixed FixedOf(double v) {
    return fixed(int64_t(std::llround(v * 4294967296.0)));
}

// Cities from the shipped definitions and building models, on a smooth
// planet (no terrain sphere) with a station standing on its north pole.
class CityTest : public testing::Test {
protected:
    TestWorldGame worldGame;
    void SetUp() override {
        renderer = TerrainGLWindow::Get().renderer;
        ASSERT_TRUE(renderer);
        Cv::renderer = renderer;
        cache = std::make_unique<ModelCache>(renderer);
        Cv::modelCache = cache.get();
        Cv::detail.cities = 4;
        Frame::DeleteFrames();
        frame = Frame::CreateFrame(FrameId::Invalid, "planet", 0, 1e30);
        sbody = MakeBody(SystemBodyType::PLANET_TERRESTRIAL, 3);
        sbody->population = FixedOf(2.0);
        planet = std::make_unique<Planet>(sbody.get());
        planet->SetFrame(frame);
        station = std::make_unique<TestStation>();
        station->SetModel("city_block");
        station->SetFrame(frame);
        station->SetPosition(vector3d(0, sbody->GetRadius(), 0));
        station->UpdateInterpTransform(1.0);
    }
    void TearDown() override {
        CityOnPlanet::Uninit();
        station.reset();
        planet.reset();
        Frame::DeleteFrames();
        Cv::modelCache = nullptr;
        cache.reset();
        Cv::renderer = nullptr;
    }

    // Whether a ray straight down onto a building's top hits a geom.
    bool Collides(const CityOnPlanet::CityBuilding& b) {
        CollisionSpace* space = Frame::GetFrame(frame)->GetCollisionSpace();
        space->RebuildObjectTrees();
        const vector3d top = station->GetPosition() + vector3d(b.x, b.y, b.z);
        const vector3d up = top.Normalized();
        CollisionContact c;
        space->TraceRay(top + up * 500.0, -up, 1000.0, &c);
        return c.userData1 != nullptr;
    }

    Graphics::RendererOGL* renderer = nullptr;
    std::unique_ptr<ModelCache> cache;
    FrameId frame;
    std::unique_ptr<SystemBody> sbody;
    std::unique_ptr<Planet> planet;
    std::unique_ptr<TestStation> station;
};

} // namespace

// The shipped flavours: sizes largest first, buildings by name with their
// footprints from the collision boxes, kinds and idle animations.
TEST_F(CityTest, ShippedDefinitionsLoad) {
    // Stations grow cities only between Init and Uninit.
    EXPECT_FALSE(CityOnPlanet::MakeFor(planet.get(), station.get(), 1234));
    CityOnPlanet::Init();
    const auto& flavours = CityOnPlanet::GetFlavours();
    ASSERT_EQ(flavours.size(), 2u);
    const auto& city = flavours[0];
    ASSERT_EQ(city.sizes.size(), 4u);
    for (size_t i = 1; i < city.sizes.size(); ++i)
        EXPECT_GT(city.sizes[i - 1].population, city.sizes[i].population);
    ASSERT_EQ(city.buildings.size(), 5u);
    const struct {
        const char* model;
        int sizeX, sizeY, kind;
        bool idle;
    } expected[] = {{"city_block", 2, 1, 2, false},
                    {"city_factory", 2, 2, 2, true},
                    {"city_silo", 1, 1, 1, true},
                    {"city_spire", 1, 1, 3, false},
                    {"city_tower", 1, 1, 4, false}};
    for (size_t i = 0; i < 5; ++i) {
        const auto& def = city.buildings[i];
        EXPECT_EQ(def.model->GetName(), expected[i].model);
        EXPECT_EQ(def.sizeX, expected[i].sizeX) << expected[i].model;
        EXPECT_EQ(def.sizeY, expected[i].sizeY) << expected[i].model;
        EXPECT_EQ(def.kind, expected[i].kind) << expected[i].model;
        EXPECT_EQ(def.idleAnimation != nullptr, expected[i].idle) << expected[i].model;
    }
    EXPECT_FLOAT_EQ(city.buildings[4].atmoRarity, 1.5f);
    EXPECT_TRUE(CityOnPlanet::MakeFor(planet.get(), station.get(), 1234));
    EXPECT_FALSE(CityOnPlanet::MakeFor(station.get(), planet.get(), 1234));
    CityOnPlanet::Uninit();
    EXPECT_FALSE(CityOnPlanet::MakeFor(planet.get(), station.get(), 1234));
}

// Broken definition files: the file or the building is left out with the
// message, sizes are sorted, footprints clamped to 1..32 before they become
// bytes.
TEST_F(CityTest, BadDefinitionsAreReportedNotFatal) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("city_defs_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "configs" / "buildings");
    auto write = [&](const char* name, const char* text) {
        std::ofstream(dir / "configs" / "buildings" / name) << text;
    };
    write("a_syntax.json", "{ \"size\": [ ");
    write("b_nosize.json", R"({"buildings": {}})");
    write("c_nobuildings.json", R"({"size": []})");
    write("d_odd.json",
          R"({"size": [{"population": 0.1}, {"population": 1}, {"population": 10, "density": 2}],
        "buildings": {"big": {"model": "city_shack", "size-x": 260, "size-y": 0},
                      "bad": {"model": "city_shack", "size-x": "wide"},
                      "plain": {"model": "city_shack", "kind": "castle", "idle": "wave"}}})");
    write("e_notes.txt", "not a definition");
    FileSystem::FileSourceFS source(dir.string());
    FileSystem::gameDataFiles.PrependSource(&source);
    LogLines log;
    CityOnPlanet::Init();
    FileSystem::gameDataFiles.RemoveSource(&source);
    std::filesystem::remove_all(dir);

    EXPECT_EQ(log.Count("as a valid JSON file"), 1);
    EXPECT_EQ(log.Count("Missing city size definition array"), 1);
    EXPECT_EQ(log.Count("Missing city buildings object"), 1);
    EXPECT_EQ(log.Count("has higher population threshold"), 2);
    EXPECT_EQ(log.Count("will be truncated to 32x32c"), 1);
    EXPECT_EQ(log.Count("Couldn't parse building def 1"), 1);
    EXPECT_EQ(log.Count("Idle animation wave specified for building plain not found!"), 1);
    // The odd one (first by name) and the shipped flavours.
    const auto& flavours = CityOnPlanet::GetFlavours();
    ASSERT_EQ(flavours.size(), 3u);
    const auto& odd = flavours[0];
    ASSERT_EQ(odd.sizes.size(), 3u);
    EXPECT_EQ(odd.sizes[0].population, 10.0);
    EXPECT_EQ(odd.sizes[0].density, 2.0f);
    EXPECT_EQ(odd.sizes[2].population, 0.1);
    ASSERT_EQ(odd.buildings.size(), 2u);
    EXPECT_EQ(odd.buildings[0].sizeX, 32);
    EXPECT_EQ(odd.buildings[0].sizeY, 1);
    EXPECT_EQ(odd.buildings[1].kind, 0);
}

// Kind weights at t across the city, times the rarity.
TEST(CityKinds, WeightsByKind) {
    const struct {
        int32_t kind;
        float t, rarity, weight;
    } cases[] = {{3, 0.9f, 1.0f, 0.05f}, {5, 0.1f, 1.0f, 0.015f}, {1, 0.5f, 1.0f, 0.75f},
                 {2, 0.0f, 2.0f, 0.6f},  {4, 1.0f, 1.0f, 0.2f},   {0, 0.7f, 1.5f, 1.5f}};
    for (const auto& c : cases)
        EXPECT_NEAR(CityOnPlanet::KindWeight(c.kind, c.t, c.rarity), c.weight, 1e-6) << c.kind;
}

// One station seed on the shipped data gives one city (golden), the same on
// every visit; detail 0 keeps buildings 0, 16, 32 ... and only they collide.
TEST_F(CityTest, SameSeedSameCityAndDetailThinsIt) {
    CityOnPlanet::Init();
    std::vector<CityOnPlanet::CityBuilding> first;
    {
        CityOnPlanet city(planet.get(), station.get(), 1234);
        first = city.GetBuildings();
        ASSERT_GT(first.size(), 32u);
        EXPECT_EQ(city.GetVisibleBuildings().size(), first.size());
        EXPECT_GE(city.GetClipRadius(), 0.1f);
        for (const auto& b : first) {
            EXPECT_LE(vector3d(b.x, b.y, b.z).Length(), city.GetClipRadius() + 1e-3);
            EXPECT_LT(b.rotation, 4u);
        }
        // Golden, from the shipped definitions: the flavour, the count and
        // the first buildings (definition, quarter turns, place).
        EXPECT_EQ(city.GetFlavourIndex(), 0);
        EXPECT_NEAR(city.GetRadius(), 807.807465, 1e-5);
        EXPECT_EQ(first.size(), 260u);
        const struct {
            uint32_t def, rotation;
            float x, z;
        } golden[] = {{2, 0, -150.0f, -700.0f},
                      {4, 2, -100.0f, -700.0f},
                      {1, 2, -325.0f, -625.0f},
                      {0, 1, -225.0f, -650.0f}};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(first[i].defIndex, golden[i].def) << i;
            EXPECT_EQ(first[i].rotation, golden[i].rotation) << i;
            EXPECT_NEAR(first[i].x, golden[i].x, 0.01) << i;
            EXPECT_NEAR(first[i].z, golden[i].z, 0.01) << i;
            // Standing on the smooth ground, just below the station's level.
            EXPECT_NEAR(first[i].y, 0.0, 0.1) << i;
        }
        EXPECT_TRUE(Collides(first[5]));
    }
    // Deleting the city took its geoms out of the frame.
    EXPECT_FALSE(Collides(first[5]));

    Cv::detail.cities = 0;
    CityOnPlanet again(planet.get(), station.get(), 1234);
    ASSERT_EQ(again.GetBuildings().size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        const auto& a = first[i];
        const auto& b = again.GetBuildings()[i];
        EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z && a.defIndex == b.defIndex &&
                    a.rotation == b.rotation)
            << i;
    }
    const auto& visible = again.GetVisibleBuildings();
    ASSERT_EQ(visible.size(), (first.size() + 15) / 16);
    for (size_t k = 0; k < visible.size(); ++k)
        EXPECT_EQ(visible[k].geom, again.GetBuildings()[16 * k].geom);
    EXPECT_TRUE(Collides(again.GetBuildings()[16]));
    EXPECT_FALSE(Collides(again.GetBuildings()[5]));

    // Another seed, another city.
    CityOnPlanet other(planet.get(), station.get(), 99);
    EXPECT_FALSE(other.GetBuildings().size() == first.size() && other.GetBuildings()[0].x == first[0].x);
}

// No flavours: an empty city of clip radius 0.1 that draws nothing.
TEST_F(CityTest, NoFlavourNoBuildings) {
    CityOnPlanet city(planet.get(), station.get(), 1234);
    EXPECT_TRUE(city.GetBuildings().empty());
    EXPECT_FLOAT_EQ(city.GetClipRadius(), 0.1f);
    EXPECT_EQ(city.GetBoundingCentre().Length(), 0.0);
    city.Render(renderer, station.get(), matrix4x4d::Identity);
}

// A definition with a huge radius and no buildings: the grid stays within
// 10 km and every cell is discarded.
TEST_F(CityTest, HugeEmptyFlavourIsBounded) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("city_huge_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "huge.json") << R"({"size": [{"population": 0, "baseSize": 1e12, "density": 5}],
        "buildings": {}})";
    FileSystem::FileSourceFS source(dir.string());
    FileSystem::gameDataFiles.PrependSource(&source);
    CityOnPlanet::LoadCityDefinition("huge.json");
    FileSystem::gameDataFiles.RemoveSource(&source);
    std::filesystem::remove_all(dir);
    ASSERT_EQ(CityOnPlanet::GetFlavours().size(), 1u);
    CityOnPlanet city(planet.get(), station.get(), 7);
    // 10 km plus the station's own cells (city_block: 2 x 1).
    EXPECT_DOUBLE_EQ(city.GetRadius(), 10050.0);
    EXPECT_TRUE(city.GetBuildings().empty());
    EXPECT_FLOAT_EQ(city.GetClipRadius(), 0.1f);
}

// Drawn from above, the city shows buildings and counts them; turned away,
// it adds nothing.
TEST_F(CityTest, DrawnFromAboveAndCulledWhenOutOfView) {
    CityOnPlanet::Init();
    CityOnPlanet city(planet.get(), station.get(), 1234);
    auto target = MakePixelTarget(renderer, TerrainGLWindow::kSize, TerrainGLWindow::kSize);
    ASSERT_TRUE(target);
    // The camera 3 km above the station, looking down on it (-y ahead).
    matrix4x4d toCamera = matrix4x4d::Identity;
    toCamera.SetTranslate(-(station->GetPosition() + vector3d(0, 3000, 0)));
    matrix4x4d down = matrix4x4d::Identity;
    down.RotateX(-M_PI / 2);
    const matrix4x4d viewTransform = down * toCamera;
    renderer->SetPerspectiveProjection(60.0f, 1.0f, 10.0f, 10000.0f);
    renderer->SetAmbientColor(Color4ub(200, 200, 200, 255));
    renderer->SetLights(0, nullptr);
    auto& stats = renderer->GetStats();
    const int32_t buildings = stats.GetStatCount(Graphics::Stats::STAT_BUILDINGS);
    const int32_t cities = stats.GetStatCount(Graphics::Stats::STAT_CITIES);
    BeginPixelFrame(renderer, target.get(), Color4ub(0, 0, 0, 255));
    city.Render(renderer, station.get(), viewTransform);
    const PixelImage image = ReadPixelFrame(renderer, target.get());
    EXPECT_EQ(stats.GetStatCount(Graphics::Stats::STAT_CITIES), cities + 1);
    const int32_t drawn = stats.GetStatCount(Graphics::Stats::STAT_BUILDINGS) - buildings;
    EXPECT_GT(drawn, 50);
    EXPECT_LE(drawn, int32_t(city.GetVisibleBuildings().size()));
    int lit = 0;
    for (int y = 0; y < TerrainGLWindow::kSize; ++y)
        for (int x = 0; x < TerrainGLWindow::kSize; ++x)
            lit += image.At(x, y)[0] + image.At(x, y)[1] + image.At(x, y)[2] > 30 ? 1 : 0;
    EXPECT_GT(lit, 100);

    // Looking up into the sky: nothing drawn, nothing counted.
    matrix4x4d up = matrix4x4d::Identity;
    up.RotateX(M_PI / 2);
    city.Render(renderer, station.get(), up * toCamera);
    EXPECT_EQ(stats.GetStatCount(Graphics::Stats::STAT_CITIES), cities + 1);
    EXPECT_EQ(stats.GetStatCount(Graphics::Stats::STAT_BUILDINGS) - buildings, drawn);
}

// A detail change re-selects at the next draw (vanished buildings no longer
// collide); idle animations stand still over a step of no time and run ten
// times as far over a step at 10x; a draw shows them where they are.
TEST_F(CityTest, DetailChangeAtDrawAndIdleAnimationsFollowGameTime) {
    CityOnPlanet::Init();
    CityOnPlanet city(planet.get(), station.get(), 1234);
    ASSERT_EQ(city.GetVisibleBuildings().size(), city.GetBuildings().size());
    EXPECT_TRUE(Collides(city.GetBuildings()[5]));
    matrix4x4d toCamera = matrix4x4d::Identity;
    toCamera.SetTranslate(-(station->GetPosition() + vector3d(0, 3000, 0)));
    matrix4x4d down = matrix4x4d::Identity;
    down.RotateX(-M_PI / 2);
    renderer->SetPerspectiveProjection(60.0f, 1.0f, 10.0f, 10000.0f);

    SceneGraph::Animation* idle = CityOnPlanet::GetFlavours()[0].buildings[2].idleAnimation;
    ASSERT_TRUE(idle);
    idle->SetProgress(0.0);
    Cv::detail.cities = 3;
    city.AdvanceAnimations(StepContext::AtRate(0).length);
    city.Render(renderer, station.get(), down * toCamera);
    EXPECT_EQ(city.GetVisibleBuildings().size(), (city.GetBuildings().size() + 1) / 2);
    EXPECT_FALSE(Collides(city.GetBuildings()[5]));
    EXPECT_TRUE(Collides(city.GetBuildings()[4]));
    EXPECT_EQ(idle->GetProgress(), 0.0);
    city.AdvanceAnimations(StepContext::AtRate(1).length);
    city.Render(renderer, station.get(), down * toCamera);
    const double one = idle->GetProgress();
    EXPECT_NEAR(one, 1.0 / 60.0 / idle->GetDuration(), 1e-6);
    city.AdvanceAnimations(StepContext::AtRate(10).length);
    city.Render(renderer, station.get(), down * toCamera);
    EXPECT_NEAR(idle->GetProgress() - one, 10.0 * one, 1e-6);
    renderer->FlushCommandBuffers();
}
