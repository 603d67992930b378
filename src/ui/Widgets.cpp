/*
 * Builds widgets from Dear ImGui's internal item functions. The buttons and the indicator work out
 * an ID and a box, advance the layout with ItemSize, register with ItemAdd and then draw into the
 * window's draw list, where later shapes cover earlier ones. The buttons also go through
 * ButtonBehavior, which supplies the states for the frame colour and the click they return. A
 * skipped window or a clipped item ends the call early.
 */
#include "ui/Widgets.h"

#include <imgui_internal.h>

#include <algorithm>
#include <string>

namespace CvGui {

namespace {

// A negative framePadding selects the style's padding; zero is a real value and gives no border.
ImVec2 Padding(int framePadding) {
    return framePadding >= 0 ? ImVec2(float(framePadding), float(framePadding))
                             : ImGui::GetStyle().FramePadding;
}

ImU32 FrameColor(bool hovered, bool held) {
    return ImGui::GetColorU32(held && hovered ? ImGuiCol_ButtonActive
                              : hovered       ? ImGuiCol_ButtonHovered
                                              : ImGuiCol_Button);
}

} // namespace

void BeginHorizontalGroup() {
    ImGui::BeginGroup();
    // While this is set, ItemSize puts the next item on the same line. It belongs to the window,
    // not to the group, so EndHorizontalGroup has to reset it.
    ImGui::GetCurrentWindow()->DC.LayoutType = ImGuiLayoutType_Horizontal;
}

void EndHorizontalGroup() {
    // Reset before EndGroup, which submits the whole group as one item: in the horizontal layout,
    // whatever follows the group would land beside it.
    ImGui::GetCurrentWindow()->DC.LayoutType = ImGuiLayoutType_Vertical;
    ImGui::EndGroup();
}

bool ButtonImageSized(ImTextureID texture, const ImVec2& size, const ImVec2& imageSize, const ImVec2& uv0,
                      const ImVec2& uv1, int framePadding, const ImVec4& bgColor, const ImVec4& tintColor) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems)
        return false;
    const ImGuiStyle& style = ImGui::GetStyle();
    // The ID comes from the texture, so two buttons with the same texture need different ID scopes
    // around them.
    ImGui::PushID(texture);
    const ImGuiID id = window->GetID("#image");
    ImGui::PopID();

    const ImVec2 padding = Padding(framePadding);
    const ImVec2 cursor = window->DC.CursorPos;
    const ImRect bb(cursor, cursor + size + padding * 2.0f);
    // The layout advances before ItemAdd can reject the item, so a clipped button still takes up
    // its space. The -1 baseline turns off text alignment with the line.
    ImGui::ItemSize(bb, -1.0f);
    if (!ImGui::ItemAdd(bb, id))
        return false;
    bool hovered = false, held = false;
    const bool pressed = ImGui::ButtonBehavior(bb, id, &hovered, &held, 0);

    const float minPadding = std::min(padding.x, padding.y);
    // Corners are no rounder than the smaller padding, which keeps them from cutting into the
    // image: padding 2 with a style rounding of 6 gives 2.
    const float rounding = minPadding < 0.0f ? 0.0f : ImClamp(minPadding, 0.0f, style.FrameRounding);
    ImGui::RenderNavHighlight(bb, id);
    ImGui::RenderFrame(bb.Min, bb.Max, FrameColor(hovered, held), true, rounding);

    // For a 32 x 32 area and a 20 x 40 image the offset is (6, -4). The negative part becomes 0,
    // so the image is drawn 20 wide and squeezed to 32 high. An image size of zero or less fills
    // that axis.
    ImVec2 offset = (size - imageSize) * 0.5f;
    if (offset.x < 0.0f || imageSize.x <= 0.0f)
        offset.x = 0.0f;
    if (offset.y < 0.0f || imageSize.y <= 0.0f)
        offset.y = 0.0f;
    const ImRect image(cursor + padding + offset, cursor + padding + size - offset);
    if (bgColor.w > 0.0f)
        window->DrawList->AddRectFilled(image.Min, image.Max, ImGui::GetColorU32(bgColor));
    window->DrawList->AddImage(texture, image.Min, image.Max, uv0, uv1, ImGui::GetColorU32(tintColor));
    return pressed;
}

