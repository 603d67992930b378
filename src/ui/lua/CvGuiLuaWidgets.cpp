// Text, fonts, buttons, images, choices, sliders, drags, text input, colour
// editing and plots. Every text reaches ImGui through "%s".

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "core/Log.h"
#include "lua/LuaColor.h"
#include "lua/LuaObject.h"
#include "lua/LuaRights.h"
#include "lua/LuaRun.h"
#include "lua/LuaVector2.h"
#include "lua/LuaVector3.h"
#include "ui/Instance.h"
#include "ui/LuaFlags.h"
#include "ui/ScriptScopes.h"
#include "ui/Widgets.h"
#include "ui/lua/CvGuiLuaArgs.h"
#include "ui/lua/CvGuiLuaFamilies.h"
#include "ui/lua/CvGuiLuaGuards.h"
#include "ui/widgets/RadialWidgets.h"

using namespace CvGui;
using namespace CvGui::LuaArgs;
using namespace CvGui::LuaGuards;

namespace {

// The body makes no window check because the table at the end registers it through InWindow, which
// runs before the arguments are read. With "%s" as the format, a text such as "50%" prints as it
// stands.
int l_text(LuaRights::Asker L) {
    ImGui::Text("%s", CheckText(L, 1));
    return 0;
}

int l_text_wrapped(LuaRights::Asker L) {
    ImGui::TextWrapped("%s", CheckText(L, 1));
    return 0;
}

int l_bullet_text(LuaRights::Asker L) {
    ImGui::BulletText("%s", CheckText(L, 1));
    return 0;
}

int l_text_colored(LuaRights::Asker L) {
    // The colour and the text are both read before ImGui draws, so a bad argument raises its error
    // with nothing half done.
    const ImVec4 color = CheckColor(L, 1);
    ImGui::TextColored(color, "%s", CheckText(L, 2));
    return 0;
}

// One line cut with an ellipsis at the maximum width; true when cut.
int l_text_ellipsis(LuaRights::Asker L) {
    size_t length = 0;
    const char* text = CheckText(L, 1, &length);
    // Without a second argument the text may use what is left of the content region's width.
    const float width = OptNumber(L, 2, ImGui::GetContentRegionAvail().x);
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const float h = ImGui::GetTextLineHeight();
    const float x0 = window->DC.CursorPos.x;
    // Measured on one line, without wrapping, and with any "##" part counted as visible text.
    const ImVec2 t = ImGui::CalcTextSize(text, text + length, false, -1.0f);
    // The item is no wider than its text. At a width of 100, a text of 140 pixels takes 100 and
    // the function returns true; a text of 60 takes 60 and returns false.
    const ImVec2 size(ImMin(t.x, width), h);
    // The base offset lowers the text to line up with framed widgets earlier on the same line. The
    // rectangle has to be worked out before ItemSize, which moves the cursor on.
    const ImVec2 min(x0, window->DC.CursorPos.y + window->DC.CurrLineTextBaseOffset);
    const ImRect rect(min, ImVec2(min.x + size.x, min.y + size.y));
    ImGui::ItemSize(size, -1.0f);
    // ID 0 makes an item that can be hovered but never becomes active, as with ImGui's plain
    // texts.
    ImGui::ItemAdd(rect, 0);
    // Clipping and ellipsis share the limit x0 + width, and passing the measured size spares ImGui
    // a second measurement.
    ImGui::RenderTextEllipsis(window->DrawList, rect.Min, rect.Max, x0 + width, x0 + width, text,
                              text + length, &t);
    lua_pushboolean(L, width < t.x);
    return 1;
}

// Only the first argument is read, and TextUnformatted takes no format string, so the label needs
// no "%s" here.
int l_text_link_open_url(LuaRights::Asker L) {
    // This ImGui has no text links: the label as a plain text.
    ImGui::TextUnformatted(CheckText(L, 1));
    return 0;
}

int l_calc_text_size(LuaRights::Asker L) {
    size_t length = 0;
    const char* text = CheckText(L, 1, &length);
    // The default of -1 means no wrapping; a positive width gives the size of the text wrapped at
    // that many pixels. "##" and what follows it are measured too.
    PushVec2(L, ImGui::CalcTextSize(text, text + length, false, OptNumber(L, 2, -1.0f)));
    return 1;
}

// Turns an anchor point into the top left corner of a text of the given size. With pos (100, 50),
// size (40, 20), horizontal 3 and vertical 5, the result is (80, 30).
int l_calc_text_alignment(lua_State* L) {
    ImVec2 pos = CheckVec2(L, 1);
    const ImVec2 size = CheckVec2(L, 2);
    // Both anchors must be passed, but either may be nil: nil means 1 across and 4 down, the two
    // values that leave the position as it is.
    luaL_checkany(L, 3);
    luaL_checkany(L, 4);
    const lua_Integer h = lua_isnil(L, 3) ? 1 : luaL_checkinteger(L, 3);
    const lua_Integer v = lua_isnil(L, 4) ? 4 : luaL_checkinteger(L, 4);
    if (h == 2)
        pos.x -= size.x;
    else if (h == 3)
        pos.x -= size.x * 0.5f;
    else if (h != 1)
        return luaL_error(L, "CalcTextAlignment: incorrect horizontal anchor %d", int(h));
    // 3 moves up by half the height and 5 by all of it. 6 moves up by the font's ascent, which
    // puts the text's baseline on the anchor whatever its descenders.
    if (v == 3)
        pos.y -= size.y * 0.5f;
    else if (v == 5)
        pos.y -= size.y;
    else if (v == 6)
        pos.y -= ImGui::GetFont()->Ascent;
    else if (v != 4)
        return luaL_error(L, "CalcTextAlignment: incorrect vertical anchor %d", int(v));
    PushVec2(L, pos);
    return 1;
}

// Called with a colon on the UI instance; a size not baked yet is asked for
// and gives no font this frame. A mod's size beyond the atlas's budget is
// served by the nearest size built (Instance::GetScriptFont).
int l_push_font(LuaRights::Asker L) {
    auto* instance = LuaObject<Instance>::CheckFromLua(L, 1);
    const char* name = CheckText(L, 2);
    const int size = CheckIntegerInRange(L, 3, "font size", 1, 512);
    // An unknown name is a script mistake and raises an error, while a known font that is not
    // ready yet only gives false below.
    if (instance->GetFontDefinitions().count(name) == 0)
        return luaL_error(L, "PushFont: no font named '%s'", name);
    // Asking registers the size for the next bake.
    ImFont* font = instance->GetScriptFont(name, size, ::Lua::CallerIsGame(L));
    // False means that nothing was pushed and no scope opened, so a script must call PopFont only
    // after true.
    if (!font) {
        lua_pushboolean(L, false);
        return 1;
    }
    // Checked only after the font was asked for, so the request for a size is made even when the
    // call comes outside a UI frame.
    CheckInWindow(L, "PushFont");
    ImGui::PushFont(font);
    // Recorded right after the push, with nothing in between that could raise an error, so that
    // the record and ImGui's font stack stay in step.
    ScriptScopes::Opened(ScriptScopes::Kind::Font);
    lua_pushboolean(L, true);
    return 1;
}

int l_pop_font(lua_State* L) {
    // There is no ImGui::PopFont here: closing the font scope that l_push_font opened is left
    // entirely to ScriptScopes.
    ScriptScopes::Close(L, "PopFont", ScriptScopes::Kind::Font);
    return 0;
}

int l_button(LuaRights::Asker L) {
    const char* label = CheckText(L, 1);
    // ImGui reads a zero on an axis as "fit the label".
    const ImVec2 size = OptVec2(L, 2, ImVec2(0, 0));
    // CheckLabel makes the window check itself, under the function's name, which is why this
    // function is registered without InWindow. The same holds for the others that call it.
    CheckLabel(L, "Button", label);
    lua_pushboolean(L, ImGui::Button(label, size));
    return 1;
}

int l_invisible_button(LuaRights::Asker L) {
    const char* id = CheckText(L, 1);
    // If either side is not above zero, the answer is false and no item is submitted, so an
    // IsItemHovered that follows still speaks of the item before.
    const ImVec2 size = CheckVec2(L, 2);
    const ImGuiButtonFlags flags = imguiButtonFlags.ToNative(imguiButtonFlags.CheckFlags(L, 3, 0));
    CheckLabel(L, "InvisibleButton", id);
    // ImGui refuses an empty invisible button with an assert.
    lua_pushboolean(L, size.x > 0 && size.y > 0 && ImGui::InvisibleButton(id, size, flags));
    return 1;
}

int l_image(lua_State* L) {
    const ImTextureID texture = CheckTexture(L, 1);
    const ImVec2 size = CheckVec2(L, 2);
    const ImVec2 uv0 = CheckVec2(L, 3);
    const ImVec2 uv1 = CheckVec2(L, 4);
    // The tint is the fifth argument; the border colour is left at ImGui's default.
    ImGui::Image(texture, size, uv0, uv1, CheckColor(L, 5));
    return 0;
}

int l_image_button(LuaRights::Asker L) {
    const char* id = CheckText(L, 1);
    const ImTextureID texture = CheckTexture(L, 2);
    const ImVec2 size = CheckVec2(L, 3);
    const ImVec2 uv0 = CheckVec2(L, 4);
    const ImVec2 uv1 = CheckVec2(L, 5);
    // Argument 6 is not read. The -1 passed below as the frame padding makes ImGui take the
    // padding from the style.
    const ImVec4 background = CheckColor(L, 7);
    const ImVec4 tint = CheckColor(L, 8);
    // ImGui 1.86 makes an image button's ID from its texture, so two buttons with the same picture
    // would clash without this scope. It opens only after the last argument check, as an error
    // between PushID and PopID would leave the ID stack unbalanced.
    ImGui::PushID(id);
    lua_pushboolean(L, ImGui::ImageButton(texture, size, uv0, uv1, -1, background, tint));
    ImGui::PopID();
    return 1;
}

int l_selectable(LuaRights::Asker L) {
    const char* label = CheckText(L, 1);
    // Only decides how the row is drawn. The result says whether it was clicked, and the script
    // changes its own selection.
    const bool selected = lua_toboolean(L, 2);
    const ImGuiSelectableFlags flags =
        imguiSelectableFlags.ToNative(imguiSelectableFlags.CheckFlags(L, 3, 0));
    const ImVec2 size = OptVec2(L, 4, ImVec2(0, 0));
    CheckLabel(L, "Selectable", label);
    lua_pushboolean(L, ImGui::Selectable(label, selected, flags, size));
    return 1;
}

int l_checkbox(LuaRights::Asker L) {
    const char* label = CheckText(L, 1);
    // The script owns the state: ImGui flips this copy, and both the click and the new value go
    // back. A click on an unchecked box returns true, true; a frame without a click returns false,
    // false.
    bool checked = lua_toboolean(L, 2);
    CheckLabel(L, "Checkbox", label);
    lua_pushboolean(L, ImGui::Checkbox(label, &checked));
    lua_pushboolean(L, checked);
    return 2;
}

int l_progress_bar(LuaRights::Asker L) {
    // Must be finite, but need not lie between 0 and 1: ImGui clamps it when drawing, so 1.2 shows
    // a full bar.
    const float fraction = CheckFinite(L, 1);
    const ImVec2 size = CheckVec2(L, 2);
    ImGui::ProgressBar(fraction, size, CheckText(L, 3));
    return 0;
}

// ImGui reads as many values as the count says: the count is limited to
// the values given, and the offset to the count.
int l_plot_histogram(LuaRights::Asker L) {
    const char* label = CheckText(L, 1);
    luaL_checktype(L, 2, LUA_TTABLE);
    const int n = int(lua_rawlen(L, 2));
    const int count = IsPresent(L, 3) ? CheckIntegerInRange(L, 3, "histogram count", 0, n) : n;
    // The offset rotates the values within the count. For 10, 20, 30, 40 with offset 1, ImGui
    // draws 20, 30, 40, 10.
    const int offset = IsPresent(L, 4) ? CheckIntegerInRange(L, 4, "histogram offset", 0, count) : 0;
    const char* overlay = IsPresent(L, 5) ? CheckText(L, 5) : nullptr;
    const bool haveMin = IsPresent(L, 6), haveMax = IsPresent(L, 7);
    float scaleMin = haveMin ? CheckFinite(L, 6) : 0.0f;
    float scaleMax = haveMax ? CheckFinite(L, 7) : 0.0f;
    const ImVec2 size = OptVec2(L, 8, ImVec2(0, 0));
    CheckInWindow(L, "PlotHistogram");
    // The checks that raise an error directly come before this line, because such an error may
    // leave the function without running the vector's destructor. A bad value found later is
    // returned through PushError, and the wrapper RaisePushedError in the table raises it once the
    // vector is gone.
    std::vector<float> values;
    values.reserve(size_t(n));
    float low = FLT_MAX, high = FLT_MIN;
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, 2, i);
        const bool isNumber = lua_type(L, -1) == LUA_TNUMBER;
        const float v = isNumber ? float(uint32_t(lua_tointeger(L, -1))) : 0.0f;
        lua_pop(L, 1);
        if (!isNumber)
            return ::Lua::PushError(L, "PlotHistogram: value %d is not a number", i);
        values.push_back(v);
        low = ImMin(low, v);
        high = ImMax(high, v);
    }
    // A missing bound comes from all the values given, not just the ones drawn: for 3, 5, 9 with a
    // count of 2, the bars 3 and 5 stand on a scale from 3 to 9.
    if (!haveMin)
        scaleMin = low;
    if (!haveMax)
        scaleMax = high;
    ImGui::PlotHistogram(label, values.data(), count, offset, overlay, scaleMin, scaleMax, size,
                         sizeof(float));
    return 0;
}

