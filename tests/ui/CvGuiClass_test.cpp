/*
 * Runs Lua snippets against the UI class inside real ImGui frames and checks returned values,
 * layout positions, vertices, error texts and the balance of ImGui's stacks. Most tests call
 * NewFrame, open a window, run script code and end the frame; results come back through Lua
 * globals. Run returns the error text, or an empty string on success. The later tests cover a
 * failing handler, fonts taken from a UI instance, and the noting of characters that the font
 * lacks.
 */
#include "UiLuaTest.h"

#include "lua/LuaObject.h"
#include "ui/ImGuiCompat.h"
#include "ui/ImGuiStyleStack.h"
#include "ui/Instance.h"

#include <imgui_internal.h>

#include <algorithm>
#include <string>
#include <utility>

namespace {

// Scripts reach the class as the global "ui", as the UI packages do.
class CvGuiClassTest : public UiLuaTest {
protected:
    // The global has to be set before any snippet runs, since they all name the class as ui.
    void SetUp() override {
        UiLuaTest::SetUp();
        ASSERT_EQ(Run("ui = require 'CvGui'"), "");
    }
    void NewFrame() {
        // The style counts start afresh with the frame; pushes counted in an earlier frame would
        // let a later pop through.
        CvGui::StyleStack::Reset();
        ImGui::NewFrame();
    }
    // Render ends the frame and also prepares the draw data, which the handler test reads
    // afterwards.
    void EndFrame() { ImGui::Render(); }

