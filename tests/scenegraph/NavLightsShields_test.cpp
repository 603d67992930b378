#include "ModelLoaderSupport.h"

#include "core/SavedGameCorruptException.h"
#include "graphics/Graphics.h"
#include "scenegraph/Billboard.h"
#include "scenegraph/Group.h"
#include "scenegraph/ModelCache.h"
#include "scenegraph/NavLights.h"
#include "scenegraph/Shields.h"
#include "scenegraph/StaticGeometry.h"

#include <functional>

#include <nlohmann/json.hpp>

namespace {

using SceneGraph::NavLights;

class LightsTest : public ModelLoaderTest {
protected:
    static void SetUpTestSuite() {
        ModelLoaderTest::SetUpTestSuite();
        NavLights::Init(s_renderer);
        Shields::Init(s_renderer);
        s_cache = new ModelCache(s_renderer);
    }
    static void TearDownTestSuite() {
        delete s_cache;
        s_cache = nullptr;
        NavLights::Uninit();
        Shields::Uninit();
    }
    std::unique_ptr<SceneGraph::Model> Instance() {
        return std::unique_ptr<SceneGraph::Model>(s_cache->FindModel("testship")->MakeInstance());
    }
    // The light's billboard's mask by the name of its node.
    static uint32_t Shown(const NavLights& lights, uint32_t group, size_t index) {
        return lights.GetGroups().at(group).at(index).billboard->GetNodeMask();
    }
    // A frame drawn into a 64-pixel target read back: a camera at the origin
    // looking down -z, 60 degrees high, no lights but full ambient.
    PixelImage Frame(const std::function<void()>& draw) {
        auto target = MakePixelTarget(s_renderer, 64, 64);
        EXPECT_NE(target, nullptr);
        s_renderer->SetLights(0, nullptr);
        s_renderer->SetAmbientColor(Color4ub(255, 255, 255, 255));
        BeginPixelFrame(s_renderer, target.get(), Color4ub(0, 0, 0, 255));
        s_renderer->SetProjection(Graphics::PerspectiveMatrix(float(M_PI / 3), 1.0f, 0.1f, 1000.0f, false));
        draw();
        PixelImage image = ReadPixelFrame(s_renderer, target.get());
        s_renderer->SetRenderTarget(nullptr);
        s_renderer->FlushCommandBuffers();
        return image;
    }
    // Pixels of b that differ from a, summed by channel.
    static std::array<int, 3> Added(const PixelImage& a, const PixelImage& b) {
        std::array<int, 3> sum{};
        for (size_t i = 0; i < a.rgba.size(); i += 4)
            for (size_t c = 0; c < 3; c++)
                sum[c] += std::max(0, int(b.rgba[i + c]) - int(a.rgba[i + c]));
        return sum;
    }
    static matrix4x4f At(float x, float y, float z) {
        matrix4x4f m = matrix4x4f::Identity;
        m.SetTranslate(vector3f(x, y, z));
        return m;
    }
    static inline ModelCache* s_cache = nullptr;
};

TEST_F(LightsTest, LightsBlinkByTheirMaskOverThePeriod) {
    auto model = Instance();
    NavLights lights(model.get(), 2.0f);
    // red (0x0F), green (0xF0) and the plain light (0xFF) in group 0, the pad in group 2.
    ASSERT_EQ(lights.GetGroups().at(0).size(), 3u);
    ASSERT_EQ(lights.GetGroups().at(2).size(), 1u);
    EXPECT_EQ(lights.GetGroups().at(2)[0].mask, 0xF8);
    EXPECT_EQ(lights.GetGroups().at(2)[0].color, NavLights::NAVLIGHT_STATIC);

    struct Case {
        float time; // clock after the step
        uint32_t red, green, pad;
    } cases[] = {{0.1f, 2, 0, 0}, {0.9f, 2, 0, 2}, {1.1f, 0, 2, 2}, {1.9f, 0, 2, 2}, {2.1f, 2, 0, 0}};
    lights.SetEnabled(true);
    float clock = 0.0f;
    for (const Case& c : cases) {
        lights.Update(c.time - clock);
        clock = c.time;
        EXPECT_EQ(Shown(lights, 0, 0), c.red) << c.time;
        EXPECT_EQ(Shown(lights, 0, 1), c.green) << c.time;
        EXPECT_EQ(Shown(lights, 2, 0), c.pad) << c.time;
    }
    // Off lights never show; disabled ones are hidden and keep their clock.
    lights.SetColor(0, NavLights::NAVLIGHT_OFF);
    lights.Update(0.0f);
    EXPECT_EQ(Shown(lights, 0, 2), 0u);
    lights.SetEnabled(false);
    lights.Update(0.5f);
    EXPECT_EQ(Shown(lights, 2, 0), 0u);
    EXPECT_FLOAT_EQ(lights.GetTime(), 2.1f);
    // Switched on and off again, they show and hide again, each time.
    lights.SetColor(0, NavLights::NAVLIGHT_LEFT_OR_OCCUPIED);
    for (int round = 0; round < 2; round++) {
        lights.SetEnabled(true);
        lights.Update(0.0f);
        EXPECT_EQ(Shown(lights, 0, 0), 2u) << round;
        lights.SetEnabled(false);
        lights.Update(0.0f);
        EXPECT_EQ(Shown(lights, 0, 0), 0u) << round;
    }
    // Colours 4 to 14 and unknown groups are ignored.
    lights.SetColor(2, 7);
    lights.SetColor(9, NavLights::NAVLIGHT_DOCKING);
    EXPECT_EQ(lights.GetGroups().at(2)[0].color, NavLights::NAVLIGHT_STATIC);
}

// A billboard under a node every instance shares would show in all of them.
TEST_F(LightsTest, LightsHangOnlyUnderTheInstancesOwnNodes) {
    SceneGraph::Model model(s_renderer, "hand-made");
    auto* own = new SceneGraph::Group(s_renderer);
    own->SetName("navlight_own");
    auto* shared = new SceneGraph::Group(s_renderer);
    auto* sharedHolder = new SceneGraph::Group(s_renderer);
    sharedHolder->SetName("navlight_shared");
    shared->AddChild(sharedHolder);
    shared->ShareWithCopies();
    model.GetRoot()->AddChild(own);
    model.GetRoot()->AddChild(shared);
    NavLights lights(&model, 2.0f);
    ASSERT_EQ(lights.GetGroups().at(0).size(), 1u);
    EXPECT_EQ(own->GetNumChildren(), 1u);
    EXPECT_EQ(sharedHolder->GetNumChildren(), 0u);
}

TEST_F(LightsTest, LightsSaveAndLoadTheirClock) {
    auto model = Instance();
    NavLights lights(model.get(), 2.2f);
    nlohmann::json saved = nlohmann::json::object();
    lights.SetEnabled(true);
    lights.Update(0.75f);
    lights.SaveToJson(saved);
    NavLights restored(model.get(), 2.2f);
    restored.LoadFromJson(saved);
    nlohmann::json again = nlohmann::json::object();
    restored.SaveToJson(again);
    EXPECT_EQ(saved, again);
    for (const char* bad : {R"({})", R"({"nav_lights": {"time": "x", "enabled": true}})",
                            R"({"nav_lights": {"time": 1, "enabled": 1}})"})
        EXPECT_THROW(restored.LoadFromJson(nlohmann::json::parse(bad)), SavedGameCorruptException) << bad;
}

TEST_F(LightsTest, LightsThatOutliveTheirListLeaveTheTree) {
    auto model = Instance();
    {
        NavLights lights(model.get(), 2.0f);
        lights.Update(0.1f);
    }
    // No billboard is left to write into the gone list.
    EXPECT_TRUE(Find(model.get(), "", SceneGraph::FindNodeVisitor::NAME_PREFIX).size() > 0);
    for (SceneGraph::Node* node : Find(model.get(), "navlight_"))
        EXPECT_EQ(static_cast<SceneGraph::Group*>(node)->GetNumChildren(), 0u);
    model->Render(matrix4x4f::Identity);
}

TEST_F(LightsTest, ShieldHitsExpireAfterASecondAcrossTheTickWrap) {
    static uint32_t now = 0;
    Shields::ticks = [] { return now; };
    auto model = Instance();
    Shields shields;
    shields.CollectShieldNodes(model.get());
    ASSERT_GT(shields.GetShields().size(), 0u);
    EXPECT_EQ(shields.GetNumMaterials(), 1u); // every mesh has tangents: one shared clone
    now = 0xFFFFFF00u;                        // the tick counter wraps during the hits' life
    for (int i = 0; i < 10; i++)
        shields.AddHit(vector3d(i, 0, 0));
    shields.SetEnabled(true);
    now += 1000;
    shields.Update(0.0f, 1.0f);
    EXPECT_EQ(shields.GetHits().size(), 10u); // end is not earlier than now yet
    EXPECT_EQ(shields.GetShields()[0].mesh->GetNodeMask(), 2u);
    now += 1;
    shields.Update(0.0f, 0.0f);
    EXPECT_TRUE(shields.GetHits().empty());
    EXPECT_EQ(shields.GetShields()[0].mesh->GetNodeMask(), 0u);

    nlohmann::json saved = nlohmann::json::object();
    shields.SaveToJson(saved);
    Shields restored;
    restored.CollectShieldNodes(model.get());
    restored.LoadFromJson(saved);
    nlohmann::json again = nlohmann::json::object();
    restored.SaveToJson(again);
    EXPECT_EQ(saved, again);
    EXPECT_THROW(restored.LoadFromJson(nlohmann::json::parse(R"({"enabled": 1, "shield_array": []})")),
                 SavedGameCorruptException);
    Shields::ticks = nullptr;
}

} // namespace

