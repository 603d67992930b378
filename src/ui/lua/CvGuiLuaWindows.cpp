// Windows, child windows, layout, cursor, columns and scrolling.

#include <climits>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/LuaFlags.h"
#include "ui/ScriptScopes.h"
#include "ui/Widgets.h"
#include "ui/lua/CvGuiLuaArgs.h"
#include "ui/lua/CvGuiLuaFamilies.h"
#include "ui/lua/CvGuiLuaGuards.h"

using namespace CvGui;
using namespace CvGui::LuaArgs;
using namespace CvGui::LuaGuards;
using Scope = CvGui::ScriptScopes::Kind;

namespace {

// Binds ImGui's window, layout, cursor, column and scrolling calls to Lua functions, listed by
// script name in windowFunctions. A binding reads its arguments from the Lua stack, calls ImGui
// and returns how many results it pushed. Bindings that open something needing a matching end
// report it to ScriptScopes::Opened after the ImGui call, and the closing binding passes the same
// kind to ScriptScopes::Close instead of calling ImGui itself. Functions that work on the current
// window are wrapped in InWindow in the table or call CheckInWindow in their body.
int Push(lua_State* L, ImVec2 v) {
    PushVec2(L, v);
    return 1;
}

// Like the vector overload it returns 1, the Lua result count, so a getter can end with return
// Push(...).
int Push(lua_State* L, float f) {
    lua_pushnumber(L, f);
    return 1;
}

// A negative native value becomes 0, which ImGui takes as no condition, the same as Always.
ImGuiCond Condition(lua_State* L, int index) {
    const ImGuiCond cond = imguiCondTable.ToNative(imguiCondTable.CheckEnum(L, index));
    return cond < 0 ? 0 : cond;
}

int l_begin(LuaRights::Asker L) {
    const char* name = CheckText(L, 1);
    const ImGuiWindowFlags flags = WindowFlags(L, 2);
    // The checks come before ImGui::Begin because a Lua error leaves the function at once: raised
    // later, it would leave a window open that ScriptScopes has no record of.
    CheckInWindow(L, "Begin");
    // ImGui asserts on an empty window name, so the script gets a Lua error instead.
    if (!*name)
        return luaL_error(L, "Begin: the window name is empty");
    // False means collapsed or fully clipped. The scope is recorded in either case, because ImGui
    // wants an End for each Begin whatever it returned.
    lua_pushboolean(L, ImGui::Begin(name, nullptr, flags));
    ScriptScopes::Opened(Scope::Window);
    return 1;
}

int l_end(lua_State* L) {
    ScriptScopes::Close(L, "End", Scope::Window);
    return 0;
}

int l_begin_child(LuaRights::Asker L) {
    const char* id = CheckText(L, 1);
    const ImVec2 size = CheckVec2(L, 2);
    // This BeginChild takes a border bool and window flags, so the script's child flags are split
    // into both, and the window flag part is merged with argument 4.
    const NativeChildFlags child = ToNativeChildFlags(imguiChildWindowFlags.CheckFlags(L, 3, 0));
    const ImGuiWindowFlags flags = WindowFlags(L, 4) | child.windowFlags;
    CheckLabel(L, "BeginChild", id);
    // The visibility result is dropped and the script gets no value; EndChild is due even when the
    // child is clipped.
    ImGui::BeginChild(id, size, child.border, flags);
    ScriptScopes::Opened(Scope::Child);
    return 0;
}

int l_end_child(lua_State* L) {
    ScriptScopes::Close(L, "EndChild", Scope::Child);
    return 0;
}

// Takes effect at the next Begin, so a script must call it before opening the window. The optional
// third argument is the pivot: (0, 0) puts the top left corner at pos, while (0.5, 0.5) with pos
// (400, 300) centres the window on that point.
int l_set_next_window_pos(lua_State* L) {
    const ImVec2 pos = CheckVec2(L, 1);
    const ImGuiCond cond = Condition(L, 2);
    ImGui::SetNextWindowPos(pos, cond, OptVec2(L, 3, ImVec2(0, 0)));
    return 0;
}

int l_set_next_window_size(lua_State* L) {
    const ImVec2 size = CheckVec2(L, 1);
    ImGui::SetNextWindowSize(size, Condition(L, 2));
    return 0;
}

int l_set_next_window_size_constraints(lua_State* L) {
    const ImVec2 min = CheckVec2(L, 1);
    ImGui::SetNextWindowSizeConstraints(min, CheckVec2(L, 2));
    return 0;
}

int l_set_next_window_collapsed(lua_State* L) {
    // No argument means collapse, but an explicit nil or false means expand, since lua_toboolean
    // reads both as false. The 0 applies it unconditionally.
    ImGui::SetNextWindowCollapsed(lua_gettop(L) < 1 || lua_toboolean(L, 1), 0);
    return 0;
}

int l_set_next_window_focus(lua_State*) {
    ImGui::SetNextWindowFocus();
    return 0;
}

int l_set_window_focus(LuaRights::Asker L) {
    // A name that matches no window leaves the focus where it is.
    ImGui::SetWindowFocus(CheckText(L, 1));
    return 0;
}

// Changes the drawing order only; unlike l_set_window_focus it does not move the focus.
int l_bring_window_to_display_front(lua_State*) {
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    return 0;
}

// Under every other window: what an overlay draws there (markers over the
// world) stays under the text of the windows drawn after it.
int l_bring_window_to_display_back(lua_State*) {
    ImGui::BringWindowToDisplayBack(ImGui::GetCurrentWindow());
    return 0;
}

int l_set_keyboard_focus_here(lua_State* L) {
    // 0 aims at the next widget, -1 at the previous one, and a positive value at a later part of a
    // widget with several inputs. ImGui asserts below -1, hence the lower bound.
    const int offset =
        lua_gettop(L) > 0 ? CheckIntegerInRange(L, 1, "SetKeyboardFocusHere: offset", -1, INT_MAX) : 0;
    ImGui::SetKeyboardFocusHere(offset);
    return 0;
}

int l_get_window_pos(lua_State* L) {
    return Push(L, ImGui::GetWindowPos());
}

int l_get_window_size(lua_State* L) {
    return Push(L, ImGui::GetWindowSize());
}

// Looks the window up by name, so it can ask about a window other than the current one. An unknown
// name gives (0, 0). ImGui works the size out at Begin from the earlier layout, so it trails new
// content by a frame.
int l_get_window_content_size(LuaRights::Asker L) {
    const ImGuiWindow* window = ImGui::FindWindowByName(CheckText(L, 1));
    return Push(L, window ? window->ContentSize : ImVec2(0, 0));
}

int l_get_content_region(lua_State* L) {
    return Push(L, ImGui::GetContentRegionAvail());
}

// Reads the style, so it needs no current window and does not include what l_add_window_padding
// added.
int l_get_window_padding(lua_State* L) {
    return Push(L, ImGui::GetStyle().WindowPadding);
}

int l_get_item_spacing(lua_State* L) {
    return Push(L, ImGui::GetStyle().ItemSpacing);
}

// Shrinks the current window's working area on every side until it ends.
int l_add_window_padding(lua_State* L) {
    const ImVec2 padding = CheckVec2(L, 1);
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // ImGui sets SkipItems when nothing will be laid out, for example in a collapsed window, so
    // there is no area to adjust.
    if (window->SkipItems)
        return 0;
    // New lines start from Indent.x, so this carries the left padding to the lines that follow.
    // Repeated calls add up.
    window->DC.Indent.x += padding.x;
    // Both rectangles lose the padding on each side: a span from 0 to 200 with padding 10 becomes
    // 10 to 190, 20 narrower. Item widths and right edges are worked out from them.
    for (ImRect* rect : {&window->WorkRect, &window->ContentRegionRect}) {
        rect->Min.x += padding.x;
        rect->Max.x -= padding.x;
        rect->Min.y += padding.y;
        rect->Max.y -= padding.y;
    }
    // The indent alone would act only from the next line, so the cursor is moved now, cut to whole
    // pixels.
    window->DC.CursorPos.x = float(int(window->Pos.x + window->DC.Indent.x + window->DC.ColumnsOffset.x));
    // Only ever moves down to the new top edge. If padding 8 moves the top from 20 to 28, a cursor
    // at 20 goes to 28, but one at 60, below items already placed, stays.
    window->DC.CursorPos.y = float(int(ImMax(window->DC.CursorPos.y, window->ContentRegionRect.Min.y)));
    return 0;
}

// A negative offset ends the item that distance from the work area's right edge.
int l_same_line(lua_State* L) {
    // With both defaults, offset 0 and spacing -1, ImGui continues right after the previous item
    // with the style's spacing.
    float offset = OptNumber(L, 1, 0.0f);
    const float spacing = OptNumber(L, 2, -1.0f);
    if (offset < 0.0f) {
        ImGuiWindow* window = ImGui::GetCurrentWindow();
        // SameLine adds the window position, column offset and group offset to a nonzero offset,
        // so they are subtracted here to cancel out. With the window at x 100, the work area
        // ending at 500, no column, group or scroll offset and offset -120, this gives 500 - 100 -
        // 120 = 280, which is screen x 380, 120 short of the edge. A spacing of 8 moves it to 372.
        offset = window->WorkRect.Max.x - window->Pos.x - window->DC.ColumnsOffset.x -
                 window->DC.GroupOffset.x + offset - ImMax(spacing, 0.0f);
        // The spacing is already in the offset; with a nonzero offset ImGui counts -1 as no
        // spacing, so it is not applied twice.
        ImGui::SameLine(offset, -1.0f);
    } else {
        ImGui::SameLine(offset, spacing);
    }
    return 0;
}

int l_new_line(lua_State*) {
    ImGui::NewLine();
    return 0;
}

int l_spacing(lua_State*) {
    ImGui::Spacing();
    return 0;
}

int l_dummy(lua_State* L) {
    ImGui::Dummy(CheckVec2(L, 1));
    return 0;
}

int l_separator(lua_State*) {
    ImGui::Separator();
    return 0;
}

// This ImGui has no separator with text: the text, then a separator.
int l_separator_text(LuaRights::Asker L) {
    const char* label = CheckText(L, 1);
    // Printed without formatting, so a percent sign in the script's text stays literal.
    ImGui::TextUnformatted(label);
    ImGui::Separator();
    return 0;
}

int l_begin_group(lua_State* L) {
    CheckInWindow(L, "BeginGroup");
    ImGui::BeginGroup();
    ScriptScopes::Opened(Scope::Group);
    return 0;
}

int l_end_group(lua_State* L) {
    ScriptScopes::Close(L, "EndGroup", Scope::Group);
    return 0;
}

int l_begin_horizontal_group(lua_State* L) {
    CheckInWindow(L, "BeginHorizontalGroup");
    BeginHorizontalGroup();
    ScriptScopes::Opened(Scope::HorizontalGroup);
    return 0;
}

int l_end_horizontal_group(lua_State* L) {
    ScriptScopes::Close(L, "EndHorizontalGroup", Scope::HorizontalGroup);
    return 0;
}

int l_align_text_to_frame_padding(lua_State*) {
    ImGui::AlignTextToFramePadding();
    return 0;
}

int l_align_text_to_line_height(lua_State* L) {
    // The default of -1 loses to the font size in the maximum below, so the line is at least one
    // text line high.
    const float height = OptNumber(L, 1, -1.0f);
    const float ratio = OptNumber(L, 2, 0.5f);
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems)
        return 0;
    const float f = ImGui::GetCurrentContext()->FontSize;
    // Only raises the line height, so a taller item already on the line keeps its room.
    window->DC.CurrLineSize.y = ImMax(window->DC.CurrLineSize.y, ImMax(height, f));
    // The ratio shares out the spare height above the text: 0 is top, 1 is bottom. With font size
    // 14, line height 30 and ratio 0.5 the text moves down (30 - 14) * 0.5 = 8. An offset already
    // larger is kept.
    window->DC.CurrLineTextBaseOffset =
        ImMax(window->DC.CurrLineTextBaseOffset, (window->DC.CurrLineSize.y - f) * ratio);
    return 0;
}

