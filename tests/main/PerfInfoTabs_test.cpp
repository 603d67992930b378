#include "../support/LuaStateTest.h"
#include "bindings/gameui/GameUiServices.h"
#include "core/FileSystem.h"
#include "main/PerfInfo.h"
#include "ui/CvGuiLua.h"
#include "ui/ImGuiCompat.h"
#include "ui/ImGuiStyleStack.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <vector>

namespace {

// The scripts' "debug-tabs" handler runs inside the performance window's tab
// bar: its tab calls are accepted there, once a frame.
class PerfInfoTabsTest : public LuaStateTest {
protected:
    static void SetUpTestSuite() {
        static const bool once = [] {
            FileSystem::Init();
            return true;
        }();
        (void)once;
    }

    void SetUp() override {
        StartLua();
        CvGui::Lua::Init(CvGui::GameUiServices());
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(640, 480);
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    void TearDown() override {
        ImGui::DestroyContext();
        CvGui::Lua::Uninit();
        StopLua();
    }
};

TEST_F(PerfInfoTabsTest, ScriptTabsJoinTheWindowsTabBar) {
    CvGui::GetHandlers().PushCopyToStack();
    lua_setglobal(L, "handlers");
    ASSERT_EQ(Run("ui = require 'CvGui' calls = 0 "
                  "handlers['debug-tabs'] = function() calls = calls + 1 "
                  "if ui.BeginTabItem('Scripts') then ui.Text('script tab') ui.EndTabItem() end end"),
              "");
    PerfInfo perf;
    for (int frame = 0; frame < 2; ++frame) {
        CvGui::StyleStack::Reset();
        ImGui::NewFrame();
        perf.Draw(nullptr);
        ImGui::Render();
    }
    EXPECT_EQ(Eval("calls"), "2");
    EXPECT_TRUE(FatalMessages().empty()) << FatalMessages().front();
}

// The tabs' icons are asked of the font, which bakes only the glyphs asked
// of it: a screen and a bar chart from the icon sheet (the globe's tab is
// shown only in a game).
TEST_F(PerfInfoTabsTest, TabIconsAreAskedOfTheFont) {
    PerfInfo perf;
    CvGui::StyleStack::Reset();
    ImGui::NewFrame();
    perf.Draw(nullptr);
    ImGui::Render();
    const std::vector<ImWchar> asked = CvGui::Compat::TakeMissingGlyphs(ImGui::GetIO().Fonts->Fonts[0]);
    for (const ImWchar icon : {ImWchar(0xF008), ImWchar(0xF009)})
        EXPECT_NE(std::find(asked.begin(), asked.end(), icon), asked.end()) << std::hex << icon;
}

// The window opens first where its graphs fit, inside the screen: not at
// ImGui's default of a title's width in the corner.
TEST_F(PerfInfoTabsTest, OpensLargeInsideTheScreen) {
    PerfInfo perf;
    for (int frame = 0; frame < 2; ++frame) {
        CvGui::StyleStack::Reset();
        ImGui::NewFrame();
        perf.Draw(nullptr);
        ImGui::Render();
    }
    const ImGuiWindow* window = ImGui::FindWindowByName("###Performance");
    ASSERT_NE(window, nullptr);
    EXPECT_GE(window->Size.x, 500.0f);
    EXPECT_GE(window->Size.y, 380.0f);
    EXPECT_GE(window->Pos.x, 0.0f);
    EXPECT_GE(window->Pos.y, 0.0f);
    EXPECT_LE(window->Pos.x + window->Size.x, 640.0f);
    EXPECT_LE(window->Pos.y + window->Size.y, 480.0f);
}

} // namespace