    // Evaluates an expression inside an open window of a frame.
    std::string EvalInWindow(const std::string& expression) {
        // Opens a complete frame of its own, so it must not be called between NewFrame and
        // EndFrame.
        NewFrame();
        ImGui::Begin("probe");
        // tostring turns nil and booleans into text, so lua_tostring below always finds a string.
        const std::string code = "result = tostring(" + expression + ")";
        std::string result = Run(code);
        // An empty string means the code ran, and the value is fetched. Otherwise the error text
        // itself is returned, so that callers can search it.
        if (result.empty()) {
            lua_getglobal(L, "result");
            result = lua_tostring(L, -1);
            lua_pop(L, 1);
        }
        ImGui::End();
        EndFrame();
        return result;
    }
};

// A settings-style window with every widget family, drawn over two frames:
// the results keep their shapes and ImGui stays balanced.
const char* const s_settingsWindow = R"(
    state = state or {volume = 0.5, detail = 2, name = 'Pilot', colour = Color(10, 20, 30, 255), fov = 60, tab = 0}
    function drawSettings()
        ui.SetNextWindowPos(Vector2(10, 10), 'Always')
        ui.SetNextWindowSize(Vector2(300, 180), 'Always')
        ui.Begin('Settings', {'NoCollapse', 'NoSavedSettings'})
        ui.PushStyleColor('Text', Color(255, 0, 0, 255))
        ui.PushStyleVar('FramePadding', Vector2(4, 2))
        ui.PushStyleVar('Alpha', 0.9)
        ui.Text('100% of %s')
        ui.TextWrapped('wrapped') ui.BulletText('bullet') ui.TextColored(Color(0, 255, 0, 255), 'green')
        cut = ui.TextEllipsis(string.rep('long text ', 20), 50)
        if ui.BeginTabBar('tabs') then
            if ui.BeginTabItem('Audio') then
                state.volume, volumeChanged = ui.SliderFloat('Volume', state.volume, 0, 1)
                state.detail, _ = ui.SliderInt('Detail', state.detail, 0, 4, '%d level')
                vf = {ui.VSliderFloat('##vf', Vector2(20, 40), 0.5, 0, 1)}
                vi = {ui.VSliderInt('##vi', Vector2(20, 40), 2, 0, 4)}
                state.fov, fovChanged = ui.DragFloat('FOV', state.fov, 1, 30, 120, '%.0f')
                drag = {ui.DragInt4('Box', 1, 2, 3, 4, 1, 0, 10)}
                ui.EndTabItem()
            end
            if ui.BeginTabItem('Pilot') then ui.EndTabItem() end
            ui.EndTabBar()
        end
        state.name, nameChanged = ui.InputText('Name', state.name, 'your name', {'CharsNoBlank'})
        longText = ui.InputText('##long', string.rep('x', 2000))
        colourChanged, state.colour = ui.ColorEdit('Colour', state.colour, {'NoInputs'})
        checkChanged, checked = ui.Checkbox('Fullscreen', true)
        comboChanged, comboIndex = ui.Combo('Mode', 1, {'a', 'b', 'c'})
        emptyChanged, emptyIndex = ui.Combo('Empty', 3, {})
        listChanged, listIndex = ui.ListBox('List', 0, {'x', 'y'})
        ui.ProgressBar(0.5, Vector2(100, 10), 'half')
        ui.PlotHistogram('hist', {3, 1, 2})
        ui.Selectable('sel', false, 'SpanAllColumns')
        if ui.CollapsingHeader('More', {'DefaultOpen'}) then
            if ui.TreeNode('node', 'DefaultOpen') then ui.Text('leaf') ui.TreePop() end
        end
        if ui.BeginTable('table', 2, {'Borders', 'RowBg'}) then
            ui.TableSetupColumn('A', 'WidthFixed', 40)
            ui.TableSetupColumn('B')
            ui.TableHeadersRow()
            ui.TableNextRow()
            ui.TableNextColumn() ui.Text('1')
            ui.TableSetColumnIndex(1) ui.Text('2')
            ui.TableSetBgColor('CellBg', Color(10, 10, 10, 128))
            ui.EndTable()
        end
        ui.Columns(2, 'cols', true) ui.Text('c1') ui.NextColumn() ui.Text('c2') ui.Columns(1)
        ui.BeginChild('child', Vector2(100, 40), {'Borders'})
        ui.Button('in child')
        ui.EndChild()
        ui.BeginHorizontalGroup() ui.Button('h1') ui.Button('h2') ui.EndHorizontalGroup()
        ui.PushID('scope') ui.SetBoolState('open', true) scopedOpen = ui.GetBoolState('open') ui.PopID()
        unscopedOpen = ui.GetBoolState('open')
        defaultOpen = ui.GetBoolState('open', true)
        local p = ui.GetCursorScreenPos()
        ui.AddLine(p, p + Vector2(10, 10), Color(255, 255, 255, 255), 1)
        ui.AddRect(p, p + Vector2(10, 10), Color(255, 255, 255, 255), 2, 5, 1)
        ui.AddRectFilled(p, p + Vector2(10, 10), Color(255, 255, 255, 255), 2, 0)
        ui.AddRectFaded(p, p + Vector2(10, 10), Color(255, 255, 255, 255), 0.25, 3)
        ui.AddCircle(p, 5, Color(255, 255, 255, 255), 0, 1)
        ui.AddCircleFilled(p, 5, Color(255, 255, 255, 255), 12)
        ui.AddTriangleFilled(p, p + Vector2(5, 0), p + Vector2(0, 5), Color(255, 255, 255, 255))
        ui.AddConvexPolyFilled({0, 0, 10, 0, 10, 10, 3}, Color(255, 0, 0, 255), false)
        ui.AddBezierCurve(p, p, p, p + Vector2(9, 9), Color(255, 255, 255, 255), 1, 0)
        ui.AddText(p, Color(255, 255, 255, 255), 'drawn')
        ui.PathArcTo(p, 10, 0, 3, 8) ui.PathStroke(Color(255, 255, 255, 255), false, 1)
        ui.PushClipRect(p, p + Vector2(5, 5), true) ui.PopClipRect()
        ui.PopStyleVar(2)
        ui.PopStyleColor(1)
        ui.End()
    end
)";