int l_slider_float(LuaRights::Asker L) {
    const char* label = CheckText(L, 1);
    float value = CheckFinite(L, 2);
    // Infinity and NaN are let through here; CheckSliderBounds refuses them below and names both
    // bounds in its message.
    const float min = float(luaL_checknumber(L, 3));
    const float max = float(luaL_checknumber(L, 4));
    const char* format = IsPresent(L, 5) ? CheckText(L, 5) : "%.3f";
    CheckLabel(L, "SliderFloat", label);
    CheckSliderBounds(L, "SliderFloat", min, max);
    // ImGui hands the script's format to printf together with one number, so a conversion of
    // another kind, such as "%s", would take that number for a pointer.
    CheckNumberFormat(L, "SliderFloat", format, true);
    // With flags 0, a value that starts outside the bounds is not pulled in until the user moves
    // the slider, and one typed with Ctrl+Click may lie outside them.
    const bool changed = ImGui::SliderFloat(label, &value, min, max, format, 0);
    // The value comes first and the changed flag second, the other way round from Checkbox and
    // DragInt4.
    lua_pushnumber(L, value);
    lua_pushboolean(L, changed);
    return 2;
}

int l_slider_int(LuaRights::Asker L) {
    const char* label = CheckText(L, 1);
    int value = CheckIntegerInRange(L, 2, "SliderInt: value", INT_MIN, INT_MAX);
    // Kept as lua_Integer until CheckSliderBounds has passed them. Narrowed at once, 4294967296
    // would become 0 and slip through the check.
    const lua_Integer min = luaL_checkinteger(L, 3);
    const lua_Integer max = luaL_checkinteger(L, 4);
    const char* format = IsPresent(L, 5) ? CheckText(L, 5) : "%d";
    CheckLabel(L, "SliderInt", label);
    CheckSliderBounds(L, "SliderInt", min, max);
    // A format for floats such as "%.0f" is refused here, as printf would look for a double where
    // ImGui passes an int.
    CheckNumberFormat(L, "SliderInt", format, false);
    const bool changed = ImGui::SliderInt(label, &value, int(min), int(max), format, 0);
    lua_pushinteger(L, value);
    lua_pushboolean(L, changed);
    return 2;
}

