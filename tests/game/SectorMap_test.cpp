/*
 * Drives the sector map through its public calls and checks the camera state that results. Tests
 * build a map through the fixture, write straight into its input bindings or the mouse wheel
 * field, call Update with a chosen time step, then compare goals, position and zoom. The fixture
 * owns the settings and the input manager, and the map's context carries raw pointers to both, so
 * Make has to run before Context is of use. Other tests hand the map JSON documents, sizes and
 * paths and check which it refuses.
 */
#include "game/views/SectorMap.h"

#include "../galaxy/GalaxyTestSetup.h"
#include "app/GameConfig.h"
#include "app/InputManager.h"
#include "core/SavedGameCorruptException.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace {

// A map without renderer or UI: camera, input, cache and searches only.
class SectorMapTest : public ::testing::Test {
protected:
    // Each call replaces config and input, so a map from an earlier call must be gone by then: its
    // context points at the old ones.
    std::unique_ptr<SectorMap> Make(const GameConfig::OverrideMap& settings = {}) {
        config = std::make_unique<GameConfig>(settings);
        input = std::make_unique<Input::Manager>(config.get(), nullptr);
        SectorMap::RegisterInputBindings(input.get());
        return std::make_unique<SectorMap>(Context());
    }

    SectorMapContext Context() {
        SectorMapContext context;
        context.galaxy = TestGalaxy();
        context.input = input.get();
        context.config = config.get();
        return context;
    }

    // Members are destroyed in reverse order, so the input manager goes before the config it was
    // given a pointer to.
    std::unique_ptr<GameConfig> config;
    std::unique_ptr<Input::Manager> input;
};

TEST_F(SectorMapTest, DefaultsComeFromTheSettingsWithinTheirLimits) {
    // wantZoom is the setting as kept, wantClamped what GetClampedZoom makes of it: 0.1 is
    // accepted but clamps to 1. A rotation of -170 lies on the limit and is still taken.
    struct Case {
        const char *rotX, *zoom;
        float wantRotX, wantZoom, wantClamped;
    } cases[] = {
        {"-10.0", "2.0", -10.0f, 2.0f, 2.0f},
        {"-170", "0.1", -170.0f, 0.1f, 1.0f},
        // Outside their limits the settings start with their defaults.
        {"20", "9", -10.0f, 2.0f, 2.0f},
        {"-200", "0", -10.0f, 2.0f, 2.0f},
    };
    for (const Case& c : cases) {
        auto map = Make({{"SectorViewXRotation", c.rotX}, {"SectorViewZoom", c.zoom}});
        EXPECT_FLOAT_EQ(map->GetRotX(), c.wantRotX) << c.rotX;
        EXPECT_FLOAT_EQ(map->GetZoom(), c.wantZoom) << c.zoom;
        EXPECT_FLOAT_EQ(map->GetClampedZoom(), c.wantClamped) << c.zoom;
        EXPECT_FLOAT_EQ(map->GetPosition().x, 0.0f);
    }
}

