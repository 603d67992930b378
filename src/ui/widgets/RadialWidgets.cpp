/*
 * Draws ring-shaped and stepping controls with ImGui, working out geometry and hit tests afresh on
 * each call. The menu turns a selector offset, from the mouse or two input axes, into an angle and
 * a radius and tests them against each slice as it draws it. The stepping field lays a bar, two
 * arrows and a drag field over one another; its pace and typing state live in the window's
 * storage, so its label must stay the same from frame to frame.
 */
#include "ui/widgets/RadialWidgets.h"

#include <cmath>

#include <imgui_internal.h>

#include "app/InputManager.h"

namespace CvGui {

namespace {

constexpr float twoPi = 6.2831855f;

// The radial-selection axes, looked up once (a name nobody bound stays 0).
float AxisValue(const char* id) {
    return Cv::input ? Cv::input->GetAxisBinding(id)->value : 0.0f;
}

// An annulus sector as convex quads, since this ImGui fills convex paths only.
void FillSlice(ImDrawList* list, const ImVec2& c, float rIn, float rOut, float a0, float a1, float b0,
               float b1, int segments, ImU32 color) {
    // The inner and outer edges have their own angles, so the gap between slices can vary with the
    // radius.
    for (int s = 0; s < segments; ++s) {
        const float t0 = float(s) / float(segments), t1 = float(s + 1) / float(segments);
        const float ai0 = a0 + (a1 - a0) * t0, ai1 = a0 + (a1 - a0) * t1;
        const float bo0 = b0 + (b1 - b0) * t0, bo1 = b0 + (b1 - b0) * t1;
        list->AddQuadFilled(ImVec2(c.x + std::cos(ai0) * rIn, c.y + std::sin(ai0) * rIn),
                            ImVec2(c.x + std::cos(bo0) * rOut, c.y + std::sin(bo0) * rOut),
                            ImVec2(c.x + std::cos(bo1) * rOut, c.y + std::sin(bo1) * rOut),
                            ImVec2(c.x + std::cos(ai1) * rIn, c.y + std::sin(ai1) * rIn), color);
    }
}

} // namespace

int RadialMenu(const ImVec2& center, const char* popupId, int mode, const std::vector<ImTextureID>& textures,
               const std::vector<std::pair<ImVec2, ImVec2>>& uvs, const std::vector<ImU32>& colors,
               const std::vector<const char*>& tooltips, unsigned size, unsigned padding) {
    // The theme colours are read before the pushes below make PopupBg transparent, or the ring
    // would be invisible.
    const ImU32 ringColor = ImGui::GetColorU32(ImGuiCol_PopupBg);
    const ImU32 sliceColor = ImGui::GetColorU32(ImGuiCol_Button);
    const ImU32 hoveredColor = ImGui::GetColorU32(ImGuiCol_ButtonHovered);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_PopupBg, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(0, 0, 0, 0));
    if (!ImGui::BeginPopup(popupId, 0)) {
        // EndPopup belongs only to a BeginPopup that returned true, so a closed popup just undoes
        // the three colour pushes.
        ImGui::PopStyleColor(3);
        return 0;
    }
    // The radii scale with the padded icon size: size 32 and padding 4 give m = 40, so rIn = 22,
    // rOut = 96 and rMid = 59.
    const double m = double(float(size + 2 * padding));
    const float rIn = float(m * 0.55), rOut = float(m * 2.4);
    const float ringWidth = rOut - rIn, rMid = (rOut + rIn) * 0.5f;
    const float inset = float(m * 0.3), highlight = float(m * 0.1);

    ImVec2 s;
    if (mode < 0) {
        // A value of 1 on one axis puts the selector at rMid; below about 0.37 (0.55 / 1.475) it
        // stays inside rIn and picks nothing. Positive values point left and up, since screen y
        // grows downward.
        s = ImVec2(-AxisValue("BindRadialHorizontalSelection") * rMid,
                   -AxisValue("BindRadialVerticalSelection") * rMid);
    } else {
        const ImVec2 mouse = ImGui::GetIO().MousePos;
        s = ImVec2(mouse.x - center.x, mouse.y - center.y);
    }
    const float d2 = s.x * s.x + s.y * s.y;

    ImDrawList* list = ImGui::GetWindowDrawList();
    // The ring is placed by center, not by the popup's size, so the window's clip rectangle must
    // not cut it.
    list->PushClipRectFullScreen();
    list->PathArcTo(center, rMid, 0.0f, 0.99f * twoPi, 0);
    list->PathStroke(ringColor, ImDrawFlags_Closed, ringWidth);

