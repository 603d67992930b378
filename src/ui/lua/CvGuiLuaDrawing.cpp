// Drawing on the current window's draw list, clipping, the style colour and
// variable stacks, and the clock-face helpers.

#include <cmath>
#include <map>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "core/Vector2.h"
#include "lua/LuaRun.h"
#include "lua/LuaVector2.h"
#include "ui/ImGuiStyleStack.h"
#include "ui/LuaFlags.h"
#include "ui/lua/CvGuiLuaArgs.h"
#include "ui/lua/CvGuiLuaFamilies.h"
#include "ui/lua/CvGuiLuaGuards.h"

using namespace CvGui;
using namespace CvGui::LuaArgs;
using namespace CvGui::LuaGuards;

namespace {

ImDrawList* DrawList() {
    // Fetched anew for each use, because the list belongs to the window that is current at that
    // moment, and a child window has its own. The callers are registered through InWindow, so
    // there is a window to ask.
    return ImGui::GetWindowDrawList();
}

// Segment counts reach ImGui's vertex buffers: 0 (automatic) to this.
constexpr int maxSegments = 512;
// ImGui builds a polygon or a stroked path in one batch of up to four
// vertices a point, which its 16-bit indices must reach: up to this many.
constexpr int maxPathPoints = 8192;

int CheckSegments(lua_State* L, int index) {
    return CheckIntegerInRange(L, index, "segment count", 0, maxSegments);
}

// Low four bits select corners: top-left 1, top-right 2, bottom-left 4,
// bottom-right 8; 0 rounds all four.
ImDrawFlags Corners(lua_Integer mask) {
    // The shift moves the bits to ImGui's rounding flags, which start at bit 4: mask 5, the two
    // left corners, becomes 80. Higher bits are dropped, so 17 acts like 1. A result of 0 is
    // ImGui's default, which rounds all corners.
    return ImDrawFlags((mask & 15) << 4);
}

int l_add_line(lua_State* L) {
    // Arguments are read into locals one after another, here and in the functions below, because
    // C++ does not fix the order in which one call's arguments are evaluated. A check left inside
    // the drawing call still raises before anything is drawn.
    const ImVec2 a = CheckVec2(L, 1);
    const ImVec2 b = CheckVec2(L, 2);
    const ImU32 color = CheckColorU32(L, 3);
    DrawList()->AddLine(a, b, color, CheckCoordinate(L, 4));
    return 0;
}

int l_add_rect(lua_State* L) {
    const ImVec2 min = CheckVec2(L, 1);
    const ImVec2 max = CheckVec2(L, 2);
    const ImU32 color = CheckColorU32(L, 3);
    const float rounding = CheckCoordinate(L, 4);
    // The mask has no default and must be given even for a rounding of 0. Square corners come from
    // that rounding, not from a mask of 0.
    const ImDrawFlags corners = Corners(luaL_checkinteger(L, 5));
    DrawList()->AddRect(min, max, color, rounding, corners, CheckCoordinate(L, 6));
    return 0;
}

int l_add_rect_filled(lua_State* L) {
    const ImVec2 min = CheckVec2(L, 1);
    const ImVec2 max = CheckVec2(L, 2);
    const ImU32 color = CheckColorU32(L, 3);
    const float rounding = CheckCoordinate(L, 4);
    DrawList()->AddRectFilled(min, max, color, rounding, Corners(luaL_checkinteger(L, 5)));
    return 0;
}

// A filled rectangle whose selected corners have the faded alpha.
int l_add_rect_faded(lua_State* L) {
    const ImVec2 min = CheckVec2(L, 1);
    const ImVec2 max = CheckVec2(L, 2);
    const ImU32 c = CheckColorU32(L, 3);
    const float fadedAlpha = CheckFinite(L, 4);
    const lua_Integer corners = luaL_checkinteger(L, 5);
    // The faded colour keeps red, green and blue and replaces the alpha, which ImGui clamps to 0
    // to 1 when packing: 2 becomes fully opaque and -1 fully transparent. The renderer blends
    // between the corners, which makes the gradient.
    const ImVec4 rgb = ImGui::ColorConvertU32ToFloat4(c);
    const ImU32 faded = ImGui::ColorConvertFloat4ToU32(ImVec4(rgb.x, rgb.y, rgb.z, fadedAlpha));
    ImDrawList* list = DrawList();
    // Six indices and four vertices are just what PrimRect writes for its two triangles. The two
    // calls must agree, since PrimRect does not reserve room itself.
    list->PrimReserve(6, 4);
    // Taken after the reserve, which may move the buffer, and before PrimRect, which advances the
    // write pointer past the four vertices recoloured below.
    ImDrawVert* v = list->_VtxWritePtr;
    list->PrimRect(min, max, c);
    // Vertices: top-left, top-right, bottom-right, bottom-left.
    if (corners & 1)
        v[0].col = faded;
    if (corners & 2)
        v[1].col = faded;
    // Vertices run clockwise but the mask counts row by row, so bit 8 belongs to vertex 2 and bit
    // 4 to vertex 3. Corners 12 fades the bottom edge. Unlike in Corners(), a mask of 0 selects no
    // corner here.
    if (corners & 8)
        v[2].col = faded;
    if (corners & 4)
        v[3].col = faded;
    return 0;
}

// ImGui turns a radius into an int to count segments: it is bounded.
constexpr int maxRadius = 1 << 30;

float CheckRadius(lua_State* L, int index, const char* what) {
    // The bound of 2^30 is exact as a float and leaves room below the largest int. Negative values
    // pass, and ImGui draws no circle for them.
    return float(CheckIntegerInRange(L, index, what, -maxRadius, maxRadius));
}

int l_add_circle(lua_State* L) {
    const ImVec2 centre = CheckVec2(L, 1);
    const float radius = CheckRadius(L, 2, "AddCircle: radius");
    const ImU32 color = CheckColorU32(L, 3);
    const int segments = CheckSegments(L, 4);
    DrawList()->AddCircle(centre, radius, color, segments, CheckCoordinate(L, 5));
    return 0;
}

int l_add_circle_filled(lua_State* L) {
    const ImVec2 centre = CheckVec2(L, 1);
    const float radius = CheckRadius(L, 2, "AddCircleFilled: radius");
    const ImU32 color = CheckColorU32(L, 3);
    DrawList()->AddCircleFilled(centre, radius, color, CheckSegments(L, 4));
    return 0;
}

int l_add_triangle(lua_State* L) {
    const ImVec2 a = CheckVec2(L, 1), b = CheckVec2(L, 2), c = CheckVec2(L, 3);
    const ImU32 color = CheckColorU32(L, 4);
    DrawList()->AddTriangle(a, b, c, color, CheckCoordinate(L, 5));
    return 0;
}

int l_add_triangle_filled(lua_State* L) {
    const ImVec2 a = CheckVec2(L, 1), b = CheckVec2(L, 2), c = CheckVec2(L, 3);
    // The points go on in the script's order. ImGui's antialiased fill expects them clockwise on
    // screen, otherwise its soft edge falls on the inside.
    DrawList()->AddTriangleFilled(a, b, c, CheckColorU32(L, 4));
    return 0;
}

int l_add_quad(lua_State* L) {
    const ImVec2 a = CheckVec2(L, 1), b = CheckVec2(L, 2), c = CheckVec2(L, 3), d = CheckVec2(L, 4);
    const ImU32 color = CheckColorU32(L, 5);
    DrawList()->AddQuad(a, b, c, d, color, CheckCoordinate(L, 6));
    return 0;
}

// Points as x1, y1, x2, y2, ...; a last x without its y is dropped.
int l_add_convex_poly_filled(lua_State* L) {
    // The checks that raise on the spot come before the vector exists. From the point count on,
    // errors are pushed and returned, so that the vector is destroyed before RaisePushedError acts
    // on them.
    luaL_checktype(L, 1, LUA_TTABLE);
    const ImU32 color = CheckColorU32NoAlpha(L, 2);
    const bool antialiased = lua_toboolean(L, 3);
    const int n = int(lua_rawlen(L, 1));
    // The table counts coordinates, two to a point: 16384 of them make 8192 points and pass, while
    // 16386 make 8193 and are refused. At four vertices each, 8192 points need 32768, within the
    // 65536 that a 16-bit index reaches.
    if (n / 2 > maxPathPoints)
        return ::Lua::PushError(L, "bad argument #1 (%d points, more than the %d a polygon takes)", n / 2,
                                maxPathPoints);
    std::vector<ImVec2> points;
    points.reserve(size_t(n / 2));
    float x = 0.0f;
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, 1, i);
        // The type itself is tested, so a numeric string such as "12" is refused. Type and value
        // are both read before the pop takes the entry off the stack.
        const bool isNumber = lua_type(L, -1) == LUA_TNUMBER;
        const double value = lua_tonumber(L, -1);
        lua_pop(L, 1);
        if (!isNumber)
            return ::Lua::PushError(L, "bad argument #1 (point coordinate %d is not a number)", i);
        // NaN fails the comparison.
        if (!(std::fabs(value) <= kCoordinateLimit))
            return ::Lua::PushError(L, "bad argument #1 (point coordinate %d is not within +-1e8)", i);
        // Odd positions hold x, which waits for the y that follows: {10, 20, 30, 40, 50} gives
        // (10, 20) and (30, 40). The unpaired 50 is dropped, but it must still pass the checks
        // above.
        if (i % 2)
            x = float(value);
        else
            points.emplace_back(x, float(value));
    }
    ImDrawList* list = DrawList();
    // The flags belong to the window's whole draw list, so they are saved and put back. Otherwise
    // everything drawn later in that window would lose its antialiasing too.
    const ImDrawListFlags flags = list->Flags;
    if (!antialiased)
        list->Flags = 0;
    // Fewer than three points enclose no area: nothing is drawn, and the script gets no error.
    if (points.size() >= 3)
        list->AddConvexPolyFilled(points.data(), int(points.size()), color);
    list->Flags = flags;
    return 0;
}