namespace {

TEST_F(LightsTest, ThePlaceholderModelIsDrawn) {
    std::unique_ptr<SceneGraph::Model> error(s_cache->FindModel("error")->MakeInstance());
    const PixelImage empty = Frame([] {});
    const PixelImage drawn = Frame([&] { error->Render(At(0, 0, -5)); });
    const std::array<int, 3> added = Added(empty, drawn);
    EXPECT_GT(added[0] + added[1] + added[2], 255 * 100);
}

// The red light sits left of the centre, the green one right of it; each
// shows in its half of the blink period.
TEST_F(LightsTest, LightsShowInTheirBlinkPhase) {
    auto model = Instance();
    NavLights lights(model.get(), 2.0f);
    auto draw = [&] {
        model->Render(At(0, 0, -20));
        lights.Render(s_renderer);
    };
    lights.SetEnabled(false);
    lights.Update(0.0f);
    const PixelImage dark = Frame(draw);
    lights.SetEnabled(true);
    lights.Update(0.1f);
    const PixelImage redPhase = Frame(draw);
    lights.Update(1.0f);
    const PixelImage greenPhase = Frame(draw);

    // The light added in a band of columns, in full pixels per channel. The
    // billboards are wide: the bands sit outside the central lights.
    auto band = [&dark](const PixelImage& lit, int x0, int x1) {
        std::array<int, 3> sum{};
        for (int y = 0; y < 64; y++)
            for (int x = x0; x < x1; x++)
                for (int c = 0; c < 3; c++)
                    sum[c] += std::max(0, int(lit.At(x, y)[c]) - int(dark.At(x, y)[c]));
        for (int& channel : sum)
            channel /= 255;
        return sum;
    };
    const auto redLeft = band(redPhase, 6, 14), redRight = band(redPhase, 50, 58);
    EXPECT_GT(redLeft[0], 10);
    EXPECT_GT(redLeft[0], 3 * redLeft[1]);
    EXPECT_LT(redRight[0] + redRight[1], 2);
    const auto greenLeft = band(greenPhase, 6, 14), greenRight = band(greenPhase, 50, 58);
    EXPECT_GT(greenRight[1], 10);
    EXPECT_GT(greenRight[1], 3 * greenRight[0]);
    EXPECT_LT(greenLeft[0] + greenLeft[1], 2);
}

TEST_F(LightsTest, AHitLightsTheShield) {
    static uint32_t now = 5000;
    Shields::ticks = [] { return now; };
    auto model = Instance();
    Shields shields;
    shields.CollectShieldNodes(model.get());
    shields.SetEnabled(true);
    shields.Update(0.0f, 1.0f);
    auto draw = [&] { model->Render(At(0, 0, -12)); };
    const PixelImage quiet = Frame(draw);
    shields.AddHit(vector3d(0, 0, 1));
    now += 100;
    shields.Update(0.0f, 1.0f);
    const PixelImage hit = Frame(draw);
    const std::array<int, 3> added = Added(quiet, hit);
    EXPECT_GT(added[0] + added[1] + added[2], 255 * 4);
    Shields::ticks = nullptr;
}

} // namespace