TEST_F(CvGuiClassTest, SettingsWindowWithEveryWidgetFamily) {
    // This defines the state and the function; nothing is drawn yet. The state table is kept
    // between frames, so the second frame gets the values that the first one returned.
    ASSERT_EQ(Run(s_settingsWindow), "");
    for (int frame = 0; frame < 2; ++frame) {
        NewFrame();
        // ASSERT stops at the first failing frame, since its windows would still be open and spoil
        // the counts of the next.
        ASSERT_EQ(Run("drawSettings()"), "") << "frame " << frame;
        EXPECT_EQ(ImGui::GetCurrentContext()->CurrentWindowStack.Size, 1)
            << "only the implicit window is open";
        EXPECT_EQ(ImGui::GetCurrentContext()->ColorStack.Size, 0);
        EXPECT_EQ(ImGui::GetCurrentContext()->StyleVarStack.Size, 0);
        EndFrame();
    }
    // VSliderFloat returns one value and VSliderInt two, hence "1 2". DragInt4 returns a changed
    // flag and then four numbers, so drag[2] is 1 and drag[5] is 4. The 2000 characters come back
    // as 1023. An empty combo keeps the index it was given, 3. The bool set under PushID is not
    // found outside that scope, where the result is false or the given default.
    const std::pair<const char*, const char*> results[] = {
        {"cut", "true"},
        {"#vf .. ' ' .. #vi", "1 2"},
        {"fovChanged", "false"},
        {"state.fov", "60"},
        {"tostring(drag[1]) .. drag[2] .. drag[5]", "false14"},
        {"state.name .. tostring(nameChanged)", "Pilotfalse"},
        {"#longText", "1023"},
        {"tostring(colourChanged) .. state.colour.r", "false10"},
        {"tostring(checkChanged) .. tostring(checked)", "falsetrue"},
        {"tostring(comboChanged) .. comboIndex", "false1"},
        {"tostring(emptyChanged) .. emptyIndex", "false3"},
        {"tostring(scopedOpen) .. tostring(unscopedOpen) .. tostring(defaultOpen)", "truefalsetrue"},
    };
    // Builds a Lua assert whose message is the actual value, so a mismatch comes back as readable
    // text instead of an empty string.
    for (const auto& [expression, expected] : results)
        EXPECT_EQ(Run(std::string("assert(tostring(") + expression + ") == '" + expected + "', tostring(" +
                      expression + "))"),
                  "")
            << expression;
}