    // A single item gets half the ring; an empty list draws only the ring and answers 0.
    const int n = ImMax(2, int(textures.size()));
    const float B = twoPi / float(n);
    float a = std::atan2(s.y, s.x);
    // Slice 0 is centred on angle 0 and begins at -B/2, so lower angles wrap to the end: with four
    // items, straight up is -90°, becomes 270° and falls in slice 3.
    if (a < -B / 2)
        a += twoPi;
    const double gIn = ImGui::GetStyle().ItemInnerSpacing.x / rIn * 0.5;
    // Both gaps are fractions of a slice. This one makes rOut * gOut twice rIn * gIn, so the gap
    // doubles in width towards the rim.
    const double gOut = 2.0 * (rIn / rOut * gIn);
    const int segments = 1 + int(64.0f * B / twoPi);

    int result = 0;
    const char* remembered = nullptr;
    ImVec2 rememberedPos;
    for (size_t i = 0; i < textures.size(); ++i) {
        const float fi = float(i);
        const float a0 = (fi - 0.5f + float(gIn)) * B, a1 = (fi + 0.5f - float(gIn)) * B;
        const float b0 = float(((double(i) - 0.5) + gOut) * B), b1 = float(((double(i) + 0.5) - gOut) * B);
        // There is no outer limit, so a selector beyond rOut still picks by direction; in the gaps
        // between slices it picks nothing.
        const bool selected = d2 >= rIn * rIn && a >= a0 && a < a1;
        FillSlice(list, center, rIn + inset, rOut - inset, a0, a1, b0, b1, segments,
                  selected ? hoveredColor : sliceColor);
        if (selected) {
            list->PathArcTo(center, rOut - highlight, b0, b1, segments);
            list->PathStroke(hoveredColor, 0, highlight);
            list->PathArcTo(center, rIn + highlight, b0, b1, segments);
            list->PathStroke(hoveredColor, 0, highlight);
        }
        const float c = (a0 + a1) / 2;
        const float half = float(size) / 2;
        const ImVec2 p(center.x + std::cos(c) * (rOut + rIn) * 0.5f - half,
                       center.y + std::sin(c) * (rOut + rIn) * 0.5f - half);
        const ImVec2 q(p.x + float(size), p.y + float(size));
        // uvs, colors and tooltips may be shorter than textures: missing entries mean the whole
        // texture, white and an empty text.
        const auto uv = i < uvs.size() ? uvs[i] : std::make_pair(ImVec2(0, 0), ImVec2(1, 1));
        list->AddImage(textures[i], p, q, uv.first, uv.second,
                       i < colors.size() ? colors[i] : IM_COL32_WHITE);
        if (selected) {
            result = int(i) + 1;
            const char* tip = i < tooltips.size() ? tooltips[i] : "";
            if (mode >= 0) {
                ImGui::SetTooltip("%s", tip);
            } else {
                // With axis steering the text is kept until after the loop, so that later slices
                // cannot cover it.
                remembered = tip;
                rememberedPos = q;
            }
        }
    }
    if (remembered)
        list->AddText(rememberedPos, 0xFFFFFFFF, remembered);
    list->PopClipRect();
    ImGui::EndPopup();
    ImGui::PopStyleColor(3);
    return result;
}

bool CircularSlider(const ImVec2& center, float* v, float vMin, float vMax) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // The name is fixed, so several sliders in one window need different ID scopes from the
    // caller.
    const ImGuiID id = window->GetID("circularslider");
    ImDrawList* list = window->DrawList;
    list->AddCircle(center, 17.0f, IM_COL32(100, 100, 100, 255), 128, 12.0f);
    // vMin and vMax must differ. A value of 25 in 0 to 100 gives a quarter turn, clockwise from
    // the right. The arc is drawn before the slider behaviour runs, so a new value shows on the
    // next call.
    const float angle = float(double(*v - vMin) * 6.283185307179586 / double(vMax - vMin));
    list->PathArcTo(center, 17.0f, 0.0f, angle, 0);
    list->PathStroke(IM_COL32(200, 200, 200, 255), 0, 12.0f);
    ImRect grab;
    return ImGui::SliderBehavior(
        ImRect(ImVec2(center.x - 17, center.y - 17), ImVec2(center.x + 17, center.y + 17)), id,
        ImGuiDataType_Float, v, &vMin, &vMax, "%.4f", 0, &grab);
}