// One second of w at 60 frames and zoom 2 moves the goal 2 sector units
// along y; a wheel notch lowers the goal zoom by 0.45; the pitch goal
// stays within its limits.
TEST_F(SectorMapTest, InputStepsTheGoals) {
    auto map = Make();
    map->GetInputBinding().moveForward->value = 1.0f;
    for (int i = 0; i < 60; ++i)
        map->Update(1.0f / 60.0f);
    // The binding holds its value until written again; left at 1 it would keep moving the goal in
    // the updates below.
    map->GetInputBinding().moveForward->value = 0.0f;
    EXPECT_NEAR(map->GetGoalPosition().y, 2.0f, 1e-4f);
    EXPECT_NEAR(map->GetGoalPosition().x, 0.0f, 1e-6f);
    EXPECT_TRUE(map->IsManualMove());

    const float zoom = map->GetGoalZoom();
    input->mouseWheel = 1;
    map->Update(1.0f / 60.0f);
    input->mouseWheel = 0;
    EXPECT_NEAR(map->GetGoalZoom(), zoom - 0.45f, 1e-5f);

    map->GetInputBinding().pitch->value = 1.0f;
    // 400 frames are about 6.7 s, long enough for the second loop to cross the 160 degrees from
    // -10 down to -170.
    for (int i = 0; i < 400; ++i)
        map->Update(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(map->GetGoalRotX(), -10.0f);
    map->GetInputBinding().pitch->value = -1.0f;
    for (int i = 0; i < 400; ++i)
        map->Update(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(map->GetGoalRotX(), -170.0f);
}

TEST_F(SectorMapTest, SaveAndRestoreKeepTheCamera) {
    auto map = Make();
    nlohmann::json saved = nlohmann::json::object();
    map->SaveToJson(saved);
    saved["sector_map"]["zoom"] = 50.0;
    saved["sector_map"]["pos_x"] = 1.25;
    auto restored = std::make_unique<SectorMap>(saved, Context());
    EXPECT_FLOAT_EQ(restored->GetZoom(), 50.0f);
    EXPECT_FLOAT_EQ(restored->GetPosition().x, 1.25f);
    // Loading keeps the saved zoom of 50 as it is; the first Update brings the goal down to 46.
    restored->Update(0.001f);
    EXPECT_FLOAT_EQ(restored->GetGoalZoom(), 46.0f);

    nlohmann::json again = nlohmann::json::object();
    restored->SaveToJson(again);
    // The flag is stored as a number: a JSON true would not compare equal to 1.
    EXPECT_EQ(again["sector_map"]["detail_box_visible"], 1);
}

TEST_F(SectorMapTest, CorruptSavesAreRefused) {
    // The map is dropped at once; the call is made for the config and input that Context hands out
    // below.
    Make();
    nlohmann::json good = nlohmann::json::object();
    SectorMap(Context()).SaveToJson(good);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const nlohmann::json bad[] = {
        nlohmann::json::object(),
        nlohmann::json::array(),
        {{"sector_map", {{"pos_x", 1.0}}}},
        {{"sector_map",
          {{"pos_x", "1"},
           {"pos_y", 0},
           {"pos_z", 0},
           {"rot_x", 0},
           {"rot_z", 0},
           {"zoom", 1},
           {"detail_box_visible", 1}}}},
        {{"sector_map",
          {{"pos_x", 0},
           {"pos_y", 0},
           {"pos_z", 0},
           {"rot_x", 0},
           {"rot_z", 0},
           {"zoom", nan},
           {"detail_box_visible", 1}}}},
    };
    // dump writes NaN as null, so a failure of the last document shows its zoom as null.
    for (const nlohmann::json& doc : bad)
        EXPECT_THROW(SectorMap(doc, Context()), SavedGameCorruptException) << doc.dump();
    // A document the map wrote itself loads with the same context, so the throws above come from
    // the documents.
    EXPECT_NO_THROW(SectorMap(good, Context()));
}

TEST_F(SectorMapTest, SizesAndPathsAreChecked) {
    auto map = Make();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const vector2d size : {vector2d(0, 10), vector2d(10, -1), vector2d(nan, 10)})
        EXPECT_FALSE(map->SetSize(size));
    EXPECT_TRUE(map->SetSize(vector2d(100000, 10)));
    // A path without a system, or with an index its sector does not have, is never the centre, and
    // going to the latter leaves the goal alone.
    EXPECT_FALSE(map->IsCenteredOn(SystemPath(0, 0, 0)));
    EXPECT_FALSE(map->IsCenteredOn(SystemPath(0, 0, 0, 9999)));
    map->GotoSystemPath(SystemPath(0, 0, 0, 9999));
    EXPECT_FLOAT_EQ(map->GetGoalPosition().x, 0.0f);
    map->GotoSystemPath(SystemPath(0, 0, 0, 0));
    // GotoSystemPath sets the goal; these two seconds of updates let the position reach it.
    for (int i = 0; i < 10; ++i)
        map->Update(0.2f);
    EXPECT_TRUE(map->IsCenteredOn(SystemPath(0, 0, 0, 0)));
}

TEST_F(SectorMapTest, NearestSystemAndNameSearch) {
    auto map = Make();
    const SystemPath sol(0, 0, 0, 0);
    // NearestSystemToPos takes sector units, hence the division.
    const vector3f solPos = map->GetSystemPosition(sol) / Sector::SIZE;
    EXPECT_EQ(map->NearestSystemToPos(solPos), sol);
    // Far outside the galaxy nothing is found.
    const SystemPath none = map->NearestSystemToPos(vector3f(100000.5f, 0.5f, 0.5f));
    EXPECT_EQ(none.systemIndex, SystemPath::Unset);

    const std::vector<SystemPath> found = map->SearchNearbyStarSystemsByName("sOl");
    EXPECT_EQ(std::count(found.begin(), found.end(), sol), 1);
    EXPECT_TRUE(map->SearchNearbyStarSystemsByName("zzzzqqq").empty());
}

} // namespace