TEST_F(CvGuiClassTest, LayoutRulesOfTheirOwn) {
    // A negative SameLine offset ends the item that far from the work area's right edge.
    ASSERT_EQ(Run(R"(
        function sameLine(offset, spacing)
            ui.Text('a') ui.SameLine(offset, spacing) return ui.GetCursorScreenPos().x
        end)"),
              "");
    // The window's place and size are fixed so that the right edge does not depend on earlier
    // frames or saved settings.
    NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(300, 100));
    ImGui::Begin("layout", nullptr, ImGuiWindowFlags_NoScrollbar);
    // Read while the window is open, because it belongs to the current window.
    const float right = ImGui::GetCurrentWindow()->WorkRect.Max.x;
    // The offset counts back from the right edge, giving right - 10. A spacing of 4 is taken off
    // as well, giving right - 14.
    ASSERT_EQ(Run("x1 = sameLine(-10) x2 = sameLine(-10, 4) x3 = sameLine(10)"), "");
    ImGui::End();
    ImGui::Begin("padding");
    // Padding of (8, 4) moves the cursor by that much and narrows the content by 8 on both sides,
    // 16 in all. The negative call at the end takes it back before the window closes.
    ASSERT_EQ(Run("before = ui.GetCursorScreenPos() avail = ui.GetContentRegion().x "
                  "ui.AddWindowPadding(Vector2(8, 4)) after = ui.GetCursorScreenPos() "
                  "narrowed = avail - ui.GetContentRegion().x ui.AddWindowPadding(Vector2(-8, -4))"),
              "");
    ImGui::End();
    EndFrame();
    // Reads a numeric global left by a snippet. A missing or non-numeric one reads as 0, which
    // none of the checks below accept.
    auto number = [this](const char* name) {
        lua_getglobal(L, name);
        const double v = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return v;
    };
    EXPECT_FLOAT_EQ(number("x1"), right - 10);
    EXPECT_FLOAT_EQ(number("x2"), right - 14);
    EXPECT_FLOAT_EQ(number("narrowed"), 16);
    EXPECT_EQ(Run("assert(after.x == before.x + 8 and after.y == before.y + 4)"), "");

    // Clock faces use 3.14159 for pi: values from a separate computation.
    EXPECT_EQ(
        EvalInWindow("ui.pointOnClock(Vector2(100, 100), 10, 3)"),
        EvalInWindow("Vector2(100 + math.sin(3 / 6 * 3.14159) * 10, 100 - math.cos(3 / 6 * 3.14159) * 10)"));
    // Hour 6 points straight down, so y is the centre's y plus 10. A result above 109.99 shows
    // that nil does not stand for the origin, which would give about 10.
    EXPECT_EQ(EvalInWindow("ui.pointOnClock(nil, 10, 6).y > 109.99"), "true");
    // Anchor 3 centres the text: 10 - 4 / 2 = 8 across and 10 - 6 / 2 = 7 down.
    EXPECT_EQ(EvalInWindow("ui.CalcTextAlignment(Vector2(10, 10), Vector2(4, 6), 3, 3)"),
              EvalInWindow("Vector2(8, 7)"));
    // A nil anchor leaves that coordinate as it was.
    EXPECT_EQ(EvalInWindow("ui.CalcTextAlignment(Vector2(10, 10), Vector2(4, 6), nil, nil)"),
              EvalInWindow("Vector2(10, 10)"));
    // The push, the read and the pop sit in one function, so the colour stack is level again when
    // the expression has its value. The bytes survive ImGui's storage as floats.
    EXPECT_EQ(EvalInWindow("(function() ui.PushStyleColor('Text', Color(255, 0, 0, 255)) "
                           "local c = ui.GetStyleColor('Text') ui.PopStyleColor(1) "
                           "return c.r .. ',' .. c.g .. ',' .. c.a end)()"),
              "255,0,255");
    // The flag names are combined by their bits: 1 + 2 + 4 = 7, and an empty table gives 0.
    EXPECT_EQ(
        EvalInWindow("ui.WindowFlags({'NoTitleBar', 'NoResize', 'NoMove'}) .. ' ' .. ui.WindowFlags({})"),
        "7 0");
}

// The faded corners get the faded alpha; the others keep the colour's.
TEST_F(CvGuiClassTest, FadedRectangleCorners) {
    NewFrame();
    ImGui::Begin("faded");
    ImDrawList* list = ImGui::GetWindowDrawList();
    // Begin may already have added vertices for the window itself, so the rectangle's are counted
    // from here.
    const int first = list->VtxBuffer.Size;
    // The last argument is a corner mask: 3 sets bits 0 and 1, so the first two corners fade and
    // the other two do not.
    ASSERT_EQ(Run("ui.AddRectFaded(Vector2(0, 0), Vector2(10, 10), Color(255, 255, 255, 255), 0.5, 3)"), "");
    // Four vertices, one per corner. ASSERT keeps the reads below from running past the buffer
    // when there are fewer.
    ASSERT_EQ(list->VtxBuffer.Size, first + 4);
    // The alpha is the top byte of the packed 32-bit colour.
    const int alpha[4] = {int(list->VtxBuffer[first].col >> 24), int(list->VtxBuffer[first + 1].col >> 24),
                          int(list->VtxBuffer[first + 2].col >> 24),
                          int(list->VtxBuffer[first + 3].col >> 24)};
    ImGui::End();
    EndFrame();
    // 0.5 * 255 rounded by ImGui's float-to-byte conversion: 128.
    EXPECT_EQ(alpha[0], 128);
    EXPECT_EQ(alpha[1], 128);
    // Corners outside the mask keep the full alpha of the colour passed in.
    EXPECT_EQ(alpha[2], 255);
    EXPECT_EQ(alpha[3], 255);
}