int l_vslider_float(LuaRights::Asker L) {
    const char* label = CheckText(L, 1);
    const ImVec2 size = CheckVec2(L, 2);
    float value = CheckFinite(L, 3);
    const float min = float(luaL_checknumber(L, 4));
    const float max = float(luaL_checknumber(L, 5));
    CheckLabel(L, "VSliderFloat", label);
    CheckSliderBounds(L, "VSliderFloat", min, max);
    // ImGui's answer is dropped and only the value returned, so a script has to compare it with
    // the old one to see a change. The format is fixed and needs no check.
    ImGui::VSliderFloat(label, size, &value, min, max, "%.3f", 0);
    lua_pushnumber(L, value);
    return 1;
}

int l_vslider_int(LuaRights::Asker L) {
    const char* label = CheckText(L, 1);
    const ImVec2 size = CheckVec2(L, 2);
    int value = CheckIntegerInRange(L, 3, "VSliderInt: value", INT_MIN, INT_MAX);
    const lua_Integer min = luaL_checkinteger(L, 4);
    const lua_Integer max = luaL_checkinteger(L, 5);
    CheckLabel(L, "VSliderInt", label);
    CheckSliderBounds(L, "VSliderInt", min, max);
    // Unlike VSliderFloat this returns the changed flag too, after the value.
    const bool changed = ImGui::VSliderInt(label, size, &value, int(min), int(max), "%d", 0);
    lua_pushinteger(L, value);
    lua_pushboolean(L, changed);
    return 2;
}

