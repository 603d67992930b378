// Popups, tooltips, trees, headers, tab bars, tables, combos, list boxes,
// the ID stack and the per-window boolean state.

#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "lua/LuaRun.h"
#include "ui/LuaFlags.h"
#include "ui/ScriptScopes.h"
#include "ui/lua/CvGuiLuaArgs.h"
#include "ui/lua/CvGuiLuaFamilies.h"
#include "ui/lua/CvGuiLuaGuards.h"

using namespace CvGui;
using namespace CvGui::LuaArgs;
using namespace CvGui::LuaGuards;
using Scope = CvGui::ScriptScopes::Kind;

namespace {

// Pushes the result of a begin and records what it opened.
int PushOpened(lua_State* L, bool opened, Scope scope) {
    // A scope is recorded only when ImGui answered true, because these begins want their matching
    // end call in that case alone. The End functions below hand the same kind to
    // ScriptScopes::Close.
    if (opened)
        ScriptScopes::Opened(scope);
    return PushBool(L, opened);
}

// CheckFlags reads the argument in the scripts' values and ToNative turns it into ImGui's own
// bits. Callers need the native form: l_tree_node tests the result against an ImGui constant.
ImGuiTreeNodeFlags TreeFlags(lua_State* L, int index) {
    return imguiTreeNodeFlags.ToNative(imguiTreeNodeFlags.CheckFlags(L, index, 0));
}

int l_open_popup(LuaRights::Asker L) {
    ImGui::OpenPopup(CheckText(L, 1), 0);
    return 0;
}

// Both arguments and the window are checked before ImGui is called, so an error raised here leaves
// no popup half begun and no scope recorded.
int l_begin_popup(LuaRights::Asker L) {
    const char* id = CheckText(L, 1);
    const ImGuiWindowFlags flags = WindowFlags(L, 2);
    CheckInWindow(L, "BeginPopup");
    return PushOpened(L, ImGui::BeginPopup(id, flags), Scope::Popup);
}

int l_begin_popup_modal(LuaRights::Asker L) {
    const char* name = CheckText(L, 1);
    const ImGuiWindowFlags flags = WindowFlags(L, 2);
    CheckInWindow(L, "BeginPopupModal");
    // ImGui asserts that a window name is not empty, and a modal's name is used as its window
    // name. BeginPopup needs no such test because ImGui makes up that window's name from the
    // hashed ID.
    if (!*name)
        return luaL_error(L, "BeginPopupModal: the popup name is empty");
    return PushOpened(L, ImGui::BeginPopupModal(name, nullptr, flags), Scope::Popup);
}

int l_end_popup(lua_State* L) {
    ScriptScopes::Close(L, "EndPopup", Scope::Popup);
    return 0;
}

int l_close_current_popup(lua_State*) {
    // This ends the popup's open state, not its scope: a script that got true from BeginPopup
    // still has to call EndPopup in this frame.
    ImGui::CloseCurrentPopup();
    return 0;
}

int l_is_any_popup_open(lua_State* L) {
    // The stack belongs to the whole context, so popups of other windows count too, as does one
    // that OpenPopup has requested but no begin has shown yet.
    return PushBool(L, ImGui::GetCurrentContext()->OpenPopupStack.Size > 0);
}

int l_begin_tooltip(lua_State* L) {
    CheckInWindow(L, "BeginTooltip");
    ImGui::BeginTooltip();
    // Recorded without a condition, and nothing is returned to the script, so EndTooltip is due
    // after each successful call, unlike the begins that go through PushOpened.
    ScriptScopes::Opened(Scope::Tooltip);
    return 0;
}

int l_end_tooltip(lua_State* L) {
    ScriptScopes::Close(L, "EndTooltip", Scope::Tooltip);
    return 0;
}

int l_set_tooltip(LuaRights::Asker L) {
    // The text goes in as an argument of "%s" and not as the format itself, so a percent sign in
    // it, as in "50% done", is shown as written.
    ImGui::SetTooltip("%s", CheckText(L, 1));
    return 0;
}

int l_set_item_tooltip(LuaRights::Asker L) {
    // The text is read before the hover test, so a bad argument raises in every frame and not just
    // when the mouse happens to be over the item.
    const char* text = CheckText(L, 1);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", text);
    return 0;
}

int l_tree_node(LuaRights::Asker L) {
    const char* label = CheckText(L, 1);
    const ImGuiTreeNodeFlags flags = TreeFlags(L, 2);
    CheckLabel(L, "TreeNode", label);
    const bool open = ImGui::TreeNodeEx(label, flags);
    // Open with NoTreePushOnOpen pushes nothing to pop.
    if (open && !(flags & ImGuiTreeNodeFlags_NoTreePushOnOpen))
        ScriptScopes::Opened(Scope::Tree);
    // The script gets true for an open node even when no scope was recorded. With NoTreePushOnOpen
    // it must draw the contents but leave out TreePop.
    return PushBool(L, open);
}

int l_tree_push(LuaRights::Asker L) {
    const char* id = CheckText(L, 1);
    CheckInWindow(L, "TreePush");
    ImGui::TreePush(id);
    // This is the same kind of scope that an open TreeNode records, so TreePop closes either of
    // them.
    ScriptScopes::Opened(Scope::Tree);
    return 0;
}

int l_tree_pop(lua_State* L) {
    ScriptScopes::Close(L, "TreePop", Scope::Tree);
    return 0;
}

int l_collapsing_header(LuaRights::Asker L) {
    const char* label = CheckText(L, 1);
    const ImGuiTreeNodeFlags flags = TreeFlags(L, 2);
    CheckLabel(L, "CollapsingHeader", label);
    // No scope is recorded, because ImGui gives a collapsing header NoTreePushOnOpen by itself: an
    // open header has nothing to pop.
    return PushBool(L, ImGui::CollapsingHeader(label, flags));
}

int l_begin_tab_bar(LuaRights::Asker L) {
    const char* id = CheckText(L, 1);
    CheckInWindow(L, "BeginTabBar");
    return PushOpened(L, ImGui::BeginTabBar(id, 0), Scope::TabBar);
}

int l_end_tab_bar(lua_State* L) {
    ScriptScopes::Close(L, "EndTabBar", Scope::TabBar);
    return 0;
}

int l_begin_tab_item(LuaRights::Asker L) {
    const char* label = CheckText(L, 1);
    CheckInWindow(L, "BeginTabItem");
    // ImGui asserts that a tab bar is current. The pointer is also null after a BeginTabBar that
    // answered false, so a script that ignores that answer gets this error.
    if (!ImGui::GetCurrentContext()->CurrentTabBar)
        return luaL_error(L, "BeginTabItem: missing BeginTabBar(): no tab bar is open");
    // ImGui aborts on a tab of no width: its label's visible part and the
    // frame padding on both sides, plus one pixel.
    const float width =
        ImGui::CalcTextSize(label, nullptr, true).x + ImGui::GetStyle().FramePadding.x * 2.0f + 1.0f;
    // Negative frame padding can use up the label: 20 pixels of text with a padding of -12 give 20
    // - 24 + 1 = -3, which is refused. A label such as "##x" has no visible part but passes with a
    // padding of 4, as 0 + 8 + 1 = 9. Written as a negation, the test refuses NaN as well.
    if (!(width > 0.0f))
        return luaL_error(L, "BeginTabItem: the tab '%s' would have no width with this frame padding", label);
    return PushOpened(L, ImGui::BeginTabItem(label, nullptr, 0), Scope::TabItem);
}

int l_end_tab_item(lua_State* L) {
    ScriptScopes::Close(L, "EndTabItem", Scope::TabItem);
    return 0;
}

// The public combo flags: one height at most, and an arrow or a preview.
ImGuiComboFlags CheckComboFlags(lua_State* L, lua_Integer scriptFlags) {
    // The conversion comes first because both tests below use ImGui's native constants.
    const ImGuiComboFlags flags = imguiComboFlags.ToNative(ImGuiComboFlags(scriptFlags));
    const ImGuiComboFlags height = flags & ImGuiComboFlags_HeightMask_;
    // No height flag at all is allowed and leaves the choice to ImGui. Two of them, such as
    // HeightSmall and HeightLarge, leave two bits set, which is no power of two, and ImGui would
    // assert on that.
    if (height && !ImIsPowerOfTwo(height))
        luaL_error(
            L, "BeginCombo: conflicting flags: give one height (HeightSmall, HeightRegular, HeightLarge or "
               "HeightLargest)");
    const ImGuiComboFlags both = ImGuiComboFlags_NoArrowButton | ImGuiComboFlags_NoPreview;
    if ((flags & both) == both)
        luaL_error(
            L, "BeginCombo: conflicting flags: NoArrowButton and NoPreview together leave nothing to show");
    return flags;
}

int l_begin_combo(LuaRights::Asker L) {
    const char* label = CheckText(L, 1);
    const char* preview = CheckText(L, 2);
    const ImGuiComboFlags flags = CheckComboFlags(L, OptInteger(L, 3, 0));
    CheckLabel(L, "BeginCombo", label);
    return PushOpened(L, ImGui::BeginCombo(label, preview, flags), Scope::Combo);
}

int l_end_combo(lua_State* L) {
    ScriptScopes::Close(L, "EndCombo", Scope::Combo);
    return 0;
}

// Declared ahead of ItemList, which compares its template parameter with this function to pick the
// name for its messages. Combo and ListBox share one signature so that either fits that parameter.
bool Combo(const char* label, int* index, const char* const items[], int count, int height);

// Combo and ListBox: the items table (argument 3) as C strings living on
// the Lua stack's table for the call. Answers -1 after PushError.
template <bool (*Widget)(const char*, int*, const char* const[], int, int)>
int ItemList(LuaRights::Asker L) {
    const char* label = CheckText(L, 1);
    // The index passes to ImGui and back unshifted: 0 is the first item, although that item sits
    // at position 1 of the Lua table.
    int index = int(luaL_checkinteger(L, 2));
    luaL_checktype(L, 3, LUA_TTABLE);
    CheckLabel(L, Widget == Combo ? "Combo" : "ListBox", label);
    const int n = int(lua_rawlen(L, 3));
    // This table holds the strings that the pointers in the vector refer to, so it must stay on
    // the stack until the widget has returned. Its index is taken at once, while it is on top.
    lua_newtable(L);
    const int keep = lua_gettop(L);
    std::vector<const char*> items;
    items.reserve(size_t(n));
    for (int i = 1; i <= n; ++i) {
        const char* item = TableText(L, 3, i, keep);
        // The error is pushed and returned instead of raised here, so that the vector is destroyed
        // on the way out. That is why both registrations of ItemList go through RaisePushedError.
        if (!item)
            return ::Lua::PushError(L, "bad argument #3 (item %d is not a string)", i);
        items.push_back(item);
    }
    // A height of -1 asks for ImGui's default number of visible items. An empty table gives a
    // count of 0, and no item is read.
    const bool changed = Widget(label, &index, items.data(), n, -1);
    lua_pushboolean(L, changed);
    // The index is returned whether or not it changed, so a script can store the second result
    // without looking at the first.
    lua_pushinteger(L, index);
    return 2;
}

bool Combo(const char* label, int* index, const char* const items[], int count, int height) {
    // ImGui::Combo is overloaded, so this wrapper selects the form that takes an array of strings.
    return ImGui::Combo(label, index, items, count, height);
}

bool ListBox(const char* label, int* index, const char* const items[], int count, int height) {
    return ImGui::ListBox(label, index, items, count, height);
}

// Tables: ImGui allocates per column, so the count is bounded.
constexpr int maxTableColumns = 64;

int l_begin_table(LuaRights::Asker L) {
    const char* id = CheckText(L, 1);
    const int columns = CheckIntegerInRange(L, 2, "table column count", 1, maxTableColumns);
    const ImGuiTableFlags flags = imguiTableFlags.ToNative(imguiTableFlags.CheckFlags(L, 3, 0));
    const ImVec2 outer = OptVec2(L, 4, ImVec2(0, 0));
    const float innerWidth = OptNumber(L, 5, 0.0f);
    CheckLabel(L, "BeginTable", id);
    // ImGui asserts on a negative inner width only for a table that scrolls sideways, so other
    // tables are not tested. The negated comparison refuses NaN too.
    if ((flags & ImGuiTableFlags_ScrollX) && !(innerWidth >= 0.0f))
        return luaL_error(L, "BeginTable: a table that scrolls sideways needs an inner width of 0 or more");
    // A second table of the same ID in a frame must keep its column count.
    const ImGuiTable* same = ImGui::TableFindByID(ImGui::GetID(id));
    // The ID is hashed with the current ID stack, so the same text under another PushID is another
    // table. Going from 3 columns in one frame to 5 in the next passes; 3 and then 5 within one
    // frame raises. The pointer is null when the table is new.
    if (same && same->LastFrameActive == ImGui::GetFrameCount() && same->ColumnsCount != columns)
        return luaL_error(L, "BeginTable: table '%s' already has %d columns in this frame", id,
                          same->ColumnsCount);
    return PushOpened(L, ImGui::BeginTable(id, columns, flags, outer, innerWidth), Scope::Table);
}

int l_end_table(lua_State* L) {
    ScriptScopes::Close(L, "EndTable", Scope::Table);
    return 0;
}

ImGuiTable* CurrentTable() {
    // Null stands for both no context and no open table, which lets callers decide for themselves
    // what to do outside a table.
    return ImGui::GetCurrentContext() ? ImGui::GetCurrentContext()->CurrentTable : nullptr;
}

// Declarations must come before the table's first row.
void CheckLayoutOpen(lua_State* L, const ImGuiTable* table, const char* function) {
    // ImGui locks the layout, and with it the column widths, when the first row or column starts.
    // It asserts on a column or freeze set up after that, so the script gets an error here first.
    if (table->IsLayoutLocked)
        luaL_error(L, "%s: must come before the table's first row", function);
}

int l_table_setup_column(LuaRights::Asker L) {
    ImGuiTable* table = CurrentTable();
    // Tested before the arguments are read, because hashing argument 4 needs a current window, and
    // an open table implies one.
    if (!table)
        return luaL_error(L, "Cannot call tableSetupColumn() outside of a beginTable() / endTable() pair");
    const char* label = CheckText(L, 1);
    const ImGuiTableColumnFlags flags =
        imguiTableColumnFlags.ToNative(imguiTableColumnFlags.CheckFlags(L, 2, 0));
    const float width = OptNumber(L, 3, 0.0f);
    // Without argument 4 the column's user ID is 0. With it, the text is hashed under the current
    // ID stack, so the value depends on any PushID in effect.
    const ImGuiID id = IsPresent(L, 4) ? ImGui::GetID(CheckText(L, 4)) : 0;
    CheckTable(L, "TableSetupColumn");
    CheckLayoutOpen(L, table, "TableSetupColumn");
    // The count covers the columns declared so far in this table: with 3 columns, the fourth call
    // finds 3 >= 3 and raises.
    if (table->DeclColumnsCount >= table->ColumnsCount)
        return luaL_error(L, "TableSetupColumn: the table has only %d columns", table->ColumnsCount);
    // No sizing flag is fine, as the column then follows the table's policy. Both flags together
    // leave two bits set and are refused.
    const ImGuiTableColumnFlags sizing = flags & ImGuiTableColumnFlags_WidthMask_;
    if (sizing && !ImIsPowerOfTwo(sizing))
        return luaL_error(L, "TableSetupColumn: conflicting flags: give one of WidthStretch and WidthFixed");
    // Without a policy ImGui could not tell pixels from a stretch weight, and it asserts. A width
    // of 120 in a plain table raises, while the same width with WidthFixed means 120 pixels.
    if (table->IsDefaultSizingPolicy && !sizing && !(table->Flags & ImGuiTableFlags_ScrollX) && width > 0.0f)
        return luaL_error(L, "TableSetupColumn: a width or weight needs a sizing policy in the table's or "
                             "the column's flags");
    ImGui::TableSetupColumn(label, flags, width, id);
    return 0;
}

int l_table_setup_scroll_freeze(lua_State* L) {
    const int columns = CheckIntegerInRange(L, 1, "frozen column count", 0, maxTableColumns - 1);
    const int rows = CheckIntegerInRange(L, 2, "frozen row count", 0, 127);
    // Outside a table the call does nothing and raises nothing, although the two ranges above are
    // still enforced.
    if (CurrentTable()) {
        CheckLayoutOpen(L, CheckTable(L, "TableSetupScrollFreeze"), "TableSetupScrollFreeze");
        ImGui::TableSetupScrollFreeze(columns, rows);
    }
    return 0;
}

int l_table_headers_row(lua_State* L) {
    CheckTable(L, "TableHeadersRow");
    // A true argument starts just the header row, and the script fills it cell by cell with
    // TableHeader. Otherwise ImGui draws a header for each column from the declared labels.
    if (lua_toboolean(L, 1))
        ImGui::TableNextRow(ImGuiTableRowFlags_Headers, 0.0f);
    else
        ImGui::TableHeadersRow();
    return 0;
}

int l_table_angled_headers_row(lua_State* L) {
    CheckTable(L, "TableAngledHeadersRow");
    // This ImGui has no angled headers: the plain header row.
    ImGui::TableHeadersRow();
    return 0;
}

int l_table_header(LuaRights::Asker L) {
    const char* label = CheckText(L, 1);
    // The current column is -1 at the start of each row, so TableHeader straight after
    // TableNextRow or TableHeadersRow(true) is refused until a column has been entered.
    if (CheckTable(L, "TableHeader")->CurrentColumn < 0)
        return luaL_error(L, "TableHeader: missing TableNextColumn(): no column is current");
    ImGui::TableHeader(label);
    return 0;
}

int l_table_next_row(lua_State* L) {
    // The height is a minimum, and 0 leaves it to the contents. After the call no column is
    // current, so the script must enter one before it draws a cell.
    const float height = OptNumber(L, 1, 0.0f);
    CheckTable(L, "TableNextRow");
    ImGui::TableNextRow(0, height);
    return 0;
}

int l_table_next_column(lua_State* L) {
    // There is no table check: with no table open ImGui answers false, and so does this. After the
    // last column ImGui moves on to a new row.
    return PushBool(L, ImGui::TableNextColumn());
}

int TableColumnCount() {
    const ImGuiTable* table = CurrentTable();
    // With no table the count is 0, so callers ask for an index from 0 to -1 and no column fits.
    // With 3 columns the range is 0 to 2.
    return table ? table->ColumnsCount : 0;
}

int l_table_set_column_index(lua_State* L) {
    const int column = CheckIntegerInRange(L, 1, "table column", 0, TableColumnCount() - 1);
    CheckTable(L, "TableSetColumnIndex");
    return PushBool(L, ImGui::TableSetColumnIndex(column));
}

int l_table_set_bg_color(lua_State* L) {
    const ImGuiTableBgTarget target =
        imguiTableBgTargetFlags.ToNative(imguiTableBgTargetFlags.CheckFlags(L, 1, 0));
    const ImU32 color = CheckColorU32NoAlpha(L, 2);
    // A column of -1, also the default, means the current one. Only a cell background may name
    // another.
    const int column =
        IsPresent(L, 3) ? CheckIntegerInRange(L, 3, "table column", -1, TableColumnCount() - 1) : -1;
    // No target means nothing to colour. The call returns quietly, even outside a table, but after
    // the arguments have been checked.
    if (target <= 0)
        return 0;
    const ImGuiTable* table = CheckTable(L, "TableSetBgColor");
    // ImGui numbers its targets and does not treat them as bits, so the value is compared whole.
    if (target == ImGuiTableBgTarget_CellBg) {
        if (column < 0 && table->CurrentColumn < 0)
            return luaL_error(L, "TableSetBgColor: missing TableNextColumn(): no column is current");
    } else if (target == ImGuiTableBgTarget_RowBg0 || target == ImGuiTableBgTarget_RowBg1) {
        if (column != -1)
            return luaL_error(L, "TableSetBgColor: a row background takes no column");
    } else {
        return luaL_error(L, "TableSetBgColor: give one target (RowBg0, RowBg1 or CellBg)");
    }
    ImGui::TableSetBgColor(target, color, column);
    return 0;
}

int l_push_id(LuaRights::Asker L) {
    const char* id = CheckText(L, 1);
    CheckInWindow(L, "PushID");
    ImGui::PushID(id);
    ScriptScopes::Opened(Scope::Id);
    return 0;
}

int l_pop_id(lua_State* L) {
    ScriptScopes::Close(L, "PopID", Scope::Id);
    return 0;
}

int l_get_bool_state(lua_State* L) {
    const char* key = luaL_checkstring(L, 1);
    const bool fallback = lua_toboolean(L, 2);
    CheckInWindow(L, "GetBoolState");
    // The key is hashed with the window's ID stack, so a state written under one PushID is not
    // found under another. The fallback is returned for an unknown key but is not stored.
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    return PushBool(L, ImGui::GetStateStorage()->GetBool(window->GetID(key), fallback));
}

int l_set_bool_state(lua_State* L) {
    const char* key = luaL_checkstring(L, 1);
    const bool value = lua_toboolean(L, 2);
    CheckInWindow(L, "SetBoolState");
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // The value outlives the frame. ImGui keeps the open state of tree nodes in the same storage
    // under the hash of their label, so a key equal to a label at the same ID level shares its
    // entry.
    ImGui::GetStateStorage()->SetBool(window->GetID(key), value);
    return 0;
}

} // namespace