// Numbers from scripts that would reach ImGui out of range are refused with
// a Lua error; so are wrong types and a style value that pushes nothing.
TEST_F(CvGuiClassTest, BadArgumentsAreLuaErrors) {
    // Each pair is a snippet and a fragment of the error it must raise. Points are given as x, y
    // pairs, so 80000 numbers are 40000 points. An arc of 512 segments has 513 points, so 80 arcs
    // make 41040.
    const std::pair<const char*, const char*> cases[] = {
        {"ui.Text()", "bad argument #1"},
        {"ui.Button(1, 2)", "Vector2 expected"},
        {"ui.PushStyleColor(99, Color(1, 2, 3, 4))", "ImGuiCol 99 is not a style colour"},
        {"ui.GetStyleColor(-1)", "ImGuiCol -1 is not a style colour"},
        {"ui.PushStyleColor('Nonsense', Color(1, 2, 3, 4))", "Unknown ImGuiCol Nonsense"},
        {"ui.PushStyleVar('Alpha', 'high')", "number or Vector2 expected"},
        {"ui.PushStyleVar('Alpha', {})", "number or Vector2 expected"},
        {"ui.PushStyleVar(1, 0.5)", "ImGuiStyleVar 1 is not a style variable"},
        {"ui.PopStyleColor(1)", "pop count 1 is out of range"},
        {"ui.PopStyleVar(-1)", "pop count -1 is out of range"},
        {"ui.Columns(100000)", "column count 100000 is out of range"},
        {"ui.Columns(0)", "column count 0 is out of range"},
        {"ui.BeginTable('t', 0)", "table column count 0 is out of range"},
        {"ui.BeginTable('t', 1e9)", "table column count"},
        {"ui.TableSetupColumn('x')",
         "Cannot call tableSetupColumn() outside of a beginTable() / endTable() pair"},
        {"ui.TableSetColumnIndex(0)", "table column 0 is out of range"},
        {"ui.SetColumnWidth(3, 10)", "column 3 is out of range"},
        {"ui.PlotHistogram('h', {1, 2}, 3)", "histogram count 3 is out of range"},
        {"ui.PlotHistogram('h', {1, 2}, 2, 5)", "histogram offset 5 is out of range"},
        {"ui.PlotHistogram('h', {1, 'x'})", "value 2 is not a number"},
        {"ui.AddCircle(Vector2(0, 0), 5, Color(1, 1, 1, 1), 1e8, 1)",
         "segment count 100000000 is out of range"},
        {"ui.PathArcTo(Vector2(0, 0), 5, 0, 1, -4)", "segment count -4 is out of range"},
        // Batches of vertices past what ImGui's 16-bit indices reach.
        {"local t = {} for i = 1, 80000 do t[i] = i end ui.AddConvexPolyFilled(t, Color(1, 1, 1, 1), true)",
         "bad argument #1 (40000 points, more than the 8192 a polygon takes)"},
        {"for i = 1, 80 do ui.PathArcTo(Vector2(0, 0), 5, 0, 1, 512) end "
         "ui.PathStroke(Color(1, 1, 1, 1), false, 2)",
         "PathStroke: 41040 points, more than the 8192 a path takes"},
        {"ui.LowThrustButton('t', Vector2(10, 10), 1000, Color(0, 0, 0, 0), 0, Color(1, 1, 1, 1), "
         "Color(1, 1, 1, 1))",
         "thrust level 1000 is out of range"},
        {"ui.Combo('c', 0, {'a', 5})", "item 2 is not a string"},
        {"ui.BeginCombo('c', 'p', {'HeightSmall'})", "number expected, got table"},
        {"ui.WindowFlags('NoTitleBar')", "table expected, got string"},
        {"ui.Begin('w', {'NoTitleBar', 'NoTitelBar'})", "Unknown ImGuiWindowFlags NoTitelBar"},
        {"ui.CalcTextAlignment(Vector2(0, 0), Vector2(1, 1))", "bad argument #3"},
        {"ui.CalcTextAlignment(Vector2(0, 0), Vector2(1, 1), 4, nil)", "incorrect horizontal anchor 4"},
        {"ui.CalcTextAlignment(Vector2(0, 0), Vector2(1, 1), 1, 2)", "incorrect vertical anchor 2"},
        {"ui.InputText('', 'x')", "label parameter to ui.inputText() cannot be empty!"},
        {"ui.PushFont(ui, 'orbiteer', 12)", "userdata expected"},
        {"ui.pointOnClock()", "Vector2"},
        {"ui.PopClipRect()", "PopClipRect without a PushClipRect"},
    };
    for (const auto& [code, message] : cases) {
        // Every case gets a frame and a window of its own, so what one leaves behind does not
        // reach the next.
        NewFrame();
        ImGui::Begin("errors");
        // Taken before the call: a refused push must leave the stack at this depth.
        const int colours = ImGui::GetCurrentContext()->ColorStack.Size;
        const std::string error = Run(code);
        // A search and not a comparison, because Lua puts the position in the script before the
        // message.
        EXPECT_NE(error.find(message), std::string::npos) << code << " -> " << error;
        EXPECT_EQ(ImGui::GetCurrentContext()->ColorStack.Size, colours) << code;
        // Some snippets could have pushed styles before failing. Both stacks are emptied while the
        // window is still open, so that the frame ends balanced.
        CvGui::StyleStack::PopColorsTo(0);
        CvGui::StyleStack::PopStyleVarsTo(0);
        ImGui::End();
        EndFrame();
    }
    // These errors go back to the calling script and must not also be reported as fatal.
    EXPECT_TRUE(FatalMessages().empty());
}