int IncrementDrag(const char* label, double* v, float vSpeed, double vMin, double vMax, const char* format,
                  bool drawProgressBar) {
    ImGui::PushID(int(ImGui::GetID(label)));
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID incId = ImGui::GetID("##inc"), waitingId = ImGui::GetID("##waiting"),
                  typingId = ImGui::GetID("##typing");
    float increment = storage->GetFloat(incId, 0.1f);
    float waiting = storage->GetFloat(waitingId, 0.0f);
    const bool typing = storage->GetBool(typingId, false);

    const float width = ImGui::CalcItemWidth(), H = ImGui::GetFrameHeight();
    const ImVec2 cursor = ImGui::GetCursorPos(), screen = ImGui::GetCursorScreenPos();
    // With repeat on, a held arrow reports further presses, which drive the acceleration below.
    ImGui::PushButtonRepeat(true);

    if (drawProgressBar) {
        // vMin and vMax must differ; 50 in 0 to 200 fills 0.25 of the bar.
        const double fraction = ImClamp((*v - vMin) / (vMax - vMin), 0.0, 1.0);
        ImGui::PushStyleColor(ImGuiCol_PlotHistogram, ImGui::GetStyleColorVec4(ImGuiCol_FrameBgActive));
        ImGui::ProgressBar(float(fraction), ImVec2(width, 0), "");
        ImGui::PopStyleColor();
        // The bar is an item and moved the cursor; putting it back lays the arrows and the drag
        // field over it.
        ImGui::SetCursorPos(cursor);
    } else {
        const float y = float(double(screen.y + H * 0.5f) - 0.5);
        ImGui::GetWindowDrawList()->AddLine(ImVec2(screen.x, y), ImVec2(screen.x + width, y),
                                            ImGui::GetColorU32(ImGuiCol_FrameBg), H);
    }

    bool changed = false, pressedArrow = false, hoveredArrow = false, activeArrow = false;
    if (!typing) {
        const bool pressedLeft = ImGui::ArrowButton("##left", ImGuiDir_Left);
        hoveredArrow = ImGui::IsItemHovered();
        activeArrow = ImGui::IsItemActive();
        // The increment starts as a fraction, so ceil makes the smallest step 1. The stored pace
        // changes only near the end, so the test there agrees with this one.
        if (pressedLeft && increment > waiting) {
            *v = ImMax(*v - std::ceil(increment), vMin);
            changed = true;
        }
        const float leftWidth = ImGui::GetItemRectMax().x - ImGui::GetItemRectMin().x;
        ImGui::SetCursorPos(ImVec2(cursor.x + width - float(int(leftWidth)), cursor.y));
        const bool pressedRight = ImGui::ArrowButton("##right", ImGuiDir_Right);
        hoveredArrow = hoveredArrow || ImGui::IsItemHovered();
        activeArrow = activeArrow || ImGui::IsItemActive();
        if (pressedRight && increment > waiting) {
            *v = ImMin(*v + std::ceil(increment), vMax);
            changed = true;
        }
        pressedArrow = pressedLeft || pressedRight;
        ImGui::SetCursorPos(cursor);
    }

    const ImVec2 mouse = ImGui::GetIO().MousePos;
    const bool over =
        mouse.x > screen.x && mouse.x < screen.x + width && mouse.y > screen.y && mouse.y < screen.y + H;
    // Leaving out the arrows keeps two quick clicks on one of them from opening text entry.
    const bool startTyping = over && !hoveredArrow && ImGui::IsMouseDoubleClicked(0);
    ImGui::SetNextItemWidth(width);
    ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0, 0, 0, 0));
    changed |= ImGui::DragScalar(label, ImGuiDataType_Double, v, vSpeed, &vMin, &vMax,
                                 startTyping ? "%.0f" : format, ImGuiSliderFlags_AlwaysClamp);
    ImGui::PopStyleColor();
    ImGui::PopButtonRepeat();

    // IsItemActive refers to the last item, so nothing else may be submitted between the drag
    // field and this line.
    const bool typingNow = typing ? ImGui::IsItemActive() : startTyping;
    if (over && ImGui::GetIO().MouseWheel != 0.0f) {
        *v += ImGui::GetIO().MouseWheel;
        // This counts as a change even when the clamp puts the value back at its limit.
        changed = true;
    }
    *v = ImClamp(*v, vMin, vMax);

    if (!typingNow) {
        if (pressedArrow) {
            // From 0.1 the first press steps by 1 and sets waiting to 1 and increment to 0.11. The
            // next nine presses only wear waiting down to 0.01, and the one after steps again.
            // Once increment exceeds 1, each press steps.
            if (increment > waiting) {
                waiting = 1.0f;
                increment = ImMin(123.0f, increment * 1.1f);
            } else {
                waiting -= increment;
            }
        } else if (!activeArrow) {
            increment = 0.1f;
            waiting = 0.0f;
        }
    }
    storage->SetFloat(incId, increment);
    storage->SetFloat(waitingId, waiting);
    storage->SetBool(typingId, typingNow);
    ImGui::PopID();
    return changed ? int(typingNow) + 1 : 0;
}

} // namespace CvGui