int l_add_bezier_curve(lua_State* L) {
    const ImVec2 p1 = CheckVec2(L, 1), c1 = CheckVec2(L, 2), c2 = CheckVec2(L, 3), p2 = CheckVec2(L, 4);
    const ImU32 color = CheckColorU32(L, 5);
    const float thickness = CheckCoordinate(L, 6);
    // With 0 segments ImGui subdivides the curve until it is flat enough; any other count is used
    // as given.
    DrawList()->AddBezierCubic(p1, c1, c2, p2, color, thickness, CheckSegments(L, 7));
    return 0;
}

int l_add_text(LuaRights::Asker L) {
    const ImVec2 pos = CheckVec2(L, 1);
    const ImU32 color = CheckColorU32(L, 2);
    size_t length = 0;
    const char* text = CheckText(L, 3, &length);
    const float wrap = OptNumber(L, 4, 0.0f);
    // The end of the text comes from its length and not from a terminating zero. A wrap width of 0
    // means no wrapping.
    DrawList()->AddText(ImGui::GetFont(), ImGui::GetFontSize(), pos, color, text, text + length, wrap);
    return 0;
}

int l_add_image(lua_State* L) {
    const ImTextureID texture = CheckTexture(L, 1);
    const ImVec2 min = CheckVec2(L, 2), max = CheckVec2(L, 3), uv0 = CheckVec2(L, 4), uv1 = CheckVec2(L, 5);
    DrawList()->AddImage(texture, min, max, uv0, uv1, CheckColorU32(L, 6));
    return 0;
}