// A handler that fails with a window, a child, a table and style pushes
// open: the next frame finds ImGui balanced and draws.
TEST_F(CvGuiClassTest, FailingHandlerLeavesImGuiBalanced) {
    // Gives the script the handler table under a global name, so that assigning handlers.game
    // changes what RunHandler calls below.
    CvGui::GetHandlers().PushCopyToStack();
    lua_setglobal(L, "handlers");
    // Each kind of scope is opened once and none is closed. The error is raised in the innermost
    // one, with the table still open, so the clean-up has to unwind all of them.
    ASSERT_EQ(Run(R"(
        handlers.game = function()
            ui.Begin('broken')
            ui.PushStyleColor('Button', Color(1, 2, 3, 4))
            ui.PushStyleVar('WindowPadding', Vector2(1, 1))
            ui.BeginChild('inner', Vector2(50, 50))
            ui.BeginGroup()
            ui.PushID('id')
            if ui.BeginTable('t', 2) then error('half-way') end
        end)"),
              "");
    NewFrame();
    // The Lua error does not come out of this call; it is recorded as a fatal message, and the
    // open scopes are closed.
    CvGui::RunHandler(0.1, "game");
    EXPECT_EQ(FatalMessages().size(), 1u);
    // The one window left is ImGui's implicit one, as before the handler ran.
    EXPECT_EQ(ImGui::GetCurrentContext()->CurrentWindowStack.Size, 1);
    EXPECT_EQ(ImGui::GetCurrentContext()->ColorStack.Size, 0);
    EXPECT_EQ(ImGui::GetCurrentContext()->StyleVarStack.Size, 0);
    EndFrame();
    // Replaces the failing handler, so the next frames show whether ImGui can still be used after
    // the clean-up.
    ASSERT_EQ(Run("handlers.game = function() ui.Begin('fine') ui.Text('ok') ui.End() end"), "");
    // A new window shows from its second frame.
    for (int frame = 0; frame < 2; ++frame) {
        NewFrame();
        CvGui::RunHandler(0.1, "game");
        EndFrame();
    }
    // Still the one message from the broken handler: the working one added none.
    EXPECT_EQ(FatalMessages().size(), 1u);
    // Something was drawn, so the frames after the failure are real ones and not skipped.
    EXPECT_GT(ImGui::GetDrawData()->CmdListsCount, 0);
}

