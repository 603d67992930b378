/*
 * Checks the CvGui widgets by what they leave behind in Dear ImGui: the vertices and clip
 * rectangles in the window's draw list, the id and rectangle of the last item, and the layout
 * state. The fixture opens a frame and a window before each test and closes both afterwards, so a
 * test calls widgets straight away and then reads the context. Positions are taken from the end of
 * the draw list, so they must be read before anything else is drawn.
 */
#include "ui/Widgets.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

namespace {

// A bare ImGui frame with one window at (0, 0) without padding; nothing is drawn.
class WidgetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        // Without a file name ImGui neither reads nor writes its settings, so no window state
        // carries over from an earlier run.
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(400, 300);
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        // Fetching the pixels builds the font atlas, which has to exist before NewFrame; the
        // pixels themselves are not used.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(300, 200));
        // Begin reads the padding when it lays out the window, so the style is pushed before it
        // and can be popped right after.
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::Begin("test", nullptr, ImGuiWindowFlags_NoTitleBar);
        ImGui::PopStyleVar();
    }
    void TearDown() override {
        ImGui::End();
        ImGui::EndFrame();
        ImGui::DestroyContext();
    }

    ImDrawList* DrawList() { return ImGui::GetWindowDrawList(); }
};

// An image smaller than the content is centred on that axis: 20 in 40 leaves (40 - 20) / 2 = 10 on
// each side, so it runs from 10 to 30. A size that is zero, negative or larger than the content
// fills the axis from 0 to 40. The axes are decided separately, as {-5, 30} shows: full width, but
// 5 to 35 in height.
TEST_F(WidgetsTest, ImageIsCentredOrStretched) {
    struct Case {
        ImVec2 imageSize;
        ImVec2 min, max; // the image rectangle relative to the cursor
    };
    // Content 40 x 40, no frame padding.
    const Case cases[] = {
        {{20, 20}, {10, 10}, {30, 30}},
        {{60, 60}, {0, 0}, {40, 40}},
        {{0, 20}, {0, 10}, {40, 30}},
        {{-5, 30}, {0, 5}, {40, 35}},
    };
    for (const Case& c : cases) {
        // Read before the button is submitted, because submitting an item moves the cursor on.
        const ImVec2 cursor = ImGui::GetCursorScreenPos();
        // The cases share one texture and would otherwise share one id, so the address of the case
        // keeps them apart.
        ImGui::PushID(&c);
        CvGui::ButtonImageSized(ImTextureID(0x1234), ImVec2(40, 40), c.imageSize, ImVec2(0, 0), ImVec2(1, 1),
                                0, ImVec4(0, 0, 0, 0), ImVec4(1, 1, 1, 1));
        ImGui::PopID();
        const ImDrawList* list = DrawList();
        // The image is the last quad drawn, so its corners are the last four vertices, clockwise
        // from the top left: v[0] is the minimum and v[2] the maximum.
        const ImDrawVert* v = &list->VtxBuffer[list->VtxBuffer.Size - 4];
        EXPECT_EQ(v[0].pos.x - cursor.x, c.min.x);
        EXPECT_EQ(v[0].pos.y - cursor.y, c.min.y);
        EXPECT_EQ(v[2].pos.x - cursor.x, c.max.x);
        EXPECT_EQ(v[2].pos.y - cursor.y, c.max.y);
        // The image is drawn with its own texture (the command before the one ImGui opens after it).
        EXPECT_EQ(list->CmdBuffer[list->CmdBuffer.Size - 2].TextureId, ImTextureID(0x1234));
    }
}

// The id follows the texture, so two buttons with the same texture in one id scope collide unless
// the caller pushes an id of its own.
TEST_F(WidgetsTest, ImageButtonsOfOneTextureShareTheirId) {
    const ImVec4 none(0, 0, 0, 0), white(1, 1, 1, 1);
    CvGui::ButtonImageSized(ImTextureID(0x10), ImVec2(8, 8), ImVec2(8, 8), ImVec2(0, 0), ImVec2(1, 1), 1,
                            none, white);
    const ImGuiID first = ImGui::GetCurrentContext()->LastItemData.ID;
    CvGui::ButtonImageSized(ImTextureID(0x10), ImVec2(8, 8), ImVec2(8, 8), ImVec2(0, 0), ImVec2(1, 1), 1,
                            none, white);
    EXPECT_EQ(ImGui::GetCurrentContext()->LastItemData.ID, first);
    CvGui::ButtonImageSized(ImTextureID(0x20), ImVec2(8, 8), ImVec2(8, 8), ImVec2(0, 0), ImVec2(1, 1), 1,
                            none, white);
    EXPECT_NE(ImGui::GetCurrentContext()->LastItemData.ID, first);
}