// The answer depends on when it is asked: ImGui resets this height to 0 once an item is placed,
// and SameLine brings it back.
int l_get_line_height(lua_State* L) {
    const ImGuiWindow* window = ImGui::GetCurrentWindow();
    return Push(L, window->SkipItems ? 0.0f : window->DC.CurrLineSize.y);
}

// Font size plus twice the vertical frame padding: 13 with padding 3 gives 19. It needs no current
// window.
int l_get_frame_height(lua_State* L) {
    return Push(L, ImGui::GetFrameHeight());
}

int l_get_frame_height_with_spacing(lua_State* L) {
    return Push(L, ImGui::GetFrameHeightWithSpacing());
}

int l_get_text_line_height(lua_State* L) {
    return Push(L, ImGui::GetTextLineHeight());
}

int l_get_text_line_height_with_spacing(lua_State* L) {
    return Push(L, ImGui::GetTextLineHeightWithSpacing());
}

int l_push_item_width(lua_State* L) {
    const float width = CheckCoordinate(L, 1);
    // Checked before the push, so an error here leaves no width on ImGui's stack without a
    // recorded scope.
    CheckInWindow(L, "PushItemWidth");
    ImGui::PushItemWidth(width);
    ScriptScopes::Opened(Scope::ItemWidth);
    return 0;
}

