#include "UiLuaTest.h"

#include "ui/ImGuiStyleStack.h"

#include <cmath>
#include <string>

namespace {

// The radar drawn by a script in a real ImGui frame; the rings are counted
// from the vertices its draw list gained.
class RadarWidgetTest : public UiLuaTest {
protected:
    void SetUp() override {
        UiLuaTest::SetUp();
        ASSERT_EQ(Run("radar = require('CvGui.Modules.RadarWidget')() radar.size = Vector2(200, 150)"), "");
    }

    // Vertices the radar added with the given zoom settings (a Lua
    // expression each), or -1 when the script failed.
    int DrawVertices(const std::string& zoom, const std::string& minZoom = "0",
                     const std::string& maxZoom = "0") {
        CvGui::StyleStack::Reset();
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(300, 200));
        ImGui::Begin("radar", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoSavedSettings);
        const int before = ImGui::GetWindowDrawList()->VtxBuffer.Size;
        const std::string error = Run("radar.zoom = " + zoom + " radar.minZoom = " + minZoom +
                                      " radar.maxZoom = " + maxZoom + " radar:Draw()");
        const int after = ImGui::GetWindowDrawList()->VtxBuffer.Size;
        ImGui::End();
        ImGui::Render();
        EXPECT_EQ(error, "");
        return error.empty() ? after - before : -1;
    }
};

TEST_F(RadarWidgetTest, RingsAtPowersOfTwoWithinTheScope) {
    const int none = DrawVertices("0");
    const int one = DrawVertices("1000") - none; // 1000 at the full radius
    ASSERT_GT(one, 0);
    const struct {
        const char* zoom;
        int rings;
    } cases[] = {{"8000", 4}, {"5000", 3}, {"9000", 4}, {"0", 0}, {"0/0", 0}, {"math.huge", 0}, {"-5", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(DrawVertices(c.zoom) - none, c.rings * one) << c.zoom;
}

// Zooms below 1000 draw no rings, so the vertices counted are the gauge's.
TEST_F(RadarWidgetTest, GaugeLevelOnlyBetweenOrderedLimits) {
    const int track = DrawVertices("0.001", "0.001", "1");
    const int half = DrawVertices("0.0316", "0.001", "1") - track;
    const int full = DrawVertices("1", "0.001", "1") - track;
    EXPECT_GT(half, 0);
    EXPECT_GT(full, half);
    EXPECT_EQ(DrawVertices("100", "0.001", "1") - track, full) << "clamped to a quarter turn";
    // Equal limits, a zero limit, inverted limits or a zoom that is not a
    // number show no level and never hang.
    const struct {
        const char *zoom, *minZoom, *maxZoom;
    } empty[] = {
        {"5", "5", "5"}, {"5", "0", "100"}, {"5", "100", "1"}, {"0/0", "1", "100"}, {"-1", "1", "100"}};
    for (const auto& c : empty)
        EXPECT_EQ(DrawVertices(c.zoom, c.minZoom, c.maxZoom), track)
            << c.zoom << " " << c.minZoom << " " << c.maxZoom;
}

TEST_F(RadarWidgetTest, ScriptSurface) {
    ASSERT_EQ(Run("r = require('CvGui.Modules.RadarWidget')() assert(r.zoom == 0 and r.size.x == 0) "
                  "r.size = Vector2(100, 60) assert(r.radius.x == 48 and r.radius.y == 18) "
                  "r.maxZoom = 2.5 assert(r.maxZoom == 2.5)"),
              "");
    // Attribute errors are the assigning script's own errors.
    EXPECT_NE(Run("r.radius = Vector2(1, 1)").find("Attempt to call undefined setter for property radius"),
              std::string::npos);
    EXPECT_NE(Run("r.size = 5"), "");
    EXPECT_TRUE(FatalMessages().empty());
    DrawVertices("1000");
    ASSERT_EQ(Run("assert(radar.center.x == 108 and radar.center.y == 83)"), "");
}

} // namespace