// Changed compares the float before and after; ImGui's answer is not used.
int l_drag_float(LuaRights::Asker L) {
    const char* label = CheckText(L, 1);
    const float before = CheckFinite(L, 2);
    const float speed = CheckFinite(L, 3);
    // These bounds do not go through CheckSliderBounds, because ImGui's drags accept any order: a
    // minimum not below the maximum, such as 0 and 0, means no limits.
    const float min = CheckFinite(L, 4);
    const float max = CheckFinite(L, 5);
    const char* format = CheckText(L, 6);
    CheckLabel(L, "DragFloat", label);
    CheckNumberFormat(L, "DragFloat", format, true);
    float value = before;
    ImGui::DragFloat(label, &value, speed, min, max, format, 0);
    lua_pushnumber(L, value);
    lua_pushboolean(L, value != before);
    return 2;
}

int l_drag_int4(LuaRights::Asker L) {
    const char* label = CheckText(L, 1);
    int values[4];
    // The values are arguments 2 to 5, which puts the speed at 6 and the bounds at 7 and 8.
    for (int i = 0; i < 4; ++i)
        values[i] = CheckIntegerInRange(L, 2 + i, "DragInt4: value", INT_MIN, INT_MAX);
    const float speed = CheckFinite(L, 6);
    const int min = CheckIntegerInRange(L, 7, "DragInt4: minimum", INT_MIN, INT_MAX);
    const int max = CheckIntegerInRange(L, 8, "DragInt4: maximum", INT_MIN, INT_MAX);
    // The window check is enough here: ImGui numbers the four fields inside the label's own ID
    // scope, so even an empty label gives each field an ID.
    CheckInWindow(L, "DragInt4");
    lua_pushboolean(L, ImGui::DragInt4(label, values, speed, min, max, "%d", 0));
    // The changed flag is already on the stack, so the script receives it first and then the four
    // values, five results in all.
    for (int v : values)
        lua_pushinteger(L, v);
    return 5;
}