int l_pop_item_width(lua_State* L) {
    ScriptScopes::Close(L, "PopItemWidth", Scope::ItemWidth);
    return 0;
}

// Applies to one item and then lapses, so there is nothing to pop and no scope is recorded.
int l_next_item_width(lua_State* L) {
    ImGui::SetNextItemWidth(CheckCoordinate(L, 1));
    return 0;
}

int l_calc_item_width(lua_State* L) {
    return Push(L, ImGui::CalcItemWidth());
}

int l_push_text_wrap_pos(lua_State* L) {
    // ImGui wraps at the content edge for 0, at that window-local x for a positive value, and not
    // at all for a negative one.
    const float position = CheckCoordinate(L, 1);
    CheckInWindow(L, "PushTextWrapPos");
    ImGui::PushTextWrapPos(position);
    ScriptScopes::Opened(Scope::TextWrapPos);
    return 0;
}

int l_pop_text_wrap_pos(lua_State* L) {
    ScriptScopes::Close(L, "PopTextWrapPos", Scope::TextWrapPos);
    return 0;
}

int l_get_cursor_pos(lua_State* L) {
    return Push(L, ImGui::GetCursorPos());
}

int l_set_cursor_pos(lua_State* L) {
    ImGui::SetCursorPos(CheckVec2(L, 1));
    return 0;
}

