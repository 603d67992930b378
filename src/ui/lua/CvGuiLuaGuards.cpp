/*
 * Stops a script's bad call with a Lua error before it can reach a Dear ImGui assert. The Check
 * functions return only when their input passes, since luaL_error does not come back, so a caller
 * can go straight on to ImGui. The label and table checks run the window check first because they
 * read the current window. StyleProblem raises nothing and hands its text to the caller.
 */
#include "ui/lua/CvGuiLuaGuards.h"

#include <imgui_internal.h>

#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstring>

namespace CvGui::LuaGuards {

void CheckInWindow(lua_State* L, const char* function) {
    const ImGuiContext* g = ImGui::GetCurrentContext();
    if (g && g->CurrentWindow)
        return;
    lua_Debug ar;
    // Level 0 is the C function now running, and "n" asks how it was called. Lua may know no name
    // for it, hence the "?".
    if (!function)
        function = lua_getstack(L, 0, &ar) && lua_getinfo(L, "n", &ar) && ar.name ? ar.name : "?";
    luaL_error(L, "%s: must be called inside a UI frame", function);
}

void CheckLabel(lua_State* L, const char* function, const char* label) {
    CheckInWindow(L, function);
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // An empty string hashes to its seed, the top of the ID stack. At the root that is the
    // window's own ID; inside a PushID it is the pushed one, which passes.
    if (window->GetIDNoKeepAlive(label) == window->ID)
        luaL_error(L, "%s: the label \"%s\" gives no ID at the root of a window; name it, e.g. \"##name\"",
                   function, label);
}

namespace {

// The length of the conversion starting at format[0] == '%', or 0 when it
// is not one this class lets through.
size_t Conversion(const char* format, bool isFloat) {
    size_t n = 1;
    // strchr also finds the terminating null, so the end of the format is tested first.
    while (format[n] && std::strchr("-+ #0'", format[n]))
        ++n;
    for (int digits = 0; format[n] >= '0' && format[n] <= '9'; ++n)
        if (++digits > 3)
            return 0;
    if (format[n] == '.') {
        ++n;
        for (int digits = 0; format[n] >= '0' && format[n] <= '9'; ++n)
            if (++digits > 3)
                return 0;
    }
    // Whatever is left over fails here: the 'l' of "%ld", or a '*', which would read an argument
    // nobody passes. "%08.3f" gives 6.
    const char* kinds = isFloat ? "fFeEgGaA" : "diuxXo";
    return format[n] && std::strchr(kinds, format[n]) ? n + 1 : 0;
}

} // namespace

void CheckNumberFormat(lua_State* L, const char* function, const char* format, bool isFloat) {
    int conversions = 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%')
            continue;
        if (p[1] == '%') {
            ++p;
            continue;
        }
        const size_t length = Conversion(p, isFloat);
        // A second conversion would read past the single number ImGui passes to printf.
        if (length == 0 || ++conversions > 1)
            luaL_error(L, "%s: the format \"%s\" must hold one %s conversion and nothing else", function,
                       format, isFloat ? "number (%f, %e, %g)" : "integer (%d, %i, %u, %x, %o)");
        // The loop's own step adds the last one: "%.3f" has length 4, so p moves 3 here.
        p += length - 1;
    }
}

void CheckSliderBounds(lua_State* L, const char* function, float min, float max) {
    const float limit = FLT_MAX / 2.0f;
    char text[160] = "";
    // NaN fails each comparison, so the negated test catches it too. The text is built by snprintf
    // because luaL_error's formatter has no %g.
    if (!(min >= -limit && min <= limit && max >= -limit && max <= limit))
        std::snprintf(text, sizeof(text), "%s: the bounds %g and %g must be finite numbers within +-%g",
                      function, double(min), double(max), double(limit));
    else if (min > max)
        std::snprintf(text, sizeof(text), "%s: the minimum %g is above the maximum %g", function, double(min),
                      double(max));
    if (*text)
        luaL_error(L, "%s", text);
}

void CheckSliderBounds(lua_State* L, const char* function, lua_Integer min, lua_Integer max) {
    // Compared as lua_Integer, before callers narrow the bounds to int. Equal bounds pass.
    const lua_Integer limit = INT_MAX / 2;
    char text[160] = "";
    if (min < -limit || min > limit || max < -limit || max > limit)
        std::snprintf(text, sizeof(text), "%s: the bounds %lld and %lld must lie within +-%lld", function,
                      (long long)min, (long long)max, (long long)limit);
    else if (min > max)
        std::snprintf(text, sizeof(text), "%s: the minimum %lld is above the maximum %lld", function,
                      (long long)min, (long long)max);
    if (*text)
        luaL_error(L, "%s", text);
}

// Reports the first problem only. The negated tests also catch NaN.
const char* StyleProblem(const ImGuiStyle& style) {
    if (!(style.Alpha >= 0.0f && style.Alpha <= 1.0f))
        return "Alpha must lie between 0 and 1";
    if (!(style.WindowMinSize.x >= 1.0f && style.WindowMinSize.y >= 1.0f))
        return "WindowMinSize must be at least 1 by 1";
    if (!(style.ScrollbarSize > 0.0f))
        return "ScrollbarSize must be above 0";
    return nullptr;
}

ImGuiTable* CheckTable(lua_State* L, const char* function) {
    CheckInWindow(L, function);
    ImGuiContext* g = ImGui::GetCurrentContext();
    ImGuiTable* table = g->CurrentTable;
    if (!table)
        luaL_error(L, "%s: missing BeginTable(): no table is open", function);
    // A scrolling table puts its cells in a child window, so the inner window is the one to
    // compare.
    if (table->InnerWindow != g->CurrentWindow)
        luaL_error(L, "%s: the current table belongs to another window ('%s')", function,
                   table->InnerWindow->Name);
    return table;
}

} // namespace CvGui::LuaGuards