int l_input_text(LuaRights::Asker L) {
    const char* label = CheckText(L, 1);
    size_t length = 0;
    const char* text = CheckText(L, 2, &length);
    // The number of arguments picks the layout. Up to three are label, text, flags; from four on
    // they are label, text, hint, flags and an optional limit. A script that wants a hint must
    // therefore pass the flags as well.
    const bool withHint = lua_gettop(L) >= 4;
    const char* hint = withHint ? CheckText(L, 3) : "";
    const ImGuiInputTextFlags flags =
        imguiInputTextFlags.ToNative(imguiInputTextFlags.CheckFlags(L, withHint ? 4 : 3, 0));
    // Refused even inside a PushID, where CheckLabel would accept an empty label.
    if (!*label)
        return luaL_error(
            L, "label parameter to ui.inputText() cannot be empty! Use \"##\" for an invisible label.");
    CheckLabel(L, "InputText", label);
    // Callbacks are ImGui's to call and scripts cannot give one; ImGui
    // aborts on a callback flag without it.
    const ImGuiInputTextFlags unsupported =
        ImGuiInputTextFlags_CallbackCompletion | ImGuiInputTextFlags_CallbackHistory |
        ImGuiInputTextFlags_CallbackAlways | ImGuiInputTextFlags_CallbackCharFilter |
        ImGuiInputTextFlags_CallbackResize | ImGuiInputTextFlags_CallbackEdit;
    if (flags & unsupported)
        return luaL_error(L, "InputText: callback flags are not available to scripts");
    // With a hint, a fifth argument may bound the text's bytes below the
    // buffer's, as a name the text becomes allows.
    char buffer[1024] = {};
    // The limit counts bytes without the terminating null. With 20, a longer text is cut to 20
    // bytes and ImGui is told of a buffer of 21. Limits outside 0 to 1023 are clamped, not
    // refused.
    const size_t most = withHint && !lua_isnoneornil(L, 5)
                            ? size_t(ImClamp(luaL_checkinteger(L, 5), lua_Integer(0), lua_Integer(1023)))
                            : sizeof(buffer) - 1;
    // The buffer starts out zeroed and at most 1023 bytes are copied, so the text always ends in a
    // null.
    std::memcpy(buffer, text, ImMin(length, most));
    // An empty hint, given or not, takes the plain input field.
    const bool result = *hint ? ImGui::InputTextWithHint(label, hint, buffer, most + 1, flags)
                              : ImGui::InputText(label, buffer, most + 1, flags);
    lua_pushstring(L, buffer);
    lua_pushboolean(L, result);
    return 2;
}