// Moves relative to the present position in window-local coordinates, which include scrolling;
// l_add_cursor_screen_pos does the same in absolute screen coordinates.
int l_add_cursor_pos(lua_State* L) {
    const ImVec2 delta = CheckVec2(L, 1);
    const ImVec2 pos = ImGui::GetCursorPos();
    ImGui::SetCursorPos(ImVec2(pos.x + delta.x, pos.y + delta.y));
    return 0;
}

int l_get_cursor_screen_pos(lua_State* L) {
    return Push(L, ImGui::GetCursorScreenPos());
}

int l_set_cursor_screen_pos(lua_State* L) {
    ImGui::SetCursorScreenPos(CheckVec2(L, 1));
    return 0;
}

int l_add_cursor_screen_pos(lua_State* L) {
    const ImVec2 delta = CheckVec2(L, 1);
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(ImVec2(pos.x + delta.x, pos.y + delta.y));
    return 0;
}

// ImGui keeps per-column data for every column asked for: the count is bounded.
constexpr int maxColumns = 64;

int l_columns(LuaRights::Asker L) {
    // A count of 1 ends the current set and returns to a single column.
    const int count = CheckIntegerInRange(L, 1, "column count", 1, maxColumns);
    // A missing argument 3 reads as false, so borders are off unless asked for, although ImGui's
    // own default is on.
    const bool border = lua_toboolean(L, 3);
    ImGui::Columns(count, IsPresent(L, 2) ? CheckText(L, 2) : "", border);
    return 0;
}

int l_next_column(lua_State*) {
    ImGui::NextColumn();
    return 0;
}

// A column of the current set, or -1 for the current one.
int CheckColumn(lua_State* L, int index, bool allowCurrent) {
    // Outside a column set ImGui reports a count of 1, so the highest index accepted is then 0.
    return CheckIntegerInRange(L, index, "column", allowCurrent ? -1 : 0, ImGui::GetColumnsCount() - 1);
}

int l_get_column_width(lua_State* L) {
    const int column = IsPresent(L, 1) ? CheckColumn(L, 1, true) : -1;
    return Push(L, ImGui::GetColumnWidth(column));
}

int l_set_column_width(lua_State* L) {
    const int column = CheckColumn(L, 1, true);
    const float width = CheckCoordinate(L, 2);
    // With a single column there may be no column set to change, and ImGui asserts on that.
    if (ImGui::GetColumnsCount() > 1)
        ImGui::SetColumnWidth(column, width);
    // Hands back the width asked for, even when nothing was set; l_get_column_width gives the one
    // in effect.
    return Push(L, width);
}

int l_set_column_offset(lua_State* L) {
    // The upper bound is the count itself, not count - 1, because offsets belong to column
    // borders: 3 columns have borders 0 to 3, the last being the right edge.
    const int column = CheckIntegerInRange(L, 1, "column", -1, ImGui::GetColumnsCount());
    const float offset = CheckCoordinate(L, 2);
    if (ImGui::GetColumnsCount() > 1)
        ImGui::SetColumnOffset(column, offset);
    return 0;
}

int l_get_scroll_y(lua_State* L) {
    return Push(L, ImGui::GetScrollY());
}