bool GlyphButton(const char* id, const char* glyph, const ImVec2& sizeArg, ImGuiButtonFlags flags) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems)
        return false;
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImGuiID itemId = window->GetID(id);
    const ImVec2 labelSize = ImGui::CalcTextSize(glyph, nullptr, true);

    ImVec2 pos = window->DC.CursorPos;
    // Lowers the button so that its glyph shares the line's text baseline: with a line offset of 6
    // and a frame padding of 3 it moves down by 3.
    if ((flags & ImGuiButtonFlags_AlignTextBaseLine) &&
        style.FramePadding.y < window->DC.CurrLineTextBaseOffset)
        pos.y += window->DC.CurrLineTextBaseOffset - style.FramePadding.y;
    // A zero in sizeArg takes the padded glyph size for that axis; a negative one measures back
    // from the end of the available region.
    const ImVec2 size = ImGui::CalcItemSize(sizeArg, labelSize.x + style.FramePadding.x * 2.0f,
                                            labelSize.y + style.FramePadding.y * 2.0f);
    const ImRect bb(pos, pos + size);
    ImGui::ItemSize(size, -1.0f);
    if (!ImGui::ItemAdd(bb, itemId))
        return false;
    bool hovered = false, held = false;
    const bool pressed = ImGui::ButtonBehavior(bb, itemId, &hovered, &held, flags);

    ImGui::RenderNavHighlight(bb, itemId);
    ImGui::RenderFrame(bb.Min, bb.Max, FrameColor(hovered, held), true, style.FrameRounding);
    if (ImGui::GetCurrentContext()->LogEnabled)
        ImGui::LogSetNextTextDecoration("[", "]");
    ImGui::RenderTextClipped(bb.Min + style.FramePadding, bb.Max - style.FramePadding, glyph, nullptr,
                             &labelSize, style.ButtonTextAlign, &bb);
    return pressed;
}

bool LowThrustButton(const char* id, const ImVec2& sizeArg, int level, const ImVec4& bgColor,
                     int framePadding, const ImVec4& arcColor, const ImVec4& circleColor) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems)
        return false;
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImGuiID itemId = window->GetID(id);
    const std::string label = std::to_string(level);
    const ImVec2 labelSize = ImGui::CalcTextSize(label.c_str(), nullptr, true);
    const ImVec2 itemSize = ImGui::CalcItemSize(sizeArg, labelSize.x + style.FramePadding.x * 2.0f,
                                                labelSize.y + style.FramePadding.y * 2.0f);
    const ImVec2 padding = Padding(framePadding);
    const ImVec2 cursor = window->DC.CursorPos;
    const ImRect bb(cursor, cursor + itemSize + padding * 2.0f);
    ImGui::ItemSize(bb, style.FramePadding.y);
    if (!ImGui::ItemAdd(bb, itemId))
        return false;
    bool hovered = false, held = false;
    const bool pressed = ImGui::ButtonBehavior(bb, itemId, &hovered, &held, 0);
    ImGui::RenderFrame(bb.Min, bb.Max, FrameColor(hovered, held), true, style.FrameRounding);

    ImDrawList* drawList = window->DrawList;
    const ImRect inner(cursor + padding, cursor + padding + itemSize);
    if (bgColor.w > 0.0f)
        drawList->AddRectFilled(inner.Min, inner.Max, ImGui::GetColorU32(bgColor));
    const ImVec2 center = inner.GetCenter();
    const float radius = float(double(inner.GetWidth()) * 0.4);
    drawList->PathArcTo(center, radius, 0.0f, 6.2831855f);
    drawList->PathStroke(ImGui::ColorConvertFloat4ToU32(circleColor), 0, 4.0f);
    const double pi = 3.14159265358979323846;
    // Starts at the left and runs clockwise, as y grows downwards, over the full circle drawn
    // before. Level 25 covers pi to 1.5 pi, from left to top; 100 closes the ring.
    drawList->PathArcTo(center, radius, float(pi), float(pi + level / 100.0 * 2.0 * pi));
    drawList->PathStroke(ImGui::ColorConvertFloat4ToU32(arcColor), 0, 4.0f);
    ImGui::RenderTextClipped(bb.Min + style.FramePadding, bb.Max - style.FramePadding, label.c_str(), nullptr,
                             &labelSize, style.ButtonTextAlign, &bb);
    return pressed;
}

void DrawThrustBar(ImDrawList* drawList, const ImVec2& origin, const ImVec2& direction, float amount,
                   ImU32 fillColor, ImU32 backColor) {
    const double k = 0.8999999985098839;
    const ImVec2 h(float(direction.x * 0.5), float(direction.y * 0.5));
    const ImVec2 d(float(direction.x * k), float(direction.y * k));
    const ImVec2 w(float(-h.y * k), float(h.x * k));
    const ImVec2 b = origin + d * 0.1f;
    // A pentagon with its point near origin. For direction (10, 0) the point lies at 0.9, the
    // shoulders at 5.9 and the flat end at 9.9, with a half width of 4.5.
    const ImVec2 points[5] = {b, b + h + w, b + d + w, b + d - w, b + h - w};
    drawList->AddConvexPolyFilled(points, 5, backColor);

    // Fills by drawing the same shape again through a clip rectangle from the point to amount
    // along d: with direction (10, 0), 0.5 stops at 5.4 plus the one-pixel margin. The rectangle
    // is parallel to the screen axes, so direction has to be too.
    const ImVec2 c1 = b + w + d * amount;
    const ImVec2 c2 = b - w;
    const ImVec2 clipMin(std::min(c1.x, c2.x) - 1.0f, std::min(c1.y, c2.y) - 1.0f);
    const ImVec2 clipMax(std::max(c1.x, c2.x) + 1.0f, std::max(c1.y, c2.y) + 1.0f);
    drawList->PushClipRect(clipMin, clipMax, false);
    drawList->AddConvexPolyFilled(points, 5, fillColor);
    drawList->PopClipRect();
}