int l_color_edit(LuaRights::Asker L) {
    const char* label = CheckText(L, 1);
    const ImVec4 color = CheckColor(L, 2);
    const ImGuiColorEditFlags flags = imguiColorEditFlags.ToNative(imguiColorEditFlags.CheckFlags(L, 3, 0));
    CheckInWindow(L, "ColorEdit");
    // ImGui asserts when a group holds more than one choice. Two display kinds set two bits, which
    // is no power of two, and are refused; a group left empty passes and ImGui fills in its
    // default.
    for (const ImGuiColorEditFlags mask :
         {ImGuiColorEditFlags_DisplayMask_, ImGuiColorEditFlags_DataTypeMask_,
          ImGuiColorEditFlags_PickerMask_, ImGuiColorEditFlags_InputMask_})
        if ((flags & mask) && !ImIsPowerOfTwo(flags & mask))
            return luaL_error(
                L, "ColorEdit: conflicting flags: give one display, data type, picker and input kind");
    // The channels come and go as RGB unless the script asks for HSV.
    const ImGuiColorEditFlags input =
        (flags & ImGuiColorEditFlags_InputMask_) ? 0 : ImGuiColorEditFlags_InputRGB;
    float channels[4] = {color.x, color.y, color.z, color.w};
    // Drag and drop is switched off whatever flags the script gives. ColorEdit4 opens an ID scope
    // from the label itself, so the window check above is enough.
    const bool changed = ImGui::ColorEdit4(label, channels, flags | ImGuiColorEditFlags_NoDragDrop | input);
    lua_pushboolean(L, changed);
    PushColor(L, ImVec4(channels[0], channels[1], channels[2], channels[3]));
    return 2;
}

// The program's own widgets.

int l_glyph_button(LuaRights::Asker L) {
    const char* id = CheckText(L, 1);
    const char* glyph = CheckText(L, 2);
    const ImVec2 size = OptVec2(L, 3, ImVec2(0, 0));
    const ImGuiButtonFlags flags = imguiButtonFlags.ToNative(imguiButtonFlags.CheckFlags(L, 4, 0));
    // The ID comes from the first argument alone, so buttons that show the same glyph need
    // different ones.
    CheckLabel(L, "GlyphButton", id);
    lua_pushboolean(L, GlyphButton(id, glyph, size, flags));
    return 1;
}

// Frame paddings are pixels around a button's content: bounded.
int CheckPadding(lua_State* L, int index) {
    // -1 is let through: it is the value by which ImGui's own image button asks for the style's
    // padding.
    return CheckIntegerInRange(L, index, "frame padding", -1, 256);
}

int l_button_image_sized(lua_State* L) {
    const ImTextureID texture = CheckTexture(L, 1);
    // The button's size and the image's size are separate arguments. There is no ID among them, so
    // there is no label to check, and the window check comes from InWindow in the table.
    const ImVec2 size = CheckVec2(L, 2), imageSize = CheckVec2(L, 3);
    const ImVec2 uv0 = CheckVec2(L, 4), uv1 = CheckVec2(L, 5);
    const int padding = CheckPadding(L, 6);
    const ImVec4 bg = CheckColor(L, 7), tint = CheckColor(L, 8);
    lua_pushboolean(L, ButtonImageSized(texture, size, imageSize, uv0, uv1, padding, bg, tint));
    return 1;
}

int l_low_thrust_button(LuaRights::Asker L) {
    const char* id = CheckText(L, 1);
    const ImVec2 size = CheckVec2(L, 2);
    // A level outside 0 to 100 raises an error and is not clamped.
    const int level = CheckIntegerInRange(L, 3, "thrust level", 0, 100);
    const ImVec4 bg = CheckColor(L, 4);
    const int padding = CheckPadding(L, 5);
    const ImVec4 arc = CheckColor(L, 6), circle = CheckColor(L, 7);
    CheckLabel(L, "LowThrustButton", id);
    lua_pushboolean(L, LowThrustButton(id, size, level, bg, padding, arc, circle));
    return 1;
}

// Carries a script's vector in the type ThrustIndicator takes: the doubles are narrowed to floats
// and w is always 0.
ImVec4 CheckVec3AsVec4(lua_State* L, int index) {
    const vector3d* v = LuaVector3::CheckFromLua(L, index);
    return ImVec4(float(v->x), float(v->y), float(v->z), 0.0f);
}

int l_thrust_indicator(LuaRights::Asker L) {
    const char* id = CheckText(L, 1);
    const ImVec2 size = CheckVec2(L, 2);
    // These two are directions or amounts in three axes, not colours; the colours follow from
    // argument 5 on.
    const ImVec4 bar = CheckVec3AsVec4(L, 3), line = CheckVec3AsVec4(L, 4);
    const ImVec4 bg = CheckColor(L, 5);
    const int padding = CheckPadding(L, 6);
    const ImVec4 lineColor = CheckColor(L, 7), axis = CheckColor(L, 8), fill = CheckColor(L, 9),
                 back = CheckColor(L, 10);
    CheckLabel(L, "ThrustIndicator", id);
    ThrustIndicator(id, size, bar, line, bg, padding, lineColor, axis, fill, back);
    return 0;
}

