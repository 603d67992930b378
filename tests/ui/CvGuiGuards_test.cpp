/*
 * Runs short Lua scripts against the CvGui module in real ImGui frames and checks that misuse ends
 * as a Lua error or a logged repair, while correct scripts stay silent. A table of scripts drives
 * the main test: each body is wrapped in a handler, stored through the global handlers table and
 * started by RunHandler(). ImGui's internal stacks, the Lua global caught and the captured log
 * then show the result. The other tests make calls between frames and run one long balanced
 * script. In each frame StyleStack::Reset() comes before NewFrame(), and Render() ends the frame.
 */
#include "UiLuaTest.h"

#include "ui/ImGuiStyleStack.h"

#include <imgui_internal.h>

#include <string>
#include <utility>

namespace {

// Misuse that makes ImGui 1.86 assert, and so abort, tried from a real UI
// handler inside a real frame while the engine has a window of its own open
// around it (as the debug window has around its tab handler).
class CvGuiGuardsTest : public UiLuaTest {
protected:
    void SetUp() override {
        UiLuaTest::SetUp();
        // ui is a Lua global because the test scripts are compiled as separate chunks and could
        // not see a local of this one. Run() gives back the error text, empty on success. A failed
        // ASSERT in SetUp() makes GoogleTest skip the test body, so no script runs with ui unset.
        ASSERT_EQ(Run("ui = require 'CvGui'"), "");
        // The pushed value is popped again by lua_setglobal(), which leaves the Lua stack level.
        // What a script assigns to handlers.game is what RunHandler() later finds under the name
        // "game".
        CvGui::GetHandlers().PushCopyToStack();
        lua_setglobal(L, "handlers");
    }