void ThrustIndicator(const char* id, const ImVec2& sizeArg, const ImVec4& barVector, const ImVec4& lineVector,
                     const ImVec4& bgColor, int framePadding, const ImVec4& lineColor,
                     const ImVec4& axisColor, const ImVec4& barFillColor, const ImVec4& barBackColor) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems)
        return;
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImGuiID itemId = window->GetID(id);
    const ImVec2 itemSize =
        ImGui::CalcItemSize(sizeArg, style.FramePadding.x * 2.0f, style.FramePadding.y * 2.0f);
    const ImVec2 padding = Padding(framePadding);
    const ImVec2 cursor = window->DC.CursorPos;
    const ImRect bb(cursor, cursor + itemSize + padding * 2.0f);
    ImGui::ItemSize(bb, style.FramePadding.y);
    if (!ImGui::ItemAdd(bb, itemId))
        return;
    ImGui::RenderFrame(bb.Min, bb.Max, ImGui::GetColorU32(ImGuiCol_Button), true, style.FrameRounding);

    ImDrawList* drawList = window->DrawList;
    const ImRect inner(cursor + padding, cursor + padding + itemSize);
    if (bgColor.w > 0.0f)
        drawList->AddRectFilled(inner.Min, inner.Max, ImGui::GetColorU32(bgColor));
    const double width = inner.GetWidth();
    const double yc = (double(inner.Min.y) + inner.Max.y) * 0.5;
    // An inner area of 100 x 50 gives arms of 20, with c1 at x = 80 for the vertical z pair and c2
    // at x = 35 for x and y.
    const ImVec2 c1(float(inner.Min.x + 0.8 * width), float(yc));
    const ImVec2 c2(float(inner.Min.x + 0.35 * width), float(yc));
    const float L = float(0.4 * inner.GetHeight());
    const ImVec2 up(0, -L), down(0, L), right(L, 0), left(-L, 0);

    const ImU32 fill = ImGui::ColorConvertFloat4ToU32(barFillColor);
    const ImU32 back = ImGui::ColorConvertFloat4ToU32(barBackColor);
    // Each component feeds two opposed bars, and the one on the wrong side gets 0: z = 0.6 fills
    // the upper bar at c1 to 0.6 and passes 0 to the lower one.
    const auto positive = [](double v) { return float(std::max(v, 0.0)); };
    DrawThrustBar(drawList, c1, up, positive(barVector.z), fill, back);
    DrawThrustBar(drawList, c1, down, positive(-double(barVector.z)), fill, back);
    DrawThrustBar(drawList, c2, up, positive(-double(barVector.y)), fill, back);
    DrawThrustBar(drawList, c2, down, positive(barVector.y), fill, back);
    DrawThrustBar(drawList, c2, right, positive(-double(barVector.x)), fill, back);
    DrawThrustBar(drawList, c2, left, positive(barVector.x), fill, back);

    const ImU32 line = ImGui::ColorConvertFloat4ToU32(lineColor);
    const ImU32 axis = ImGui::ColorConvertFloat4ToU32(axisColor);
    drawList->AddLine(ImVec2(c1.x, c1.y - L), ImVec2(c1.x, c1.y + L), axis, 3.0f);
    // The lines take the opposite sign to the bars: positive z fills the upper bar but draws its
    // line downwards, and x and y are reversed likewise. A value of 1 reaches the end of the axis;
    // larger ones run past it.
    drawList->AddLine(c1, ImVec2(c1.x, c1.y + L * lineVector.z), line, 3.0f);
    drawList->AddLine(ImVec2(c2.x + L, c2.y), ImVec2(c2.x - L, c2.y), axis, 3.0f);
    drawList->AddLine(c2, ImVec2(c2.x + L * lineVector.x, c2.y), line, 3.0f);
    drawList->AddLine(ImVec2(c2.x, c2.y - L), ImVec2(c2.x, c2.y + L), axis, 3.0f);
    drawList->AddLine(c2, ImVec2(c2.x, c2.y - L * lineVector.y), line, 3.0f);
}

} // namespace CvGui