int l_circular_slider(lua_State* L) {
    const ImVec2 center = CheckVec2(L, 1);
    float value = float(luaL_checknumber(L, 2));
    const float min = float(luaL_checknumber(L, 3));
    const float max = float(luaL_checknumber(L, 4));
    CheckInWindow(L, "CircularSlider");
    CheckSliderBounds(L, "CircularSlider", min, max);
    // CheckSliderBounds lets equal bounds through, but this slider needs a real range: 5 and 5
    // pass the line above and fail here. The value was read without a check, so infinity and NaN
    // are caught here too.
    if (!(min < max) || !std::isfinite(value))
        return luaL_error(L, "CircularSlider: needs a finite value and a minimum below the maximum");
    // Returns the new number only when the widget reports a change and nil otherwise, so a script
    // must not store the result untested.
    if (CircularSlider(center, &value, min, max))
        lua_pushnumber(L, value);
    else
        lua_pushnil(L);
    return 1;
}

int l_increment_drag(LuaRights::Asker L) {
    const char* label = CheckText(L, 1);
    // Stays a double on its way in and out: 16777217 would become 16777216 as a float.
    double value = luaL_checknumber(L, 2);
    const float speed = CheckFinite(L, 3);
    const double min = luaL_checknumber(L, 4);
    const double max = luaL_checknumber(L, 5);
    const char* format = CheckText(L, 6);
    CheckInWindow(L, "IncrementDrag");
    CheckNumberFormat(L, "IncrementDrag", format, true);
    const int result = IncrementDrag(label, &value, speed, min, max, format, lua_toboolean(L, 7));
    lua_pushnumber(L, value);
    // A result of 0 reaches the script as nil, because 0 counts as true in Lua and a plain "if" on
    // it would always succeed.
    if (result)
        lua_pushinteger(L, result);
    else
        lua_pushnil(L);
    return 2;
}

// Icons are {id = texture, uv0 = Vector2, uv1 = Vector2} until the first
// element that is not a table; colours and tooltips are read to their raw
// length. The icon size and padding are bounded pixels.
int l_radial_menu(LuaRights::Asker L) {
    const ImVec2 center = CheckVec2(L, 1);
    const char* popupId = CheckText(L, 2);
    const int mode = int(luaL_checkinteger(L, 3));
    luaL_checktype(L, 4, LUA_TTABLE);
    luaL_checktype(L, 5, LUA_TTABLE);
    luaL_checktype(L, 6, LUA_TTABLE);
    const int size = CheckIntegerInRange(L, 7, "icon size", 0, 1024);
    const int padding = CheckIntegerInRange(L, 8, "icon padding", 0, 1024);
    // The checks above raise their errors directly and so must stay ahead of the vectors. From
    // here on, failures return through PushError, and RaisePushedError raises them after the
    // vectors are destroyed.
    std::vector<ImTextureID> textures;
    std::vector<std::pair<ImVec2, ImVec2>> uvs;
    for (int i = 1;; ++i) {
        lua_rawgeti(L, 4, i);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        // Unlike a bad field, this is no error: the menu is shown with the icons read so far.
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            Log::InfoPrintf("element of icons not a table %i\n", i);
            break;
        }
        // Read raw: no script runs (nor raises an error) while the vectors live.
        const int icon = lua_gettop(L);
        // The order fixes the stack slots used below: id at icon + 1, uv0 at icon + 2, uv1 at icon
        // + 3. The pop of 4 removes these and the icon's table.
        for (const char* field : {"id", "uv0", "uv1"}) {
            lua_pushstring(L, field);
            lua_rawget(L, icon);
        }
        // CheckTexture raises an error on a wrong value, which must not happen while the vectors
        // live, so TestTexture asks first.
        const ImTextureID texture = TestTexture(L, icon + 1) ? CheckTexture(L, icon + 1) : nullptr;
        const vector2d* uv0 = LuaVector2::GetFromLua(L, icon + 2);
        const vector2d* uv1 = LuaVector2::GetFromLua(L, icon + 3);
        lua_pop(L, 4);
        if (!texture)
            return ::Lua::PushError(L, "RadialMenu: icon %d needs a texture as its field id", i);
        if (!uv0 || !uv1)
            return ::Lua::PushError(L, "RadialMenu: icon %d needs the Vector2 fields uv0 and uv1", i);
        // The script's table still holds the vectors after the pop, and their numbers are copied
        // here before the next icon is read.
        textures.push_back(texture);
        uvs.emplace_back(ImVec2(float(uv0->x), float(uv0->y)), ImVec2(float(uv1->x), float(uv1->y)));
    }
    std::vector<ImU32> colors;
    for (int i = 1, n = int(lua_rawlen(L, 5)); i <= n; ++i) {
        lua_rawgeti(L, 5, i);
        const Color4ub* c = LuaColor::GetFromLua(L, -1);
        lua_pop(L, 1);
        if (!c)
            return ::Lua::PushError(L, "RadialMenu: colour %d is not a Color", i);
        colors.push_back(IM_COL32(c->r, c->g, c->b, c->a));
    }
    // The tooltips are kept as bare pointers, valid only while the Lua strings behind them live.
    // This table stays on the stack until the function returns, and TableText is given its index
    // for each entry.
    lua_newtable(L);
    const int keep = lua_gettop(L);
    std::vector<const char*> tooltips;
    for (int i = 1, n = int(lua_rawlen(L, 6)); i <= n; ++i) {
        const char* text = TableText(L, 6, i, keep);
        if (!text)
            return ::Lua::PushError(L, "RadialMenu: tooltip %d is not a string", i);
        tooltips.push_back(text);
    }
    // Both sizes were checked to lie between 0 and 1024, so the casts to unsigned cannot wrap.
    lua_pushinteger(L, RadialMenu(center, popupId, mode, textures, uvs, colors, tooltips, unsigned(size),
                                  unsigned(padding)));
    return 1;
}

} // namespace