int l_add_image_quad(lua_State* L) {
    const ImTextureID texture = CheckTexture(L, 1);
    // Arguments 2 to 5 are the corners and 6 to 9 their texture coordinates in the same order, so
    // corner p[0] shows the texture at p[4]. The colour follows as argument 10.
    ImVec2 p[8];
    for (int i = 0; i < 8; ++i)
        p[i] = CheckVec2(L, 2 + i);
    DrawList()->AddImageQuad(texture, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], CheckColorU32(L, 10));
    return 0;
}

int l_path_arc_to(lua_State* L) {
    const ImVec2 centre = CheckVec2(L, 1);
    // Radius and angles are read unchecked and tested together below, where NaN and infinity fail
    // the comparisons. The angles are ImGui's radians, with 0 to the right, not the hours of the
    // clock helpers.
    const float radius = float(luaL_checknumber(L, 2));
    const float from = float(luaL_checknumber(L, 3));
    const float to = float(luaL_checknumber(L, 4));
    const int segments = CheckSegments(L, 5);
    // ImGui counts the segments of an arc from its radius and angles, as ints.
    if (!(std::fabs(radius) <= float(maxRadius) && std::fabs(from) <= 1e4f && std::fabs(to) <= 1e4f))
        return luaL_error(
            L, "PathArcTo: the radius must be a number within +-%d and the angles within +-10000", maxRadius);
    // The points are added to the draw list's pending path, so several calls join into one line.
    // Nothing shows until PathStroke.
    DrawList()->PathArcTo(centre, radius, from, to, segments);
    return 0;
}

int l_path_stroke(lua_State* L) {
    const ImU32 color = CheckColorU32(L, 1);
    const bool closed = lua_toboolean(L, 2);
    const float thickness = CheckCoordinate(L, 3);
    ImDrawList* list = DrawList();
    // The limit is tested here because arcs add up over calls: 16 arcs of 512 segments have 513
    // points each, 8208 in all, and are refused. The path is cleared before the error, or its
    // points would begin the next path.
    if (list->_Path.Size > maxPathPoints) {
        const int points = list->_Path.Size;
        list->PathClear();
        return luaL_error(L, "PathStroke: %d points, more than the %d a path takes", points, maxPathPoints);
    }
    list->PathStroke(color, closed ? ImDrawFlags_Closed : 0, thickness);
    return 0;
}