// PushFont takes the UI instance; a size not baked yet gives no font (and
// is asked for every frame without harm); an unknown name is a Lua error.
TEST_F(CvGuiClassTest, PushFontThroughTheInstance) {
    RefCountedPtr<CvGui::Instance> instance(new CvGui::Instance(nullptr));
    // begin() is dereferenced next, which an empty set of definitions would not allow.
    ASSERT_FALSE(instance->GetFontDefinitions().empty());
    // Whichever font comes first will do; the test needs a name that is known, not a particular
    // one.
    const std::string name = instance->GetFontDefinitions().begin()->first;
    // The script gets the instance as a Lua object while the reference held here keeps it alive
    // through the test.
    LuaObject<CvGui::Instance>::PushToLua(instance.Get());
    lua_setglobal(L, "gui");
    // The second round repeats the request for a size that is still not there; it must give false
    // again without an error.
    for (int frame = 0; frame < 2; ++frame)
        EXPECT_EQ(EvalInWindow("ui.PushFont(gui, '" + name + "', 17)"), "false");
    // An unknown name is told apart from a size still to be baked: this one raises an error
    // instead of returning false.
    EXPECT_NE(
        EvalInWindow("ui.PushFont(gui, 'no such font', 17)").find("PushFont: no font named 'no such font'"),
        std::string::npos);
    // Called as a method of the instance, not through the ui class; a size of 0 is refused there
    // too.
    EXPECT_NE(EvalInWindow("gui:PushFont('" + name + "', 0)").find("font size 0 is out of range"),
              std::string::npos);
    EXPECT_TRUE(FatalMessages().empty());
    // Drops Lua's reference and collects it at once, so the object is released while the instance
    // and the Lua state both still exist.
    ASSERT_EQ(Run("gui = nil collectgarbage()"), "");
}

} // namespace

// Every way a script hands text to ImGui notes the characters the font
// lacks, so that the next frame can add them.
TEST_F(CvGuiClassTest, ScriptTextNotesMissingGlyphs) {
    // Each call gets a character of its own, written as UTF-8 bytes: D0 96 gives (0x10 << 6) +
    // 0x16 = 0x416. A character noted by one call therefore cannot pass for another's.
    const std::pair<const char*, ImWchar> cases[] = {
        {"ui.Text('\xD0\x96')", 0x416},
        {"ui.Button('\xD0\xAF')", 0x42F},
        {"ui.Combo('c', 0, {'a', '\xD0\x99'})", 0x419},
        {"ui.AddText(Vector2(0, 0), Color(255, 255, 255, 255), '\xD0\x9B')", 0x41B},
    };
    for (const auto& [call, glyph] : cases) {
        // Taking the list also empties it, so what is found after the call was noted by that
        // call's frame.
        CvGui::Compat::TakeMissingGlyphs(ImGui::GetIO().Fonts->Fonts[0]);
        // select('#', ...) counts the results, so the expression is true for a call that returns
        // nothing as well; a bare tostring would fail there.
        ASSERT_EQ(EvalInWindow("select('#', " + std::string(call) + ") >= 0"), "true") << call;
        const std::vector<ImWchar> missing = CvGui::Compat::TakeMissingGlyphs(ImGui::GetIO().Fonts->Fonts[0]);
        // Looks for the one character and ignores others that the same frame may have noted.
        EXPECT_NE(std::find(missing.begin(), missing.end(), glyph), missing.end()) << call;
    }
}