namespace CvGui::LuaFamilies {

// RaisePushedError sits directly around the functions that hold vectors, so that they have
// returned before the error is raised. A function registered without InWindow has to make any
// window check it needs in its own body. The null entry ends the table.
const luaL_Reg widgetFunctions[] = {
    {"Text", LuaRights::Asking<InWindow<l_text>>},
    {"TextWrapped", LuaRights::Asking<InWindow<l_text_wrapped>>},
    {"BulletText", LuaRights::Asking<InWindow<l_bullet_text>>},
    {"TextColored", LuaRights::Asking<InWindow<l_text_colored>>},
    {"TextEllipsis", LuaRights::Asking<InWindow<l_text_ellipsis>>},
    {"TextLinkOpenURL", LuaRights::Asking<InWindow<l_text_link_open_url>>},
    {"CalcTextSize", LuaRights::Asking<l_calc_text_size>},
    {"CalcTextAlignment", l_calc_text_alignment},
    {"PushFont", LuaRights::Asking<l_push_font>},
    {"PopFont", l_pop_font},
    {"Button", LuaRights::Asking<l_button>},
    {"InvisibleButton", LuaRights::Asking<l_invisible_button>},
    {"Image", InWindow<l_image>},
    {"ImageButton", LuaRights::Asking<InWindow<l_image_button>>},
    {"Selectable", LuaRights::Asking<l_selectable>},
    {"Checkbox", LuaRights::Asking<l_checkbox>},
    {"ProgressBar", LuaRights::Asking<InWindow<l_progress_bar>>},
    {"PlotHistogram", LuaRights::Asking<::Lua::RaisePushedError<l_plot_histogram>>},
    {"SliderFloat", LuaRights::Asking<l_slider_float>},
    {"SliderInt", LuaRights::Asking<l_slider_int>},
    {"VSliderFloat", LuaRights::Asking<l_vslider_float>},
    {"VSliderInt", LuaRights::Asking<l_vslider_int>},
    {"DragFloat", LuaRights::Asking<l_drag_float>},
    {"DragInt4", LuaRights::Asking<l_drag_int4>},
    {"InputText", LuaRights::Asking<l_input_text>},
    {"ColorEdit", LuaRights::Asking<l_color_edit>},
    {"GlyphButton", LuaRights::Asking<l_glyph_button>},
    {"ButtonImageSized", InWindow<l_button_image_sized>},
    {"LowThrustButton", LuaRights::Asking<l_low_thrust_button>},
    {"ThrustIndicator", LuaRights::Asking<l_thrust_indicator>},
    {"CircularSlider", l_circular_slider},
    {"IncrementDrag", LuaRights::Asking<l_increment_drag>},
    {"RadialMenu", LuaRights::Asking<InWindow<::Lua::RaisePushedError<l_radial_menu>>>},
    {nullptr, nullptr},
};

} // namespace CvGui::LuaFamilies