// Clip rectangles the scripts pushed, per draw list, this frame: a pop
// without a push of the script's own would take the window's rectangle.
std::map<ImDrawList*, int>& ScriptClipDepths() {
    static std::map<ImDrawList*, int> depths;
    static int frame = -1;
    // ImGui rebuilds each window's clip stack every frame, so counts from an earlier frame mean
    // nothing. Clearing them also drops keys of draw lists whose windows are gone. The first call
    // of a frame does this, whichever function makes it.
    if (frame != ImGui::GetFrameCount()) {
        depths.clear();
        frame = ImGui::GetFrameCount();
    }
    return depths;
}

int l_push_clip_rect(lua_State* L) {
    const ImVec2 min = CheckVec2(L, 1), max = CheckVec2(L, 2);
    DrawList()->PushClipRect(min, max, lua_toboolean(L, 3));
    // Counted after the push and per draw list, so a push in one window cannot pay for a pop in
    // another. A list seen for the first time starts at 0.
    ++ScriptClipDepths()[DrawList()];
    return 0;
}

int l_push_clip_rect_full_screen(lua_State*) {
    DrawList()->PushClipRectFullScreen();
    // Both kinds of push share one count, and PopClipRect undoes whichever came last.
    ++ScriptClipDepths()[DrawList()];
    return 0;
}

int l_pop_clip_rect(lua_State* L) {
    // A reference into the map, so the decrement below is kept. After two pushes, two pops succeed
    // and the third raises.
    int& depth = ScriptClipDepths()[DrawList()];
    if (depth <= 0)
        return luaL_error(L, "PopClipRect without a PushClipRect");
    --depth;
    DrawList()->PopClipRect();
    return 0;
}

// The clock face: hour 0 up, hour 3 right; the centre given last is kept.
vector2d s_clockCentre(0.0, 0.0);

vector2d ClockCentre(lua_State* L, int index) {
    // An explicit nil takes the kept centre, which is (0, 0) until one is given. It is shared by
    // pointOnClock and lineOnClock and lasts across frames. A centre that fails the check raises
    // before the assignment and leaves the old one in place.
    if (!lua_isnil(L, index)) {
        CheckVec2(L, index); // a centre ImGui can take; kept in double precision
        s_clockCentre = *LuaVector2::CheckFromLua(L, index);
    }
    return s_clockCentre;
}

int l_point_on_clock(lua_State* L) {
    const vector2d c = ClockCentre(L, 1);
    const double r = luaL_checknumber(L, 2);
    // Twelve hours make a full turn, so an hour is a sixth of pi. Hour 3 gives a sine of about 1
    // and a cosine of about 0, the point r to the right. The cosine is subtracted because y grows
    // downwards: hour 0 lies at c.y - r.
    const double a = luaL_checknumber(L, 3) / 6.0 * 3.14159;
    *LuaVector2::PushNewToLua(L) = vector2d(c.x + std::sin(a) * r, c.y - std::cos(a) * r);
    return 1;
}

int l_line_on_clock(lua_State* L) {
    const double a = CheckFinite(L, 2) / 6.0 * 3.14159;
    const double length = CheckCoordinate(L, 3);
    const double outer = CheckCoordinate(L, 4);
    const ImU32 color = CheckColorU32NoAlpha(L, 5);
    const float thickness = CheckCoordinate(L, 6);
    // Read after the other arguments, so a call that fails on one of them does not change the kept
    // centre.
    const vector2d c = ClockCentre(L, 1);
    // The length runs inwards from the outer radius: outer 50 and length 10 draw from 50 to 40. A
    // length of 60 gives -10, which carries the line through the centre to the other side.
    const double inner = outer - length;
    DrawList()->AddLine(ImVec2(float(c.x + std::sin(a) * outer), float(c.y - std::cos(a) * outer)),
                        ImVec2(float(c.x + std::sin(a) * inner), float(c.y - std::cos(a) * inner)), color,
                        thickness);
    return 0;
}

// Style stacks: pushes by the scripts' numbering, mirrored so that pops
// always match (see StyleStack).
int l_push_style_color(lua_State* L) {
    const ImGuiCol index = imguiColTable.CheckEnum(L, 1);
    // A number from 0 to 57 passes even if this ImGui has no such colour. It still goes to
    // StyleStack, in the scripts' numbering, so that the script's pushes and pops stay in step.
    if (imguiColTable.ToNative(index) == ImGuiCol(-1) && (index < 0 || index > 57))
        return luaL_error(L, "ImGuiCol %d is not a style colour", int(index));
    StyleStack::PushColor(index, CheckColor(L, 2));
    lua_pushboolean(L, true);
    return 1;
}