int l_set_scroll_here_y(lua_State*) {
    // Scrolls so that the cursor's line lands in the middle of the window; 0 would be the top and
    // 1 the bottom.
    ImGui::SetScrollHereY(0.5f);
    return 0;
}

} // namespace

namespace CvGui::LuaFamilies {

// Functions taking a LuaRights::Asker go through Asking, which stays outermost where InWindow is
// used too. A new function that uses the current window needs InWindow here unless it calls
// CheckInWindow itself, as the group, item width and wrap position openers do. The null pair ends
// the list.
const luaL_Reg windowFunctions[] = {
    {"Begin", LuaRights::Asking<l_begin>},
    {"End", l_end},
    {"BeginChild", LuaRights::Asking<l_begin_child>},
    {"EndChild", l_end_child},
    {"SetNextWindowPos", l_set_next_window_pos},
    {"SetNextWindowSize", l_set_next_window_size},
    {"SetNextWindowSizeConstraints", l_set_next_window_size_constraints},
    {"SetNextWindowCollapsed", l_set_next_window_collapsed},
    {"SetNextWindowFocus", l_set_next_window_focus},
    {"SetWindowFocus", LuaRights::Asking<l_set_window_focus>},
    {"BringWindowToDisplayFront", InWindow<l_bring_window_to_display_front>},
    {"BringWindowToDisplayBack", InWindow<l_bring_window_to_display_back>},
    {"SetKeyboardFocusHere", InWindow<l_set_keyboard_focus_here>},
    {"GetWindowPos", InWindow<l_get_window_pos>},
    {"GetWindowSize", InWindow<l_get_window_size>},
    {"GetWindowContentSize", LuaRights::Asking<l_get_window_content_size>},
    {"GetContentRegion", InWindow<l_get_content_region>},
    {"GetWindowPadding", l_get_window_padding},
    {"GetItemSpacing", l_get_item_spacing},
    {"AddWindowPadding", InWindow<l_add_window_padding>},
    {"SameLine", InWindow<l_same_line>},
    {"NewLine", InWindow<l_new_line>},
    {"Spacing", InWindow<l_spacing>},
    {"Dummy", InWindow<l_dummy>},
    {"Separator", InWindow<l_separator>},
    {"SeparatorText", LuaRights::Asking<InWindow<l_separator_text>>},
    {"BeginGroup", l_begin_group},
    {"EndGroup", l_end_group},
    {"BeginHorizontalGroup", l_begin_horizontal_group},
    {"EndHorizontalGroup", l_end_horizontal_group},
    {"AlignTextToFramePadding", InWindow<l_align_text_to_frame_padding>},
    {"AlignTextToLineHeight", InWindow<l_align_text_to_line_height>},
    {"GetLineHeight", InWindow<l_get_line_height>},
    {"GetFrameHeight", l_get_frame_height},
    {"GetFrameHeightWithSpacing", l_get_frame_height_with_spacing},
    {"GetTextLineHeight", l_get_text_line_height},
    {"GetTextLineHeightWithSpacing", l_get_text_line_height_with_spacing},
    {"PushItemWidth", l_push_item_width},
    {"PopItemWidth", l_pop_item_width},
    {"NextItemWidth", l_next_item_width},
    {"CalcItemWidth", InWindow<l_calc_item_width>},
    {"PushTextWrapPos", l_push_text_wrap_pos},
    {"PopTextWrapPos", l_pop_text_wrap_pos},
    {"GetCursorPos", InWindow<l_get_cursor_pos>},
    {"SetCursorPos", InWindow<l_set_cursor_pos>},
    {"AddCursorPos", InWindow<l_add_cursor_pos>},
    {"GetCursorScreenPos", InWindow<l_get_cursor_screen_pos>},
    {"SetCursorScreenPos", InWindow<l_set_cursor_screen_pos>},
    {"AddCursorScreenPos", InWindow<l_add_cursor_screen_pos>},
    {"Columns", LuaRights::Asking<InWindow<l_columns>>},
    {"NextColumn", InWindow<l_next_column>},
    {"GetColumnWidth", InWindow<l_get_column_width>},
    {"SetColumnWidth", InWindow<l_set_column_width>},
    {"SetColumnOffset", InWindow<l_set_column_offset>},
    {"GetScrollY", InWindow<l_get_scroll_y>},
    {"SetScrollHereY", InWindow<l_set_scroll_here_y>},
    {nullptr, nullptr},
};

} // namespace CvGui::LuaFamilies
