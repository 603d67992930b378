/*
 * Drives a circular slider, an increment drag and a radial menu with a simulated mouse, through
 * direct calls and from Lua. Each test hands its drawing code to Frame, which runs it inside one
 * window; the widget's answer lands in a local that the test checks afterwards. ImGui carries
 * hover, press and popup state from frame to frame, so the order of the Frame calls matters as
 * much as their arguments.
 */
#include "UiLuaTest.h"

#include "ui/ImGuiStyleStack.h"
#include "ui/widgets/RadialWidgets.h"

#include <imgui_internal.h>

#include <functional>

namespace {

class RadialWidgetsTest : public UiLuaTest {
protected:
    // The mouse state goes in before NewFrame, which is where ImGui turns it into hovers and
    // clicks for body to see.
    void Frame(ImVec2 mouse, bool down, const std::function<void()>& body) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse;
        io.MouseDown[0] = down;
        io.DeltaTime = 1.0f / 60.0f;
        CvGui::StyleStack::Reset();
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(300, 200));
        ImGui::Begin("widgets", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoSavedSettings);
        body();
        ImGui::End();
        ImGui::Render();
    }
};

// One click on the right arrow steps by the increment 0.1 rounded up; the
// upper limit holds.
TEST_F(RadialWidgetsTest, IncrementDragArrowStepsByOne) {
    double value = 5.0;
    int result = 0;
    ImVec2 arrow;
    auto draw = [&] {
        const ImVec2 screen = ImGui::GetCursorScreenPos();
        const float h = ImGui::GetFrameHeight();
        // Centre of a square button at the right end of the item: with a frame height of 20, the
        // point lies 10 pixels in from the right edge.
        arrow = ImVec2(screen.x + ImGui::CalcItemWidth() - h / 2, screen.y + h / 2);
        result = CvGui::IncrementDrag("speed", &value, 1.0f, 0.0, 6.0, "%.1f", false);
    };
    // These frames fill in arrow, which only draw can work out, and give ImGui a window layout to
    // test the pointer against.
    Frame(ImVec2(-100, -100), false, draw);
    Frame(ImVec2(-100, -100), false, draw);
    Frame(arrow, false, draw);
    EXPECT_EQ(result, 0);
    // ImGui's repeating buttons press on release for a short click.
    Frame(arrow, true, draw);
    Frame(arrow, false, draw);
    EXPECT_EQ(value, 6.0);
    // Each frame overwrites result, so this 1 comes from the release frame alone.
    EXPECT_EQ(result, 1);
    Frame(arrow, true, draw);
    Frame(arrow, false, draw);
    EXPECT_EQ(value, 6.0) << "held at the maximum";
}

TEST_F(RadialWidgetsTest, RadialMenuSelectsTheSliceUnderTheMouse) {
    // The addresses only serve as distinct texture ids; no renderer reads them.
    int dummy[4] = {};
    const std::vector<ImTextureID> textures = {&dummy[0], &dummy[1], &dummy[2], &dummy[3]};
    const std::vector<std::pair<ImVec2, ImVec2>> uvs(4, {ImVec2(0, 0), ImVec2(1, 1)});
    const std::vector<ImU32> colors(4, IM_COL32_WHITE);
    const std::vector<const char*> tooltips = {"a", "b", "c", "d"};
    const ImVec2 c(150, 100);
    int result = -1;
    auto draw = [&] {
        // Opened once and then left open, so later cases move the mouse over the same popup.
        if (!ImGui::IsPopupOpen("radial"))
            ImGui::OpenPopup("radial");
        result = CvGui::RadialMenu(c, "radial", 0, textures, uvs, colors, tooltips, 32, 4);
    };
    // Four slices of a quarter turn: +x is item 1, +y (down) item 2; inside
    // the inner radius (0.55 * 40 = 22) nothing is selected.
    const std::pair<ImVec2, int> cases[] = {
        {ImVec2(c.x + 100, c.y), 1}, {ImVec2(c.x, c.y + 60), 2}, {ImVec2(c.x - 30, c.y), 3},
        {ImVec2(c.x, c.y - 300), 4}, {ImVec2(c.x + 5, c.y), 0},
    };
    // Beyond the inner radius only direction counts: item 4 is expected at y = 100 - 300 = -200,
    // outside the window.
    for (const auto& [mouse, expected] : cases) {
        Frame(mouse, false, draw);
        Frame(mouse, false, draw);
        EXPECT_EQ(result, expected) << mouse.x << "," << mouse.y;
    }
    // A popup that was never opened yields 0.
    Frame(ImVec2(0, 0), false,
          [&] { result = CvGui::RadialMenu(c, "closed", 0, textures, uvs, colors, tooltips, 32, 4); });
    EXPECT_EQ(result, 0);
}

TEST_F(RadialWidgetsTest, LuaFrontEndsOfTheWidgets) {
    ASSERT_EQ(Run("ui = require 'CvGui'"), "");
    Frame(ImVec2(0, 0), false, [&] {
        EXPECT_EQ(Run("assert(ui.CircularSlider(Vector2(50, 50), 0.5, 0, 1) == nil)"), "");
        EXPECT_EQ(
            Run("local v, r = ui.IncrementDrag('n', 3, 1, 0, 10, '%.0f', true) assert(v == 3 and r == nil)"),
            "");
        EXPECT_EQ(Run("assert(ui.RadialMenu(Vector2(0, 0), 'none', 0, {}, {}, {}, 32, 4) == 0)"), "");
        // Bad arguments raise an error even though this popup is not open.
        EXPECT_NE(Run("ui.RadialMenu(Vector2(0, 0), 'none', 0, {}, {}, {}, 1e6, 4)")
                      .find("icon size 1000000 is out of range"),
                  std::string::npos);
        EXPECT_NE(
            Run("ui.RadialMenu(Vector2(0, 0), 'none', 0, {}, {5}, {}, 3, 4)").find("colour 1 is not a Color"),
            std::string::npos);
    });
}

} // namespace