int CheckPopCount(lua_State* L, int depth) {
    // The upper bound is the number of entries now on the stack, so a script cannot pop more than
    // was pushed. With a depth of 2, counts 0 to 2 pass.
    return CheckIntegerInRange(L, 1, "pop count", 0, depth);
}

int l_pop_style_color(lua_State* L) {
    StyleStack::PopColors(CheckPopCount(L, StyleStack::ColorDepth()));
    return 0;
}

int l_get_style_color(lua_State* L) {
    const ImGuiCol native = CheckStyleColor(L, 1);
    // This is the colour now in effect, with any pushed change, looked up by ImGui's own index and
    // not by the scripts'.
    PushColor(L, ImGui::GetStyleColorVec4(native));
    return 1;
}

// A value that is neither a number nor a Vector2 is refused: pushing
// nothing would make the matching pop take another entry.
int l_push_style_var(lua_State* L) {
    const ImGuiStyleVar index = imguiStyleVarTable.CheckEnum(L, 1);
    bool known = false;
    for (const auto& entry : imguiStyleVarTable.Entries())
        known = known || entry.value == index;
    if (!known)
        return luaL_error(L, "ImGuiStyleVar %d is not a style variable", int(index));
    // The type of the argument picks the overload. A numeric string is neither a number nor
    // userdata here, so it is refused.
    if (lua_type(L, 2) == LUA_TNUMBER)
        StyleStack::PushStyleVar(index, CheckCoordinate(L, 2));
    else if (lua_type(L, 2) == LUA_TUSERDATA)
        StyleStack::PushStyleVar(index, CheckVec2(L, 2));
    else
        return luaL_argerror(L, 2, "number or Vector2 expected");
    // The value is pushed first because StyleProblem judges the style as a whole. On a problem
    // that one push is undone before raising; otherwise the bad value would stay in effect, with
    // no true result to tell the script to pop it.
    if (const char* problem = StyleProblem(ImGui::GetStyle())) {
        StyleStack::PopStyleVars(1);
        return luaL_error(L, "PushStyleVar: %s", problem);
    }
    lua_pushboolean(L, true);
    return 1;
}

int l_pop_style_var(lua_State* L) {
    StyleStack::PopStyleVars(CheckPopCount(L, StyleStack::StyleVarDepth()));
    return 0;
}

} // namespace

namespace CvGui::LuaFamilies {

// Functions that use the draw list are wrapped in InWindow. The style functions and pointOnClock
// touch no draw list, so they are registered without it.
const luaL_Reg drawingFunctions[] = {
    {"AddLine", InWindow<l_add_line>},
    {"AddRect", InWindow<l_add_rect>},
    {"AddRectFilled", InWindow<l_add_rect_filled>},
    {"AddRectFaded", InWindow<l_add_rect_faded>},
    {"AddCircle", InWindow<l_add_circle>},
    {"AddCircleFilled", InWindow<l_add_circle_filled>},
    {"AddTriangle", InWindow<l_add_triangle>},
    {"AddTriangleFilled", InWindow<l_add_triangle_filled>},
    {"AddQuad", InWindow<l_add_quad>},
    {"AddConvexPolyFilled", InWindow<::Lua::RaisePushedError<l_add_convex_poly_filled>>},
    {"AddBezierCurve", InWindow<l_add_bezier_curve>},
    {"AddText", LuaRights::Asking<InWindow<l_add_text>>},
    {"AddImage", InWindow<l_add_image>},
    {"AddImageQuad", InWindow<l_add_image_quad>},
    {"PathArcTo", InWindow<l_path_arc_to>},
    {"PathStroke", InWindow<l_path_stroke>},
    {"PushClipRect", InWindow<l_push_clip_rect>},
    {"PushClipRectFullScreen", InWindow<l_push_clip_rect_full_screen>},
    {"PopClipRect", InWindow<l_pop_clip_rect>},
    {"pointOnClock", l_point_on_clock},
    {"lineOnClock", InWindow<l_line_on_clock>},
    {"PushStyleColor", l_push_style_color},
    {"PopStyleColor", l_pop_style_color},
    {"GetStyleColor", l_get_style_color},
    {"PushStyleVar", l_push_style_var},
    {"PopStyleVar", l_pop_style_var},
    {nullptr, nullptr},
};

} // namespace CvGui::LuaFamilies
