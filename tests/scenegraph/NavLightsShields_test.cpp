#include "ModelLoaderSupport.h"

#include "core/SavedGameCorruptException.h"
#include "scenegraph/Billboard.h"
#include "scenegraph/ModelCache.h"
#include "scenegraph/NavLights.h"
#include "scenegraph/Shields.h"
#include "scenegraph/StaticGeometry.h"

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
    // Colours 4 to 14 and unknown groups are ignored.
    lights.SetColor(2, 7);
    lights.SetColor(9, NavLights::NAVLIGHT_DOCKING);
    EXPECT_EQ(lights.GetGroups().at(2)[0].color, NavLights::NAVLIGHT_STATIC);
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
        lights.SetEnabled(true);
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