    // Gives access to the internal stacks that the public ImGui API does not expose, hence the
    // include of imgui_internal.h. A context must be current when this is called.
    ImGuiContext& Context() { return *ImGui::GetCurrentContext(); }
};

// The two expectations combine. With both null the body must pass without an error or a warning;
// with only a warning it must finish and be repaired; with both set it must fail and also be
// repaired. With only an error set, warnings are not looked at.
struct Case {
    // Lua statements that are pasted, without a line break, between "pcall(function() " and "
    // end)". A "--" comment in a body would therefore swallow the closing end and break the whole
    // chunk.
    const char* body;
    // Part of the Lua error the body raises, or nullptr for none.
    const char* error;
    // Part of a warning logged, or nullptr for none.
    const char* warning;
};

// A body stops at its first error, so the calls before the one under test have to succeed. Where a
// body relies on an open tab bar or table, assert() turns a false return into an error whose text
// does not match, so the case cannot pass by accident. In the first body the window stack goes
// from 2 to 3 with 'w' and back to 2; a plain second ImGui::End() would then close the engine's
// window and leave 1, so the guard has to tell the script's windows from the engine's.
const Case s_cases[] = {
    // One end or pop too many.
    {"ui.Begin('w') ui.End() ui.End()", "End: missing Begin()", nullptr},
    {"ui.End()", "End: missing Begin()", nullptr},
    {"ui.Begin('w') ui.EndChild()", "EndChild: missing BeginChild()", nullptr},
    {"ui.Begin('w') ui.BeginGroup() ui.EndGroup() ui.EndGroup()", "EndGroup: missing BeginGroup()", nullptr},
    {"ui.Begin('w') ui.EndHorizontalGroup()", "EndHorizontalGroup: missing BeginHorizontalGroup()", nullptr},
    {"ui.Begin('w') ui.EndPopup()", "EndPopup: missing BeginPopup()", nullptr},
    {"ui.Begin('w') ui.EndCombo()", "EndCombo: missing BeginCombo()", nullptr},
    {"ui.Begin('w') ui.EndTooltip()", "EndTooltip: missing BeginTooltip()", nullptr},
    {"ui.Begin('w') ui.EndTabBar()", "EndTabBar: missing BeginTabBar()", nullptr},
    {"ui.Begin('w') assert(ui.BeginTabBar('t')) ui.EndTabItem()", "EndTabItem: missing BeginTabItem()",
     nullptr},
    {"ui.Begin('w') ui.EndTable()", "EndTable: missing BeginTable()", nullptr},
    {"ui.Begin('w') ui.TreePush('t') ui.TreePop() ui.TreePop()", "TreePop: missing TreePush()", nullptr},
    {"ui.Begin('w') ui.PushID('a') ui.PopID() ui.PopID()", "PopID: missing PushID()", nullptr},
    {"ui.PopID()", "PopID: missing PushID()", nullptr},
    {"ui.PopFont()", "PopFont: missing PushFont()", nullptr},
    {"ui.Begin('w') ui.PopItemWidth()", "PopItemWidth: missing PushItemWidth()", nullptr},
    {"ui.Begin('w') ui.PopTextWrapPos()", "PopTextWrapPos: missing PushTextWrapPos()", nullptr},
    // Ends and pops out of order.
    {"ui.Begin('w') ui.BeginGroup() ui.PushID('a') ui.EndGroup()", "EndGroup: missing PopID() first",
     nullptr},
    {"ui.Begin('w') ui.PushID('a') ui.BeginGroup() ui.BeginChild('c', Vector2(40, 40)) ui.PopID()",
     "PopID: missing EndChild() first", nullptr},
    {"ui.Begin('w') ui.PushItemWidth(30) assert(ui.BeginTable('t', 2)) ui.PopItemWidth()",
     "PopItemWidth: missing EndTable() first", nullptr},
    // Begins and pushes left open when the window ends: closed, with a warning.
    {"ui.Begin('w') ui.PushItemWidth(40) ui.PushTextWrapPos(90) ui.End()", nullptr, nullptr},
    {"ui.Begin('w') ui.BeginGroup() ui.End()", nullptr,
     "End: closed what the script left open in 'w': Missing EndGroup()"},
    {"ui.Begin('w') ui.BeginHorizontalGroup() ui.End()", nullptr, "Missing EndHorizontalGroup()"},
    {"ui.Begin('w') assert(ui.BeginTabBar('t')) ui.End()", nullptr, "Missing EndTabBar()"},
    {"ui.Begin('w') ui.PushID('a') ui.End()", nullptr, "Missing PopID()"},
    {"ui.Begin('w') ui.TreePush('t') ui.End()", nullptr, "Missing TreePop()"},
    {"ui.Begin('w') ui.BeginChild('c', Vector2(40, 40)) ui.End()", nullptr, "Missing EndChild() for 'w/c_"},
    {"ui.Begin('w') assert(ui.BeginTable('t', 2)) ui.PushID('a') ui.End()", nullptr,
     "Missing PopID(), Missing EndTable()"},
    {"ui.Begin('w') ui.PushStyleColor('Text', Color(1, 2, 3, 4)) ui.End()", nullptr,
     "Missing PopStyleColor()"},
    {"ui.Begin('w') assert(ui.BeginTable('t', 1, {'ScrollY'}, Vector2(60, 60))) "
     "ui.PushStyleVar('FrameRounding', 2) ui.EndTable() ui.End()",
     nullptr, "EndTable: closed what the script left open in 'w/t_"},
    {"ui.Begin('w') ui.BeginChild('c', Vector2(40, 40)) ui.BeginGroup() ui.EndChild() ui.End()", nullptr,
     "EndChild: closed what the script left open in 'w/c_"},
    // Tab bars and tables nested deep enough that ImGui moves the open ones
    // to a larger pool while they are open: each still ends, or is closed
    // with its window.
    {"ui.Begin('w') for i = 1, 100 do assert(ui.BeginTabBar('deep' .. i)) end "
     "for i = 1, 100 do ui.EndTabBar() end ui.End()",
     nullptr, nullptr},
    {"ui.Begin('w') for i = 1, 100 do assert(ui.BeginTabBar('open' .. i)) end ui.End()", nullptr,
     "Missing EndTabBar(), Missing EndTabBar()"},
    {"ui.Begin('w') for i = 1, 40 do assert(ui.BeginTable('deep' .. i, 1)) ui.TableNextRow() "
     "ui.TableNextColumn() end for i = 1, 40 do ui.EndTable() end ui.End()",
     nullptr, nullptr},
    {"ui.Begin('w') for i = 1, 40 do assert(ui.BeginTable('open' .. i, 1)) ui.TableNextRow() "
     "ui.TableNextColumn() end ui.End()",
     nullptr, "Missing EndTable(), Missing EndTable()"},
    // An error half-way: the handler's recovery closes in the order opened.
    {"ui.Begin('w') assert(ui.BeginTable('t', 2)) ui.PushID('a') error('half-way')", "half-way",
     "UI handler game left ImGui unbalanced: Missing PopID()Missing EndTable()Missing End() for 'w'"},
    // Calls outside their context.
    {"ui.Begin('w') ui.BeginTabItem('x')", "BeginTabItem: missing BeginTabBar()", nullptr},
    {"ui.Begin('w') assert(ui.BeginTabBar('t')) ui.EndTabBar() ui.BeginTabItem('x')",
     "BeginTabItem: missing BeginTabBar()", nullptr},
    {"ui.Begin('w') ui.TableHeader('x')", "TableHeader: missing BeginTable()", nullptr},
    {"ui.Begin('w') ui.TableHeadersRow()", "TableHeadersRow: missing BeginTable()", nullptr},
    {"ui.Begin('w') ui.TableAngledHeadersRow()", "TableAngledHeadersRow: missing BeginTable()", nullptr},
    {"ui.Begin('w') ui.TableNextRow()", "TableNextRow: missing BeginTable()", nullptr},
    {"ui.Begin('w') assert(ui.BeginTable('t', 2)) ui.TableHeader('x')",
     "TableHeader: missing TableNextColumn()", nullptr},
    {"ui.Begin('w') assert(ui.BeginTable('t', 1)) ui.TableNextRow() ui.TableNextColumn() ui.Begin('x') "
     "ui.TableNextRow()",
     "TableNextRow: missing BeginTable()", nullptr},
    {"ui.Begin('w') assert(ui.BeginTable('t', 1)) ui.TableNextRow() ui.TableSetupColumn('late')",
     "TableSetupColumn: must come before the table's first row", nullptr},
    {"ui.Begin('w') assert(ui.BeginTable('t', 1)) ui.TableSetupColumn('c', 0, 40)",
     "TableSetupColumn: a width or weight needs a sizing policy", nullptr},
    {"ui.Begin('w') assert(ui.BeginTable('t', 1)) ui.TableSetBgColor('CellBg', Color(1, 2, 3, 4))",
     "TableSetBgColor: missing TableNextColumn()", nullptr},
    {"ui.Begin('w') assert(ui.BeginTable('t', 1)) ui.EndTable() ui.BeginTable('t', 2)",
     "BeginTable: table 't' already has 1 columns", nullptr},
    {"ui.Begin('w') ui.TableSetupScrollFreeze(64, 0)", "frozen column count 64 is out of range", nullptr},
    // Bad arguments.
    {"ui.Begin('w') ui.BeginCombo('c', 'p', ui.ComboFlags({'NoArrowButton', 'NoPreview'}))",
     "BeginCombo: conflicting flags", nullptr},
    {"ui.Begin('w') ui.BeginCombo('c', 'p', ui.ComboFlags({'HeightSmall', 'HeightLarge'}))",
     "BeginCombo: conflicting flags", nullptr},
    {"ui.Begin('w') ui.Checkbox('', true)", "Checkbox: the label \"\" gives no ID at the root of a window",
     nullptr},
    {"ui.Begin('w') ui.PushID('row') ui.Checkbox('', true) ui.PopID() ui.End()", nullptr, nullptr},
    {"ui.Begin('w') ui.SliderFloat('s', 0.5, 0/0, 1)", "SliderFloat: the bounds", nullptr},
    {"ui.Begin('w') ui.SliderFloat('s', 0.5, 0, 1e39)", "SliderFloat: the bounds", nullptr},
    {"ui.Begin('w') ui.SliderFloat('s', 0.5, 1, 0)", "SliderFloat: the minimum 1 is above the maximum 0",
     nullptr},
    {"ui.Begin('w') ui.SliderInt('s', 1, 0, 2^31)", "SliderInt: the bounds", nullptr},
    {"ui.Begin('w') ui.SliderInt('s', 1, 0, 3, '%s')", "SliderInt: the format \"%s\"", nullptr},
    {"ui.Begin('w') ui.SliderFloat('s', 0.5, 0, 1, '%f %n')", "SliderFloat: the format", nullptr},
    {"ui.Begin('w') ui.DragFloat('d', 1, 1, 0, 2, '%d')", "DragFloat: the format", nullptr},
    {"ui.Begin('w') ui.SliderFloat('s', 0.5, 0, 1, '%5.2f%%') ui.End()", nullptr, nullptr},
    {"ui.Begin('w') ui.VSliderFloat('##v', Vector2(10, 40), 0.5, 1, 0)", "VSliderFloat: the minimum",
     nullptr},
    {"ui.Begin('w') ui.CircularSlider(Vector2(50, 50), 1, 2, 2)", "CircularSlider: needs", nullptr},
    {"ui.Begin('w') ui.ColorEdit('c', Color(1, 2, 3, 4), {'DisplayRGB', 'DisplayHSV'})",
     "ColorEdit: conflicting flags", nullptr},
    {"ui.Begin('w') ui.ColorEdit('c', Color(1, 2, 3, 4), {'InputHSV'}) ui.End()", nullptr, nullptr},
    {"ui.Begin('w') ui.InputText('i', 'x', {'CallbackAlways'})", "InputText: callback flags", nullptr},
    {"ui.Begin('')", "Begin: the window name is empty", nullptr},
    // Tab bars and items of odd argument shapes: the label is a string (a
    // number reads as one), and these calls take no flags.
    {"ui.Begin('w') ui.BeginTabBar()", "bad argument #1 to 'BeginTabBar' (string expected, got no value)",
     nullptr},
    {"ui.Begin('w') ui.BeginTabBar({})", "bad argument #1 to 'BeginTabBar' (string expected, got table)",
     nullptr},
    {"ui.Begin('w') assert(ui.BeginTabBar(7, {'Reorderable'})) ui.EndTabBar() "
     "assert(ui.BeginTabBar('', 'flags')) ui.EndTabBar() ui.End()",
     nullptr, nullptr},
    {"ui.Begin('w') assert(ui.BeginTabBar('t')) ui.BeginTabItem(nil)",
     "bad argument #1 to 'BeginTabItem' (string expected, got nil)", nullptr},
    {"ui.Begin('w') assert(ui.BeginTabBar('t')) if ui.BeginTabItem(3, true) then ui.EndTabItem() end "
     "ui.EndTabBar() ui.End()",
     nullptr, nullptr},
    {"ui.Begin('w') ui.IsWindowHovered({'AllowWhenOverlapped'})", "IsWindowHovered: AllowWhenOverlapped",
     nullptr},
    {"ui.Begin('w') ui.IsWindowHovered({'AllowWhenDisabled', 'ChildWindows'})", "IsWindowHovered: Allow",
     nullptr},
    {"ui.Begin('w') ui.IsWindowHovered({'AllowWhenBlockedByPopup', 'ChildWindows'}) ui.End()", nullptr,
     nullptr},
    {"ui.Begin('w') ui.AddCircle(Vector2(9, 9), 1e30, Color(1, 2, 3, 4), 0, 1)", "AddCircle: radius",
     nullptr},
    {"ui.Begin('w') ui.AddCircleFilled(Vector2(9, 9), 2^40, Color(1, 2, 3, 4), 0)", "AddCircleFilled: radius",
     nullptr},
    {"ui.Begin('w') ui.PathArcTo(Vector2(9, 9), 0/0, 0, 1, 0)", "PathArcTo: the radius", nullptr},
    {"ui.Begin('w') ui.PathArcTo(Vector2(9, 9), 5, 0, 1e9, 0)", "PathArcTo: the radius", nullptr},
    {"ui.Begin('w') ui.AddCircle(Vector2(9, 9), 1e6, Color(1, 2, 3, 4), 0, 1) ui.End()", nullptr, nullptr},
    {"ui.PushStyleVar('Alpha', 2)", "PushStyleVar: Alpha must lie between 0 and 1", nullptr},
    {"ui.PushStyleVar('WindowMinSize', Vector2(0, 0))", "PushStyleVar: WindowMinSize must be at least 1",
     nullptr},
    {"ui.PushStyleVar('ScrollbarSize', 0)", "PushStyleVar: ScrollbarSize must be above 0", nullptr},
    {"ui.Begin('w') assert(ui.BeginTabBar('t')) ui.PushStyleVar('FramePadding', Vector2(-1, 0)) "
     "ui.BeginTabItem('##hidden')",
     "BeginTabItem: the tab '##hidden' would have no width", nullptr},
    {"ui.Begin('w') ui.ThrustIndicator('', Vector2(40, 40), Vector3(0, 0, 0), Vector3(0, 0, 0), "
     "Color(0, 0, 0, 0), 0, Color(1, 1, 1, 1), Color(1, 1, 1, 1), Color(1, 1, 1, 1), Color(1, 1, 1, 1))",
     "ThrustIndicator: the label \"\" gives no ID", nullptr},
    {"ui.Begin('w') ui.SetKeyboardFocusHere(-2)", "SetKeyboardFocusHere: offset -2 is out of range", nullptr},
    {"ui.Begin('w') assert(ui.BeginTable('t', 2, {'ScrollX'}, Vector2(0, 0), -1))",
     "BeginTable: a table that scrolls sideways needs an inner width", nullptr},
    // Coordinates and measures that ImGui's sums cannot take: not finite, or
    // past +-1e8 (a clip rectangle of NaN aborts at the next draw command).
    {"ui.Begin('w') ui.PushClipRect(Vector2(0/0, 0), Vector2(1/0, 1/0), true) ui.BeginTable('tb', 3)",
     "bad argument #1 to 'PushClipRect' (Vector2 within +-1e8 expected, got (", nullptr},
    {"ui.Begin('w') ui.PushClipRect(Vector2(0, 0), Vector2(1e30, 9), false)",
     "bad argument #2 to 'PushClipRect' (Vector2 within +-1e8 expected, got (1e+30, 9))", nullptr},
    {"ui.SetNextWindowPos(Vector2(0/0, 0), 'Always') ui.Begin('w')", "Vector2 within +-1e8 expected",
     nullptr},
    {"ui.SetNextWindowSize(Vector2(1e38, 1e38), 'Always') ui.Begin('w')", "Vector2 within +-1e8 expected",
     nullptr},
    {"ui.Begin('w') ui.SetCursorPos(Vector2(1/0, 0))", "Vector2 within +-1e8 expected", nullptr},
    {"ui.Begin('w') ui.Dummy(Vector2(0/0, 1))", "Vector2 within +-1e8 expected", nullptr},
    {"ui.Begin('w') ui.PushItemWidth(0/0)", "number within +-1e8 expected", nullptr},
    {"ui.Begin('w') ui.SameLine(1/0)", "number within +-1e8 expected, got inf", nullptr},
    {"ui.PushStyleVar('WindowPadding', Vector2(0/0, 0))", "Vector2 within +-1e8 expected", nullptr},
    {"ui.PushStyleVar('FrameRounding', -1/0)", "number within +-1e8 expected, got -inf", nullptr},
    {"ui.Begin('w') ui.AddLine(Vector2(0, 0), Vector2(0/0, 5), Color(1, 2, 3, 4), 1)",
     "Vector2 within +-1e8 expected", nullptr},
    {"ui.Begin('w') ui.AddConvexPolyFilled({0, 0, 1/0, 1, 2, 2}, Color(1, 2, 3, 4), true)",
     "point coordinate 3 is not within +-1e8", nullptr},
    {"ui.Begin('w') ui.lineOnClock(Vector2(9, 9), 0/0, 5, 20, Color(1, 2, 3, 4), 1)",
     "finite number expected", nullptr},
    {"ui.Begin('w') ui.SliderFloat('s', 0/0, 0, 1)", "finite number expected", nullptr},
    {"ui.Begin('w') ui.PushClipRect(Vector2(-1e8, -1e8), Vector2(1e8, 1e8), false) "
     "assert(ui.BeginTable('tb', 3)) ui.EndTable() ui.PopClipRect() ui.End()",
     nullptr, nullptr},
};

// Each case runs as the handler "game" in a frame of its own; the program
// goes on, the error or warning names the function, and the engine's window
// around the handler is still open and balanced afterwards.
TEST_F(CvGuiGuardsTest, MisuseIsALuaErrorOrARepairNeverAnAbort) {
    // The cases share one Lua state and one ImGui context. A failed ASSERT leaves the whole test
    // and skips the remaining cases, while a failed EXPECT lets the frame be closed properly and
    // the next case run.
    for (const Case& c : s_cases) {
        SCOPED_TRACE(c.body);
        // The inner pcall keeps the body's error from reaching RunHandler(), so the handler itself
        // returns normally even with windows still open, and the cleanup after it is tested as
        // well. caught is set to nil first, or the error of an earlier case would be read again
        // when this body succeeds.
        ASSERT_EQ(Run(std::string("handlers.game = function() caught = nil "
                                  "local ok, e = pcall(function() ") +
                      c.body + " end) if not ok then caught = tostring(e) end end"),
                  "");
        // Cleared after the handler is compiled and before the frame starts, so that a warning
        // from the previous case cannot satisfy or spoil the checks below.
        m_logLines.clear();
        CvGui::StyleStack::Reset();
        ImGui::NewFrame();
        // The return value can be ignored, since ImGui wants End() for each Begin() whether or not
        // the window is visible.
        ImGui::Begin("engine");
        // Gives the engine's window an ID of its own to lose. The body "ui.PopID()" runs with this
        // window current, so an unguarded pop would take this ID and the IDStack check below would
        // see 1 in place of 2.
        ImGui::PushID("engine id");
        // Many bodies stop with 'w' or something inside it still open. RunHandler() has to close
        // that before it returns, because the checks that follow look at ImGui directly. The 0.1
        // is the handler's argument, which these handlers ignore.
        CvGui::RunHandler(0.1, "game");
        // Two windows: the implicit one that NewFrame() opens, and "engine". A 3 would mean a
        // window of the script's was left open, a 1 that the engine's was closed.
        EXPECT_EQ(Context().CurrentWindowStack.Size, 2);
        // The count alone is not enough: a script that closed "engine" and left its own window
        // open would also give 2. This is an ASSERT because the PopID() and End() below would
        // otherwise act on the wrong window.
        ASSERT_STREQ(Context().CurrentWindow->Name, "engine");
        // A window's ID stack starts with the window's own ID, so the base entry and "engine id"
        // make 2.
        EXPECT_EQ(Context().CurrentWindow->IDStack.Size, 2);
        // The engine part of this frame opens no group and pushes no color, so anything above 0
        // here and in the next check was left by the script.
        EXPECT_EQ(Context().GroupStack.Size, 0);
        EXPECT_EQ(Context().ColorStack.Size, 0);
        // No table or tab bar is opened around the handler, so both pointers have to be null
        // again, also after the bodies that leave 100 tab bars or 40 tables open.
        EXPECT_EQ(Context().CurrentTable, nullptr);
        EXPECT_EQ(Context().CurrentTabBar, nullptr);
        // The ID belongs to the engine's window, so it is popped before that window ends.
        ImGui::PopID();
        ImGui::End();
        // Render() also ends the frame, and with that ImGui runs its own check that windows and
        // groups are balanced. Damage the checks above do not cover can still show up here.
        ImGui::Render();

        lua_getglobal(L, "caught");
        // A body that succeeded leaves caught nil, which becomes the empty string. The text is
        // copied into a std::string before the pop, because Lua may free its own string once
        // nothing refers to it.
        const std::string error = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        // Only a part of the message is compared, so a script position in front of it does not
        // matter. Without an expected error the text must be exactly empty, and the error that did
        // occur is printed by the failure.
        if (c.error)
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        else
            EXPECT_EQ(error, "");
        // A case that expects an error but no warning checks neither branch. Such a body often
        // stops with a window open, as "ui.Begin('w') ui.EndTable()" does with 'w', and the
        // recovery then has a reason to warn.
        if (c.warning) {
            EXPECT_TRUE(Logged(Log::Severity::Warning, c.warning));
        } else if (!c.error) {
            EXPECT_FALSE(Logged(Log::Severity::Warning, ""));
        }
        // The body's own errors end in caught, so a fatal message here would come from outside the
        // pcall, such as from running the handler or cleaning up after it.
        EXPECT_TRUE(FatalMessages().empty());
    }
}

// Called outside any UI frame (say, while a mod's module loads), the
// functions that draw into a window raise a Lua error naming themselves.
TEST_F(CvGuiGuardsTest, OutsideAFrameIsALuaError) {
    // The last entry calls Text through a local named text and expects "text:" in lower case: the
    // message takes the name used at the call, not a fixed one.
    const std::pair<const char*, const char*> cases[] = {
        {"ui.Text('x')", "Text: must be called inside a UI frame"},
        {"ui.Separator()", "Separator: must be called inside a UI frame"},
        {"ui.AddLine(Vector2(0, 0), Vector2(1, 1), Color(1, 2, 3, 4), 1)", "AddLine: must be called"},
        {"ui.OpenPopup('p')", "OpenPopup: must be called"},
        {"ui.SetTooltip('t')", "SetTooltip: must be called"},
        {"ui.Button('b')", "Button: must be called"},
        {"ui.Begin('w')", "Begin: must be called"},
        {"ui.End()", "End: must be called"},
        {"ui.PushID('a')", "PushID: must be called"},
        {"ui.PopID()", "PopID: must be called"},
        {"ui.TableNextRow()", "TableNextRow: must be called"},
        {"ui.SameLine()", "SameLine: must be called"},
        {"local text = ui.Text text('x')", "text: must be called"},
    };
    // The first pass runs before this test has begun any frame, the second after a complete frame
    // has ended. A guard that only noticed that no frame had ever begun would pass the first and
    // fail the second.
    for (int frames = 0; frames < 2; ++frames) {
        for (const auto& [code, message] : cases) {
            // The code runs directly as a chunk, not through a handler, so no handler recovery is
            // involved and the error comes back as the return value.
            const std::string error = Run(code);
            EXPECT_NE(error.find(message), std::string::npos) << code << " -> " << error;
        }
        CvGui::StyleStack::Reset();
        // An empty frame. It also shows that the refused calls, ui.Begin('w') among them, left
        // nothing behind that upsets the start or the end of a frame.
        ImGui::NewFrame();
        ImGui::Render();
    }
    EXPECT_TRUE(FatalMessages().empty());
}

// A script that balances everything it opens, in the orders ImGui allows,
// draws without errors or repairs.
TEST_F(CvGuiGuardsTest, BalancedScriptsPassUntouched) {
    // The item width is pushed while the engine's window is current and belongs to that window, so
    // it is popped only after 'w' has ended. The text wrap position is pushed inside 'w' and
    // popped there. Tables, tree nodes, tab bars and tab items are ended only if their begin
    // returned true, whereas the child window is ended regardless, as ImGui requires. The columns
    // are set up before the first row. There is no pcall, so an error would reach RunHandler().
    ASSERT_EQ(Run(R"(
        handlers.game = function()
            ui.PushItemWidth(80)
            ui.Begin('w')
            ui.PushTextWrapPos(200)
            ui.BeginGroup() ui.PushID('a') ui.Text('x') ui.PopID() ui.EndGroup()
            if ui.BeginTable('t', 2) then
                ui.TableSetupColumn('a') ui.TableSetupColumn('b') ui.TableHeadersRow()
                ui.TableNextRow() ui.TableNextColumn() ui.Text('cell')
                if ui.TreeNode('node') then ui.TreePop() end
                ui.EndTable()
            end
            if ui.BeginTabBar('tabs') then
                if ui.BeginTabItem('one') then ui.Text('1') ui.EndTabItem() end
                ui.EndTabBar()
            end
            ui.BeginChild('c', Vector2(50, 50)) ui.BeginHorizontalGroup() ui.Text('h') ui.EndHorizontalGroup() ui.EndChild()
            ui.BeginTooltip() ui.Text('tip') ui.EndTooltip()
            ui.PopTextWrapPos()
            ui.End()
            ui.PopItemWidth()
        end)"),
              "");
    // The second frame meets a window, table and tab bar that ImGui already knows from the first,
    // so both creating and reusing them is covered.
    for (int frame = 0; frame < 2; ++frame) {
        // Also drops what was logged while the handler was being loaded, so the checks below judge
        // this frame alone.
        m_logLines.clear();
        CvGui::StyleStack::Reset();
        ImGui::NewFrame();
        ImGui::Begin("engine");
        CvGui::RunHandler(0.1, "game");
        ImGui::End();
        ImGui::Render();
        // RunHandler() reports an error that a handler lets through as a fatal message, so this is
        // where a guard that wrongly refused a valid call would show.
        EXPECT_TRUE(FatalMessages().empty());
        // Stricter than the misuse test: a log line of any severity fails, not just a warning.
        // GoogleTest evaluates the streamed message only when the check fails, so front() is not
        // called on an empty list.
        EXPECT_TRUE(m_logLines.empty()) << m_logLines.front().second;
    }
}

} // namespace