TEST_F(WidgetsTest, GlyphButtonIdComesFromItsIdString) {
    CvGui::GlyphButton("same", "A##x", ImVec2(0, 0), 0);
    const ImGuiID first = ImGui::GetCurrentContext()->LastItemData.ID;
    // A different glyph under the same id string must still give the same id.
    CvGui::GlyphButton("same", "B", ImVec2(0, 0), 0);
    EXPECT_EQ(ImGui::GetCurrentContext()->LastItemData.ID, first);
    // Only "A" is measured: the button is as wide as one glyph and its padding.
    const ImGuiStyle& style = ImGui::GetStyle();
    CvGui::GlyphButton("other", "A##hidden", ImVec2(0, 0), 0);
    const ImRect rect = ImGui::GetCurrentContext()->LastItemData.Rect;
    EXPECT_FLOAT_EQ(rect.GetWidth(), ImGui::CalcTextSize("A").x + 2 * style.FramePadding.x);
}

TEST_F(WidgetsTest, ThrustBarClipFollowsItsAmount) {
    // Origin (100, 100), direction up (0, -40): h = (0, -20), d = (0, -36),
    // w = (18, 0), b = (100, 96.4); the clip spans b - w to b + w + a d, grown by 1.
    struct Case {
        float amount;
        ImVec4 clip;
    };
    // For amount 0.5 the top edge is 96.4 - 0.5 * 36 - 1 = 77.4, while the bottom stays at 96.4 +
    // 1 = 97.4. At amount 0 just the growth of 1 on each side remains, a strip 2 high.
    const Case cases[] = {
        {0.0f, {81, 95.4f, 119, 97.4f}}, {1.0f, {81, 59.4f, 119, 97.4f}}, {0.5f, {81, 77.4f, 119, 97.4f}}};
    for (const Case& c : cases) {
        ImDrawList* list = DrawList();
        CvGui::DrawThrustBar(list, ImVec2(100, 100), ImVec2(0, -40), c.amount, 0xff00ff00, 0xff0000ff);
        // The fill was drawn under its own clip rectangle, then the clip popped.
        const ImDrawCmd& fill = list->CmdBuffer[list->CmdBuffer.Size - 2];
        EXPECT_NEAR(fill.ClipRect.x, c.clip.x, 1e-3);
        EXPECT_NEAR(fill.ClipRect.y, c.clip.y, 1e-3);
        EXPECT_NEAR(fill.ClipRect.z, c.clip.z, 1e-3);
        EXPECT_NEAR(fill.ClipRect.w, c.clip.w, 1e-3);
    }
}

// Ending a group sets the vertical layout outright instead of going back to the layout around it.
// After the inner group ends, the outer one is therefore still open but already lays out
// vertically.
TEST_F(WidgetsTest, HorizontalGroupAlwaysEndsVertical) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    CvGui::BeginHorizontalGroup();
    EXPECT_EQ(window->DC.LayoutType, ImGuiLayoutType_Horizontal);
    CvGui::BeginHorizontalGroup();
    CvGui::EndHorizontalGroup();
    EXPECT_EQ(window->DC.LayoutType, ImGuiLayoutType_Vertical);
    CvGui::EndHorizontalGroup();
    EXPECT_EQ(ImGui::GetCurrentContext()->GroupStack.Size, 0);
}

TEST_F(WidgetsTest, CollapsedWindowSkipsEveryWidget) {
    ImGui::SetNextWindowCollapsed(true);
    ImGui::Begin("collapsed");
    // Counted after Begin, so whatever Begin itself draws does not disturb the comparison.
    const int vertices = DrawList()->VtxBuffer.Size;
    const ImVec4 c(1, 1, 1, 1);
    EXPECT_FALSE(CvGui::ButtonImageSized(ImTextureID(1), ImVec2(8, 8), ImVec2(8, 8), ImVec2(0, 0),
                                         ImVec2(1, 1), 0, c, c));
    EXPECT_FALSE(CvGui::GlyphButton("g", "G", ImVec2(0, 0), 0));
    EXPECT_FALSE(CvGui::LowThrustButton("t", ImVec2(20, 20), 50, c, 0, c, c));
    // This widget's result is not tested, so the unchanged vertex count is the sole evidence that
    // it was skipped.
    CvGui::ThrustIndicator("i", ImVec2(40, 40), ImVec4(1, 0, 0, 0), ImVec4(0, 0, 0, 0), c, 0, c, c, c, c);
    EXPECT_EQ(DrawList()->VtxBuffer.Size, vertices);
    // A window needs its End even when collapsed; the End in TearDown belongs to the fixture's own
    // window.
    ImGui::End();
}

} // namespace