namespace CvGui::LuaFamilies {

// Functions that take a LuaRights::Asker are registered through LuaRights::Asking, and InWindow
// wraps those that rely on a window without checking for it themselves. The null row must stay
// last, as it ends the loop in RegisterBindings.
const luaL_Reg containerFunctions[] = {
    {"OpenPopup", LuaRights::Asking<InWindow<l_open_popup>>},
    {"BeginPopup", LuaRights::Asking<l_begin_popup>},
    {"BeginPopupModal", LuaRights::Asking<l_begin_popup_modal>},
    {"EndPopup", l_end_popup},
    {"CloseCurrentPopup", l_close_current_popup},
    {"IsAnyPopupOpen", l_is_any_popup_open},
    {"BeginTooltip", l_begin_tooltip},
    {"EndTooltip", l_end_tooltip},
    {"SetTooltip", LuaRights::Asking<InWindow<l_set_tooltip>>},
    {"SetItemTooltip", LuaRights::Asking<InWindow<l_set_item_tooltip>>},
    {"TreeNode", LuaRights::Asking<l_tree_node>},
    {"TreePush", LuaRights::Asking<l_tree_push>},
    {"TreePop", l_tree_pop},
    {"CollapsingHeader", LuaRights::Asking<l_collapsing_header>},
    {"BeginTabBar", LuaRights::Asking<l_begin_tab_bar>},
    {"EndTabBar", l_end_tab_bar},
    {"BeginTabItem", LuaRights::Asking<l_begin_tab_item>},
    {"EndTabItem", l_end_tab_item},
    {"BeginCombo", LuaRights::Asking<l_begin_combo>},
    {"EndCombo", l_end_combo},
    {"Combo", LuaRights::Asking<::Lua::RaisePushedError<ItemList<Combo>>>},
    {"ListBox", LuaRights::Asking<::Lua::RaisePushedError<ItemList<ListBox>>>},
    {"BeginTable", LuaRights::Asking<l_begin_table>},
    {"EndTable", l_end_table},
    {"TableSetupColumn", LuaRights::Asking<l_table_setup_column>},
    {"TableSetupScrollFreeze", l_table_setup_scroll_freeze},
    {"TableHeadersRow", l_table_headers_row},
    {"TableAngledHeadersRow", l_table_angled_headers_row},
    {"TableHeader", LuaRights::Asking<l_table_header>},
    {"TableNextRow", l_table_next_row},
    {"TableNextColumn", l_table_next_column},
    {"TableSetColumnIndex", l_table_set_column_index},
    {"TableSetBgColor", l_table_set_bg_color},
    {"PushID", LuaRights::Asking<l_push_id>},
    {"PopID", l_pop_id},
    {"GetBoolState", l_get_bool_state},
    {"SetBoolState", l_set_bool_state},
    {nullptr, nullptr},
};

} // namespace CvGui::LuaFamilies
