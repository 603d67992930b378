/*
 * Holds the data that translates script names and numbers to this ImGui, one global table per
 * ImGui type, and the code that registers them with Lua. A name is looked up in the middle column
 * when a script passes it, and the result goes through ToNative to reach the right column before
 * ImGui sees it. The global tables carry the registry reference of one Lua state at a time, so
 * RegisterFlagTables and UnregisterFlagTables have to alternate. Child window flags are the
 * exception: they go through ToNativeChildFlags, since their right column is -1 throughout.
 */
#include "ui/LuaFlags.h"

#include <imgui_internal.h>

// The scripts' names and values, with the value of the same name in the ImGui
// this program is built on (-1 where it has none).

namespace CvGui {

using F = LuaFlags<int>;

// The Pressed names come from imgui_internal.h, which is why that header is included above. Each
// entry is a single bit, so {"MouseButtonLeft", "PressedOnClick"} becomes 1 | 16 = 17 and ToNative
// picks up the two entries one by one. There is no "None" here: that name raises a Lua error,
// while an empty list gives 0. Bits between the entries, such as 8, are dropped.
LuaFlags<ImGuiButtonFlags>
    imguiButtonFlags(F::FLAGS, {
                                   {"MouseButtonLeft", 1, ImGuiButtonFlags_MouseButtonLeft},
                                   {"MouseButtonRight", 2, ImGuiButtonFlags_MouseButtonRight},
                                   {"MouseButtonMiddle", 4, ImGuiButtonFlags_MouseButtonMiddle},
                                   {"PressedOnClick", 16, ImGuiButtonFlags_PressedOnClick},
                                   {"PressedOnClickRelease", 32, ImGuiButtonFlags_PressedOnClickRelease},
                                   {"PressedOnDoubleClick", 256, ImGuiButtonFlags_PressedOnDoubleClick},
                               });

// Child windows have no flags of their own here: see ToNativeChildFlags.
LuaFlags<int> imguiChildWindowFlags(F::FLAGS, {
                                                  {"Borders", 1, -1},
                                                  {"AlwaysUseWindowPadding", 2, -1},
                                                  {"ResizeX", 4, -1},
                                                  {"ResizeY", 8, -1},
                                                  {"AutoResizeX", 16, -1},
                                                  {"AutoResizeY", 32, -1},
                                                  {"AlwaysAutoResize", 64, -1},
                                                  {"FrameStyle", 128, -1},
                                                  {"NavFlattened", 256, -1},
                                              });

// DefaultOptions is the one entry with several bits: 0xa900000 is InputRGB 0x8000000, PickerHueBar
// 0x2000000, Uint8 0x800000 and DisplayRGB 0x100000. ToNative tries it first, and it matches only
// when all four are set; with one missing, the rest are translated singly. AlphaPreview is 0 for
// the scripts, so the name is accepted but adds nothing to a value, and ToNative cannot tell it
// from None.
LuaFlags<ImGuiColorEditFlags>
    imguiColorEditFlags(F::FLAGS, {
                                      {"None", 0, ImGuiColorEditFlags_None},
                                      {"NoAlpha", 2, ImGuiColorEditFlags_NoAlpha},
                                      {"NoPicker", 4, ImGuiColorEditFlags_NoPicker},
                                      {"NoOptions", 8, ImGuiColorEditFlags_NoOptions},
                                      {"NoSmallPreview", 16, ImGuiColorEditFlags_NoSmallPreview},
                                      {"NoInputs", 32, ImGuiColorEditFlags_NoInputs},
                                      {"NoTooltip", 64, ImGuiColorEditFlags_NoTooltip},
                                      {"NoLabel", 128, ImGuiColorEditFlags_NoLabel},
                                      {"NoSidePreview", 256, ImGuiColorEditFlags_NoSidePreview},
                                      {"NoDragDrop", 512, ImGuiColorEditFlags_NoDragDrop},
                                      {"NoBorder", 1024, ImGuiColorEditFlags_NoBorder},
                                      {"AlphaBar", 0x10000, ImGuiColorEditFlags_AlphaBar},
                                      {"AlphaPreview", 0, ImGuiColorEditFlags_AlphaPreview},
                                      {"AlphaPreviewHalf", 0x2000, ImGuiColorEditFlags_AlphaPreviewHalf},
                                      {"HDR", 0x80000, ImGuiColorEditFlags_HDR},
                                      {"DisplayRGB", 0x100000, ImGuiColorEditFlags_DisplayRGB},
                                      {"DisplayHSV", 0x200000, ImGuiColorEditFlags_DisplayHSV},
                                      {"DisplayHex", 0x400000, ImGuiColorEditFlags_DisplayHex},
                                      {"Uint8", 0x800000, ImGuiColorEditFlags_Uint8},
                                      {"Float", 0x1000000, ImGuiColorEditFlags_Float},
                                      {"PickerHueBar", 0x2000000, ImGuiColorEditFlags_PickerHueBar},
                                      {"PickerHueWheel", 0x4000000, ImGuiColorEditFlags_PickerHueWheel},
                                      {"InputRGB", 0x8000000, ImGuiColorEditFlags_InputRGB},
                                      {"InputHSV", 0x10000000, ImGuiColorEditFlags_InputHSV},
                                      {"DefaultOptions", 0xa900000, ImGuiColorEditFlags_DefaultOptions_},
                                  });

// The height names are separate bits and nothing here makes them exclude each other:
// {"HeightSmall", "HeightLarge"} gives 2 | 8 = 10 and both reach ImGui. None is listed so that
// scripts can write the name; ToNative skips it and returns 0 for 0 anyway.
LuaFlags<ImGuiComboFlags> imguiComboFlags(F::FLAGS, {
                                                        {"None", 0, ImGuiComboFlags_None},
                                                        {"PopupAlignLeft", 1, ImGuiComboFlags_PopupAlignLeft},
                                                        {"HeightSmall", 2, ImGuiComboFlags_HeightSmall},
                                                        {"HeightRegular", 4, ImGuiComboFlags_HeightRegular},
                                                        {"HeightLarge", 8, ImGuiComboFlags_HeightLarge},
                                                        {"HeightLargest", 16, ImGuiComboFlags_HeightLargest},
                                                        {"NoArrowButton", 32, ImGuiComboFlags_NoArrowButton},
                                                        {"NoPreview", 64, ImGuiComboFlags_NoPreview},
                                                    });

// RootAndChildWindows is 1 | 2 = 3 and is tried before its parts. Take 19: the 3 is matched first
// and cleared, leaving 16, which DockHierarchy claims. Its -1 means that the bit is consumed
// without adding anything, so the result is just the native RootAndChildWindows. A script may
// therefore keep naming DockHierarchy without an error.
LuaFlags<ImGuiFocusedFlags>
    imguiFocusedFlags(F::FLAGS, {
                                    {"None", 0, ImGuiFocusedFlags_None},
                                    {"ChildWindows", 1, ImGuiFocusedFlags_ChildWindows},
                                    {"RootWindow", 2, ImGuiFocusedFlags_RootWindow},
                                    {"AnyWindow", 4, ImGuiFocusedFlags_AnyWindow},
                                    {"NoPopupHierarchy", 8, ImGuiFocusedFlags_NoPopupHierarchy},
                                    {"DockHierarchy", 16, -1},
                                    {"RootAndChildWindows", 3, ImGuiFocusedFlags_RootAndChildWindows},
                                });

// AllowWhenOverlappedByItem (256) and AllowWhenOverlapped (256 | 512 = 768) lead to the same
// native flag. RectOnly is 32 | 128 | 256 | 512 = 928 and, having four bits, is tried before 768.
// With 800 it does not fit because 128 is missing; 768 is then taken, and the 32 left over becomes
// AllowWhenBlockedByPopup. The bit 512 on its own has no entry and is dropped.
LuaFlags<ImGuiHoveredFlags> imguiHoveredFlags(
    F::FLAGS, {
                  {"None", 0, ImGuiHoveredFlags_None},
                  {"ChildWindows", 1, ImGuiHoveredFlags_ChildWindows},
                  {"RootWindow", 2, ImGuiHoveredFlags_RootWindow},
                  {"AnyWindow", 4, ImGuiHoveredFlags_AnyWindow},
                  {"AllowWhenBlockedByPopup", 32, ImGuiHoveredFlags_AllowWhenBlockedByPopup},
                  {"AllowWhenBlockedByActiveItem", 128, ImGuiHoveredFlags_AllowWhenBlockedByActiveItem},
                  {"AllowWhenOverlappedByItem", 256, ImGuiHoveredFlags_AllowWhenOverlapped},
                  {"AllowWhenOverlapped", 768, ImGuiHoveredFlags_AllowWhenOverlapped},
                  {"AllowWhenDisabled", 1024, ImGuiHoveredFlags_AllowWhenDisabled},
                  {"RectOnly", 928, ImGuiHoveredFlags_RectOnly},
                  {"ForTooltip", 0x1000, -1},
              });

// An ENUM table, so values are compared whole and 0 is an ordinary colour, Text. The script values
// run from 0 to 57 without a gap, but five of them have no native colour: 36, 39, 40, 41 and 51.
// ToNative gives -1 for those as for any number outside the range, and since ImGui uses the colour
// as an array index, a caller has to test for -1 first. Some names differ from the native ones,
// for example TabDimmed and TabUnfocused, or NavCursor and NavHighlight.
LuaFlags<ImGuiCol> imguiColTable(F::ENUM, {
                                              {"Text", 0, ImGuiCol_Text},
                                              {"TextDisabled", 1, ImGuiCol_TextDisabled},
                                              {"WindowBg", 2, ImGuiCol_WindowBg},
                                              {"ChildBg", 3, ImGuiCol_ChildBg},
                                              {"PopupBg", 4, ImGuiCol_PopupBg},
                                              {"Border", 5, ImGuiCol_Border},
                                              {"BorderShadow", 6, ImGuiCol_BorderShadow},
                                              {"FrameBg", 7, ImGuiCol_FrameBg},
                                              {"FrameBgHovered", 8, ImGuiCol_FrameBgHovered},
                                              {"FrameBgActive", 9, ImGuiCol_FrameBgActive},
                                              {"TitleBg", 10, ImGuiCol_TitleBg},
                                              {"TitleBgActive", 11, ImGuiCol_TitleBgActive},
                                              {"TitleBgCollapsed", 12, ImGuiCol_TitleBgCollapsed},
                                              {"MenuBarBg", 13, ImGuiCol_MenuBarBg},
                                              {"ScrollbarBg", 14, ImGuiCol_ScrollbarBg},
                                              {"ScrollbarGrab", 15, ImGuiCol_ScrollbarGrab},
                                              {"ScrollbarGrabHovered", 16, ImGuiCol_ScrollbarGrabHovered},
                                              {"ScrollbarGrabActive", 17, ImGuiCol_ScrollbarGrabActive},
                                              {"CheckMark", 18, ImGuiCol_CheckMark},
                                              {"SliderGrab", 19, ImGuiCol_SliderGrab},
                                              {"SliderGrabActive", 20, ImGuiCol_SliderGrabActive},
                                              {"Button", 21, ImGuiCol_Button},
                                              {"ButtonHovered", 22, ImGuiCol_ButtonHovered},
                                              {"ButtonActive", 23, ImGuiCol_ButtonActive},
                                              {"Header", 24, ImGuiCol_Header},
                                              {"HeaderHovered", 25, ImGuiCol_HeaderHovered},
                                              {"HeaderActive", 26, ImGuiCol_HeaderActive},
                                              {"Separator", 27, ImGuiCol_Separator},
                                              {"SeparatorHovered", 28, ImGuiCol_SeparatorHovered},
                                              {"SeparatorActive", 29, ImGuiCol_SeparatorActive},
                                              {"ResizeGrip", 30, ImGuiCol_ResizeGrip},
                                              {"ResizeGripHovered", 31, ImGuiCol_ResizeGripHovered},
                                              {"ResizeGripActive", 32, ImGuiCol_ResizeGripActive},
                                              {"TabHovered", 33, ImGuiCol_TabHovered},
                                              {"Tab", 34, ImGuiCol_Tab},
                                              {"TabSelected", 35, ImGuiCol_TabActive},
                                              {"TabSelectedOverline", 36, -1},
                                              {"TabDimmed", 37, ImGuiCol_TabUnfocused},
                                              {"TabDimmedSelected", 38, ImGuiCol_TabUnfocusedActive},
                                              {"TabDimmedSelectedOverline", 39, -1},
                                              {"DockingPreview", 40, -1},
                                              {"DockingEmptyBg", 41, -1},
                                              {"PlotLines", 42, ImGuiCol_PlotLines},
                                              {"PlotLinesHovered", 43, ImGuiCol_PlotLinesHovered},
                                              {"PlotHistogram", 44, ImGuiCol_PlotHistogram},
                                              {"PlotHistogramHovered", 45, ImGuiCol_PlotHistogramHovered},
                                              {"TableHeaderBg", 46, ImGuiCol_TableHeaderBg},
                                              {"TableBorderStrong", 47, ImGuiCol_TableBorderStrong},
                                              {"TableBorderLight", 48, ImGuiCol_TableBorderLight},
                                              {"TableRowBg", 49, ImGuiCol_TableRowBg},
                                              {"TableRowBgAlt", 50, ImGuiCol_TableRowBgAlt},
                                              {"TextLink", 51, -1},
                                              {"TextSelectedBg", 52, ImGuiCol_TextSelectedBg},
                                              {"DragDropTarget", 53, ImGuiCol_DragDropTarget},
                                              {"NavCursor", 54, ImGuiCol_NavHighlight},
                                              {"NavWindowingHighlight", 55, ImGuiCol_NavWindowingHighlight},
                                              {"NavWindowingDimBg", 56, ImGuiCol_NavWindowingDimBg},
                                              {"ModalWindowDimBg", 57, ImGuiCol_ModalWindowDimBg},
                                          });

// The values look like bits, but the table is an ENUM because ImGui accepts one condition at a
// time. "FirstUseEver" gives 4 and finds its entry, while a combined 1 | 4 = 5 equals no entry and
// ends as -1. The same holds for 0, which has no entry here.
LuaFlags<ImGuiCond> imguiCondTable(F::ENUM, {
                                                {"Always", 1, ImGuiCond_Always},
                                                {"Once", 2, ImGuiCond_Once},
                                                {"FirstUseEver", 4, ImGuiCond_FirstUseEver},
                                                {"Appearing", 8, ImGuiCond_Appearing},
                                            });

// The script values have holes at 1, 22 and 24 to 28. A script that passes such a number gets past
// CheckEnum, which does not look numbers up, and only ToNative turns it into -1. An unlisted name
// fails earlier, with a Lua error. The three SeparatorText names lie between the two: the lookup
// accepts them and ToNative returns -1. The table does not record the type of a variable, so the
// caller has to know that WindowPadding takes an ImVec2 and WindowRounding a float.
LuaFlags<ImGuiStyleVar> imguiStyleVarTable(F::ENUM,
                                           {
                                               {"Alpha", 0, ImGuiStyleVar_Alpha},
                                               {"WindowPadding", 2, ImGuiStyleVar_WindowPadding},
                                               {"WindowRounding", 3, ImGuiStyleVar_WindowRounding},
                                               {"WindowBorderSize", 4, ImGuiStyleVar_WindowBorderSize},
                                               {"WindowMinSize", 5, ImGuiStyleVar_WindowMinSize},
                                               {"WindowTitleAlign", 6, ImGuiStyleVar_WindowTitleAlign},
                                               {"ChildRounding", 7, ImGuiStyleVar_ChildRounding},
                                               {"ChildBorderSize", 8, ImGuiStyleVar_ChildBorderSize},
                                               {"PopupRounding", 9, ImGuiStyleVar_PopupRounding},
                                               {"PopupBorderSize", 10, ImGuiStyleVar_PopupBorderSize},
                                               {"FramePadding", 11, ImGuiStyleVar_FramePadding},
                                               {"FrameRounding", 12, ImGuiStyleVar_FrameRounding},
                                               {"FrameBorderSize", 13, ImGuiStyleVar_FrameBorderSize},
                                               {"ItemSpacing", 14, ImGuiStyleVar_ItemSpacing},
                                               {"ItemInnerSpacing", 15, ImGuiStyleVar_ItemInnerSpacing},
                                               {"IndentSpacing", 16, ImGuiStyleVar_IndentSpacing},
                                               {"CellPadding", 17, ImGuiStyleVar_CellPadding},
                                               {"ScrollbarSize", 18, ImGuiStyleVar_ScrollbarSize},
                                               {"ScrollbarRounding", 19, ImGuiStyleVar_ScrollbarRounding},
                                               {"GrabMinSize", 20, ImGuiStyleVar_GrabMinSize},
                                               {"GrabRounding", 21, ImGuiStyleVar_GrabRounding},
                                               {"TabRounding", 23, ImGuiStyleVar_TabRounding},
                                               {"ButtonTextAlign", 29, ImGuiStyleVar_ButtonTextAlign},
                                               {"SelectableTextAlign", 30, ImGuiStyleVar_SelectableTextAlign},
                                               {"SeparatorTextBorderSize", 31, -1},
                                               {"SeparatorTextAlign", 32, -1},
                                               {"SeparatorTextPadding", 33, -1},
                                           });

// The entries are not in numeric order, which does no harm: names are found by key, and as each
// entry is one bit, the order in ToNative cannot change the result. {"EnterReturnsTrue",
// "AutoSelectAll"} gives 64 | 0x1000 = 0x1040 and then the two native flags. The callback entries
// translate only the request for a callback; the function itself has to be passed to ImGui by the
// caller.
LuaFlags<ImGuiInputTextFlags>
    imguiInputTextFlags(F::FLAGS,
                        {
                            {"CharsDecimal", 1, ImGuiInputTextFlags_CharsDecimal},
                            {"CharsHexadecimal", 2, ImGuiInputTextFlags_CharsHexadecimal},
                            {"CharsUppercase", 8, ImGuiInputTextFlags_CharsUppercase},
                            {"CharsNoBlank", 16, ImGuiInputTextFlags_CharsNoBlank},
                            {"AutoSelectAll", 0x1000, ImGuiInputTextFlags_AutoSelectAll},
                            {"EnterReturnsTrue", 64, ImGuiInputTextFlags_EnterReturnsTrue},
                            {"CallbackCompletion", 0x40000, ImGuiInputTextFlags_CallbackCompletion},
                            {"CallbackHistory", 0x80000, ImGuiInputTextFlags_CallbackHistory},
                            {"CallbackAlways", 0x100000, ImGuiInputTextFlags_CallbackAlways},
                            {"CallbackCharFilter", 0x200000, ImGuiInputTextFlags_CallbackCharFilter},
                            {"AllowTabInput", 32, ImGuiInputTextFlags_AllowTabInput},
                            {"CtrlEnterForNewLine", 256, ImGuiInputTextFlags_CtrlEnterForNewLine},
                            {"NoHorizontalScroll", 0x8000, ImGuiInputTextFlags_NoHorizontalScroll},
                            {"AlwaysOverwrite", 2048, ImGuiInputTextFlags_AlwaysOverwrite},
                            {"ReadOnly", 512, ImGuiInputTextFlags_ReadOnly},
                            {"Password", 1024, ImGuiInputTextFlags_Password},
                        });

// Bit 8 has no entry, so a script that passes the number 12 (4 | 8) ends up with AllowDoubleClick
// alone. Passing numbers raises no error for such bits, unlike an unknown name.
LuaFlags<ImGuiSelectableFlags>
    imguiSelectableFlags(F::FLAGS, {
                                       {"DontClosePopups", 1, ImGuiSelectableFlags_DontClosePopups},
                                       {"SpanAllColumns", 2, ImGuiSelectableFlags_SpanAllColumns},
                                       {"AllowDoubleClick", 4, ImGuiSelectableFlags_AllowDoubleClick},
                                       {"AllowItemOverlap", 16, ImGuiSelectableFlags_AllowItemOverlap},
                                   });

// An ENUM in spite of the variable's name: the values are consecutive numbers, not bits. A script
// has to give one target, because a list such as {"RowBg0", "RowBg1"} is combined to 1 | 2 = 3,
// and that is CellBg. None is a real entry here, so 0 translates to the native None instead of -1,
// while 4 gives -1.
LuaFlags<ImGuiTableBgTarget> imguiTableBgTargetFlags(F::ENUM, {
                                                                  {"None", 0, ImGuiTableBgTarget_None},
                                                                  {"RowBg0", 1, ImGuiTableBgTarget_RowBg0},
                                                                  {"RowBg1", 2, ImGuiTableBgTarget_RowBg1},
                                                                  {"CellBg", 3, ImGuiTableBgTarget_CellBg},
                                                              });

// Single bits from 1 up to 0x40000 without a gap, so no entry can hide another. {"WidthFixed",
// "AngledHeader"} gives 0x40010; WidthFixed is translated, and AngledHeader is accepted but adds
// nothing. Higher bits in a number from a script are dropped. WidthStretch and WidthFixed are not
// checked against each other: 8 | 16 = 24 passes on both.
LuaFlags<ImGuiTableColumnFlags>
    imguiTableColumnFlags(F::FLAGS,
                          {
                              {"None", 0, ImGuiTableColumnFlags_None},
                              {"Disabled", 1, ImGuiTableColumnFlags_Disabled},
                              {"DefaultHide", 2, ImGuiTableColumnFlags_DefaultHide},
                              {"DefaultSort", 4, ImGuiTableColumnFlags_DefaultSort},
                              {"WidthStretch", 8, ImGuiTableColumnFlags_WidthStretch},
                              {"WidthFixed", 16, ImGuiTableColumnFlags_WidthFixed},
                              {"NoResize", 32, ImGuiTableColumnFlags_NoResize},
                              {"NoReorder", 64, ImGuiTableColumnFlags_NoReorder},
                              {"NoHide", 128, ImGuiTableColumnFlags_NoHide},
                              {"NoClip", 256, ImGuiTableColumnFlags_NoClip},
                              {"NoSort", 512, ImGuiTableColumnFlags_NoSort},
                              {"NoSortAscending", 1024, ImGuiTableColumnFlags_NoSortAscending},
                              {"NoSortDescending", 2048, ImGuiTableColumnFlags_NoSortDescending},
                              {"NoHeaderLabel", 0x1000, ImGuiTableColumnFlags_NoHeaderLabel},
                              {"NoHeaderWidth", 0x2000, ImGuiTableColumnFlags_NoHeaderWidth},
                              {"PreferSortAscending", 0x4000, ImGuiTableColumnFlags_PreferSortAscending},
                              {"PreferSortDescending", 0x8000, ImGuiTableColumnFlags_PreferSortDescending},
                              {"IndentEnable", 0x10000, ImGuiTableColumnFlags_IndentEnable},
                              {"IndentDisable", 0x20000, ImGuiTableColumnFlags_IndentDisable},
                              {"AngledHeader", 0x40000, -1},
                          });

// The border names overlap: Borders 1920 is all four of 128, 256, 512 and 1024, and the H, V,
// Inner and Outer names are pairs of them. For 896 (128 | 256 | 512) Borders does not fit,
// BordersH takes 384, and the remaining 512 becomes BordersInnerV. The Sizing names are numbers in
// steps of 0x2000 rather than free bits, so SizingStretchProp 0x6000 has to be tried before 0x2000
// and 0x4000, or it would become both Fixed policies. For the same reason a list with both Fixed
// names means SizingStretchProp.
LuaFlags<ImGuiTableFlags>
    imguiTableFlags(F::FLAGS, {
                                  {"None", 0, ImGuiTableFlags_None},
                                  {"Resizable", 1, ImGuiTableFlags_Resizable},
                                  {"Reorderable", 2, ImGuiTableFlags_Reorderable},
                                  {"Hideable", 4, ImGuiTableFlags_Hideable},
                                  {"Sortable", 8, ImGuiTableFlags_Sortable},
                                  {"NoSavedSettings", 16, ImGuiTableFlags_NoSavedSettings},
                                  {"ContextMenuInBody", 32, ImGuiTableFlags_ContextMenuInBody},
                                  {"RowBg", 64, ImGuiTableFlags_RowBg},
                                  {"BordersInnerH", 128, ImGuiTableFlags_BordersInnerH},
                                  {"BordersOuterH", 256, ImGuiTableFlags_BordersOuterH},
                                  {"BordersInnerV", 512, ImGuiTableFlags_BordersInnerV},
                                  {"BordersOuterV", 1024, ImGuiTableFlags_BordersOuterV},
                                  {"BordersH", 384, ImGuiTableFlags_BordersH},
                                  {"BordersV", 1536, ImGuiTableFlags_BordersV},
                                  {"BordersInner", 640, ImGuiTableFlags_BordersInner},
                                  {"BordersOuter", 1280, ImGuiTableFlags_BordersOuter},
                                  {"Borders", 1920, ImGuiTableFlags_Borders},
                                  {"SizingFixedFit", 0x2000, ImGuiTableFlags_SizingFixedFit},
                                  {"SizingFixedSame", 0x4000, ImGuiTableFlags_SizingFixedSame},
                                  {"SizingStretchProp", 0x6000, ImGuiTableFlags_SizingStretchProp},
                                  {"SizingStretchSame", 0x8000, ImGuiTableFlags_SizingStretchSame},
                                  {"NoHostExtendX", 0x10000, ImGuiTableFlags_NoHostExtendX},
                                  {"NoHostExtendY", 0x20000, ImGuiTableFlags_NoHostExtendY},
                                  {"NoKeepColumnsVisible", 0x40000, ImGuiTableFlags_NoKeepColumnsVisible},
                                  {"PreciseWidths", 0x80000, ImGuiTableFlags_PreciseWidths},
                                  {"NoClip", 0x100000, ImGuiTableFlags_NoClip},
                                  {"PadOuterX", 0x200000, ImGuiTableFlags_PadOuterX},
                                  {"NoPadOuterX", 0x400000, ImGuiTableFlags_NoPadOuterX},
                                  {"NoPadInnerX", 0x800000, ImGuiTableFlags_NoPadInnerX},
                                  {"ScrollX", 0x1000000, ImGuiTableFlags_ScrollX},
                                  {"ScrollY", 0x2000000, ImGuiTableFlags_ScrollY},
                                  {"SortMulti", 0x4000000, ImGuiTableFlags_SortMulti},
                                  {"SortTristate", 0x8000000, ImGuiTableFlags_SortTristate},
                              });

// CollapsingHeader is Framed 2, NoTreePushOnOpen 8 and NoAutoOpenOnLog 16, together 26. With
// DefaultOpen the value is 58: the 26 is taken first and 32 is left for DefaultOpen. A value of 10
// lacks the 16, so Framed and NoTreePushOnOpen are translated singly. AllowOverlap and
// SpanAllColumns lead to native flags with other names, so a search for the script name does not
// find them in ImGui calls.
LuaFlags<ImGuiTreeNodeFlags>
    imguiTreeNodeFlags(F::FLAGS, {
                                     {"Selected", 1, ImGuiTreeNodeFlags_Selected},
                                     {"Framed", 2, ImGuiTreeNodeFlags_Framed},
                                     {"AllowOverlap", 4, ImGuiTreeNodeFlags_AllowItemOverlap},
                                     {"NoTreePushOnOpen", 8, ImGuiTreeNodeFlags_NoTreePushOnOpen},
                                     {"NoAutoOpenOnLog", 16, ImGuiTreeNodeFlags_NoAutoOpenOnLog},
                                     {"DefaultOpen", 32, ImGuiTreeNodeFlags_DefaultOpen},
                                     {"OpenOnDoubleClick", 64, ImGuiTreeNodeFlags_OpenOnDoubleClick},
                                     {"OpenOnArrow", 128, ImGuiTreeNodeFlags_OpenOnArrow},
                                     {"Leaf", 256, ImGuiTreeNodeFlags_Leaf},
                                     {"Bullet", 512, ImGuiTreeNodeFlags_Bullet},
                                     {"FramePadding", 1024, ImGuiTreeNodeFlags_FramePadding},
                                     {"SpanAllColumns", 0x4000, ImGuiTreeNodeFlags_SpanFullWidth},
                                     {"CollapsingHeader", 26, ImGuiTreeNodeFlags_CollapsingHeader},
                                 });

// NoDecoration is 1 | 2 | 8 | 32 = 43, so 47 is taken as NoDecoration and the remaining 4 as
// NoMove. NoInputs is 0x200 | 0x10000 | 0x20000, and none of those three bits has an entry of its
// own: the set is translated when it is complete, and a part of it, such as 0x10200, is dropped. A
// script that wants only one of them cannot name it here.
LuaFlags<ImGuiWindowFlags>
    imguiWindowFlags(F::FLAGS,
                     {
                         {"NoTitleBar", 1, ImGuiWindowFlags_NoTitleBar},
                         {"NoResize", 2, ImGuiWindowFlags_NoResize},
                         {"NoMove", 4, ImGuiWindowFlags_NoMove},
                         {"NoScrollbar", 8, ImGuiWindowFlags_NoScrollbar},
                         {"NoScrollWithMouse", 16, ImGuiWindowFlags_NoScrollWithMouse},
                         {"NoCollapse", 32, ImGuiWindowFlags_NoCollapse},
                         {"AlwaysAutoResize", 64, ImGuiWindowFlags_AlwaysAutoResize},
                         {"NoBackground", 128, ImGuiWindowFlags_NoBackground},
                         {"NoSavedSettings", 256, ImGuiWindowFlags_NoSavedSettings},
                         {"MenuBar", 1024, ImGuiWindowFlags_MenuBar},
                         {"HorizontalScrollbar", 2048, ImGuiWindowFlags_HorizontalScrollbar},
                         {"NoFocusOnAppearing", 0x1000, ImGuiWindowFlags_NoFocusOnAppearing},
                         {"NoBringToFrontOnFocus", 0x2000, ImGuiWindowFlags_NoBringToFrontOnFocus},
                         {"AlwaysVerticalScrollbar", 0x4000, ImGuiWindowFlags_AlwaysVerticalScrollbar},
                         {"AlwaysHorizontalScrollbar", 0x8000, ImGuiWindowFlags_AlwaysHorizontalScrollbar},
                         {"NoDecoration", 43, ImGuiWindowFlags_NoDecoration},
                         {"NoInputs", 0x30200, ImGuiWindowFlags_NoInputs},
                     });

namespace {
// Lets one loop reach all the tables, which works because the different ImGui type names in their
// declarations all stand for int.
struct Table {
    // Points to a global above and does not own it.
    LuaFlags<int>* flags;
    // Register copies this into the table, where it serves the error texts, as in "Unknown
    // ImGuiCol Foo". It does not become a Lua global.
    const char* name;
};
// A new table needs a row here as well as its definition. Without one it is never registered, and
// its lookups then return 0 for each string or list instead of reporting an error, so the mistake
// shows only as flags without effect.
const Table tables[] = {
    {&imguiButtonFlags, "ImGuiButtonFlags"},
    {&imguiChildWindowFlags, "ImGuiChildWindowFlags"},
    {&imguiColorEditFlags, "ImGuiColorEditFlags"},
    {&imguiComboFlags, "ImGuiComboFlags"},
    {&imguiFocusedFlags, "ImGuiFocusedFlags"},
    {&imguiHoveredFlags, "ImGuiHoveredFlags"},
    {&imguiColTable, "ImGuiCol"},
    {&imguiCondTable, "ImGuiCond"},
    {&imguiStyleVarTable, "ImGuiStyleVar"},
    {&imguiInputTextFlags, "ImGuiInputTextFlags"},
    {&imguiSelectableFlags, "ImGuiSelectableFlags"},
    {&imguiTableBgTargetFlags, "ImGuiTableBgTargetFlags"},
    {&imguiTableColumnFlags, "ImGuiTableColumnFlags"},
    {&imguiTableFlags, "ImGuiTableFlags"},
    {&imguiTreeNodeFlags, "ImGuiTreeNodeFlags"},
    {&imguiWindowFlags, "ImGuiWindowFlags"},
};
} // namespace

// Leaves one reference per table in the registry of L and nothing on its stack. A second call
// without UnregisterFlagTables in between throws std::runtime_error at the first row, before any
// table is changed.
void RegisterFlagTables(lua_State* L) {
    for (const Table& table : tables)
        table.flags->Register(L, table.name);
}

// Needs no Lua state because it only resets the stored references. The Lua tables themselves stay
// in the registry until the state is closed. Call it before registering with a new state: an old
// reference would make Register throw. Afterwards names give 0, but ToNative still works.
void UnregisterFlagTables() {
    for (const Table& table : tables)
        table.flags->Unregister();
}

// Takes the script values of imguiChildWindowFlags, not native ones, so the numbers below must
// stay in step with that table. Calling ToNative on it instead would give 0 for every input. For
// 17 (1 | 16) the result is a border and AlwaysAutoResize. ResizeX, ResizeY and FrameStyle (4, 8
// and 128) have no counterpart in the result and are ignored.
NativeChildFlags ToNativeChildFlags(int scriptFlags) {
    NativeChildFlags native;
    // Borders becomes the separate switch, not a window flag.
    native.border = scriptFlags & 1;
    if (scriptFlags & 2)
        native.windowFlags |= ImGuiWindowFlags_AlwaysUseWindowPadding;
    // AutoResizeX, AutoResizeY and AlwaysAutoResize share one window flag, which works on both
    // axes: a script that asks for 16 alone gets its height fitted too.
    if (scriptFlags & (16 | 32 | 64))
        native.windowFlags |= ImGuiWindowFlags_AlwaysAutoResize;
    // Tested on its own like the others, so 258 (256 | 2) sets both NavFlattened and
    // AlwaysUseWindowPadding.
    if (scriptFlags & 256)
        native.windowFlags |= ImGuiWindowFlags_NavFlattened;
    return native;
}

} // namespace CvGui
