/*
 * Runs small Lua chunks against the module that `require 'CvGui'` returns and checks what they
 * read, change or refuse. The fixture stores that module in the global `ui`, on which the chunks
 * rely. Calls that need a frame go through RunInWindow, the others straight to Run or Eval; an
 * empty string from Run means success, so a failed Lua assert shows up as a mismatch with "". The
 * rule for SVG paths is also checked directly in C++, without the fixture.
 */
#include "UiLuaTest.h"

#include "../app/InputTestSupport.h"
#include "app/InputManager.h"
#include "core/FileSystem.h"
#include "core/IniConfig.h"
#include "ui/ImGuiStyleStack.h"
#include "ui/lua/CvGuiLuaArgs.h"

#include <string>

namespace {

class CvGuiStateTest : public UiLuaTest {
protected:
    void SetUp() override {
        UiLuaTest::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with `ui`
        // unset.
        ASSERT_EQ(Run("ui = require 'CvGui'"), "");
    }

    // Runs a chunk inside an open window of a frame; answers its error.
    std::string RunInWindow(const std::string& code) {
        CvGui::StyleStack::Reset();
        ImGui::NewFrame();
        ImGui::Begin("probe");
        // The error is held back until the window and frame are closed: a chunk that fails must
        // not leave them open for the next NewFrame.
        const std::string error = Run(code);
        ImGui::End();
        ImGui::Render();
        return error;
    }
};

// Indices outside ImGui's and the input manager's arrays are Lua errors, not
// reads or writes past them.
TEST_F(CvGuiStateTest, ButtonAndKeyIndicesAreChecked) {
    const char* calls[] = {
        "ui.GetMouseClickedPos(%d)",       "ui.IsMouseClicked(%d)",       "ui.IsMouseDown(%d)",
        "ui.IsMouseReleased(%d)",          "ui.IsMouseDoubleClicked(%d)", "ui.IsItemClicked(%d)",
        "ui.SetMouseButtonState(%d, true)"};
    for (const char* call : calls) {
        for (int button : {-1, 9}) {
            char code[96];
            std::snprintf(code, sizeof(code), call, button);
            EXPECT_NE(RunInWindow(code).find("out of range"), std::string::npos) << code;
        }
    }
    // Button 4 is the last of ImGui's five, so it must pass where 9 fails.
    EXPECT_EQ(RunInWindow("assert(ui.IsMouseDown(4) == false) assert(ui.GetMouseClickedPos(4).x == 0)"), "");
    // Keys differ from buttons: a negative one answers false instead of raising an error.
    EXPECT_EQ(RunInWindow("assert(ui.IsKeyReleased(-5) == false)"), "");
    EXPECT_EQ(RunInWindow("assert(ui.IsKeyReleased(27) == false)"), "");
    EXPECT_NE(Run("ui.IsMouseDown(0)"), "") << "outside a frame";
    EXPECT_TRUE(FatalMessages().empty());
}

TEST_F(CvGuiStateTest, MouseStateReachesTheScripts) {
    ImGuiIO& io = ImGui::GetIO();
    // The state is set before RunInWindow, because NewFrame derives clicks from it: button 1 goes
    // from up to down in that frame and so counts as clicked at (40, 30).
    io.MousePos = ImVec2(40, 30);
    io.MouseDown[1] = true;
    io.MouseWheel = 2.0f;
    EXPECT_EQ(RunInWindow("p = ui.GetMousePos() assert(p.x == 40 and p.y == 30) "
                          "assert(ui.IsMouseDown(1) and ui.IsMouseClicked(1) and not ui.IsMouseDown(0)) "
                          "assert(ui.GetMouseWheel() == 2) "
                          "c = ui.GetMouseClickedPos(1) assert(c.x == 40 and c.y == 30) "
                          "assert(ui.IsMouseHoveringRect(Vector2(0, 0), Vector2(50, 50))) "
                          "assert(not ui.IsMouseHoveringRect(Vector2(0, 0), Vector2(10, 10), nil))"),
              "");
}

TEST_F(CvGuiStateTest, MouseButtonsOfTheInputManager) {
    InputTest::StartSdl();
    IniConfig config;
    Input::Manager manager(&config, nullptr);
    Cv::input = &manager;
    manager.mouseMotion = {5, 6};
    EXPECT_EQ(Run("ui.SetMouseButtonState(3, true)"), "");
    EXPECT_EQ(manager.mouseButton[3], Input::Manager::Pressed);
    EXPECT_EQ(Run("ui.SetMouseButtonState(3, false)"), "");
    EXPECT_EQ(manager.mouseButton[3], Input::Manager::Up);
    EXPECT_EQ(Run("ui.SetMouseButtonState(5, true) ui.ClearMouse()"), "");
    EXPECT_EQ(manager.mouseButton[5], Input::Manager::Up);
    EXPECT_EQ(manager.mouseMotion[0], 0);
    // The manager is a local, so the global pointer must be cleared before it dies. The checks
    // above are EXPECTs, which do not return early and skip this.
    Cv::input = nullptr;
}

TEST_F(CvGuiStateTest, DataDirPathJoinsItsComponents) {
    const std::string data = FileSystem::GetDataDir();
    EXPECT_EQ(Eval("ui.DataDirPath({'fonts', 'x.json'})"), data + "/fonts/x.json");
    // A component that starts with a slash replaces what came before it.
    EXPECT_EQ(Eval("ui.DataDirPath({'fonts', '/x.json'})"), "/x.json");
    EXPECT_EQ(Eval("ui.DataDirPath({})"), data);
    EXPECT_EQ(Eval("ui.UserDirPath()"), FileSystem::GetUserDir());
    EXPECT_NE(Run("ui.DataDirPath({'fonts', 3})"), "");
    EXPECT_NE(Run("ui.DataDirPath('fonts')"), "");
}

} // namespace

namespace {

// Scripts name SVG files by host path; only the data folder is theirs.
TEST(CvGuiSvgPaths, OnlyInsideTheDataFolder) {
    const std::string data = FileSystem::NormalisePath(FileSystem::GetDataDir());
    // An empty result means refusal. `data + "x/a.svg"` shares the folder's prefix as text but
    // names a sibling, so comparing prefixes alone is not enough.
    const struct {
        std::string path;
        std::string result;
    } cases[] = {
        {data + "/icons/a.svg", data + "/icons/a.svg"},
        {data + "/icons/../icons/./a.svg", data + "/icons/a.svg"},
        {"icons/a.svg", data + "/icons/a.svg"},
        {data + "/../secret.svg", ""},
        {data + "x/a.svg", ""},
        {data, ""},
        {"../a.svg", ""},
        {"/etc/passwd", ""},
        {"icons/../../a.svg", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CvGui::LuaArgs::PathInDataFolder(c.path), c.result) << c.path;
}

TEST_F(CvGuiStateTest, RefusedSvgPathsAreLuaErrors) {
    for (const char* path : {"'/etc/passwd'", "'../x.svg'"})
        EXPECT_NE(Run(std::string("ui.LoadTextureFromSVG(ui, ") + path + ", 70000, -5)")
                      .find("LoadTextureFromSVG: error loading file"),
                  std::string::npos)
            << path;
    // This path would lie inside the folder; here a word stands where the calls above pass a
    // number.
    EXPECT_NE(Run("ui.LoadTextureFromSVG(ui, 'x.svg', 'wide', 5)"), "");
}

} // namespace
