#include "ui/modules/RadarWidget.h"

#include <cmath>
#include <vector>

namespace CvGui {

namespace {

constexpr float TwoPi = 6.2831855f;
constexpr float RingStep = 0.06283186f; // 2π / 100
constexpr float HalfPi = 1.5707964f;
constexpr float RadarQuarterPi = 0.7853982f;

// Points of the scaled scope ellipse for angles from 0 while below the end.
void Ellipse(std::vector<ImVec2>& points, ImVec2 center, ImVec2 radius, float k, float step,
             float end = TwoPi) {
    points.clear();
    for (float a = 0.0f; a < end; a += step)
        points.emplace_back(center.x + std::sin(a) * k * radius.x, center.y + std::cos(a) * k * radius.y);
}

// The gauge's quarter curve under the scope, from lower left to lower right.
void GaugeCurve(std::vector<ImVec2>& points, ImVec2 g, ImVec2 radius, float end, float step) {
    points.clear();
    for (float t = 0.0f; t < end; t += step)
        points.emplace_back(g.x + std::sin(t - RadarQuarterPi) * radius.x,
                            g.y + std::cos(t - RadarQuarterPi) * radius.y);
}

// The filled part of the gauge as an angle, or 0 when there is nothing to
// show: the limits must be ordered above zero and the zoom positive, or the
// logarithms give no finite answer (equal limits would never end the loop).
float GaugeLevel(float zoom, float minZoom, float maxZoom) {
    if (!(maxZoom > minZoom && minZoom > 0.0f && zoom > 0.0f) || !std::isfinite(zoom) ||
        !std::isfinite(maxZoom))
        return 0.0f;
    const float f = std::log10(zoom / minZoom) / std::log10(maxZoom / minZoom) * HalfPi;
    return std::fmin(f, HalfPi);
}

} // namespace

void RadarWidget::SetSize(ImVec2 size) {
    m_size = size;
    m_radius = ImVec2(size.x * 0.5f - 2.0f, size.y / 3.0f - 2.0f);
}

void RadarWidget::Draw() {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 p = ImGui::GetCursorScreenPos();
    m_center = ImVec2(p.x + m_size.x * 0.5f, p.y + m_size.y * 0.5f);
    const ImU32 background = ImGui::GetColorU32(ImGuiCol_FrameBg);
    const ImU32 lines = ImGui::GetColorU32(ImGuiCol_FrameBgActive);
    std::vector<ImVec2> points;

    Ellipse(points, m_center, m_radius, 1.0f, RingStep);
    draw->AddConvexPolyFilled(points.data(), int(points.size()), background);

    // Rings mark 1000 × 2ⁿ between a tenth and the whole of the radius; a
    // zoom that is not finite has no distances to mark.
    if (std::isfinite(zoom)) {
        for (int n = 0; n < 16; ++n) {
            const float k = std::pow(2.0f, float(n)) * 1000.0f / zoom;
            if (!(k >= 0.1f))
                continue;
            if (k > 1.0f)
                break;
            Ellipse(points, m_center, m_radius, k, RingStep);
            draw->AddPolyline(points.data(), int(points.size()), lines, ImDrawFlags_Closed, 1.0f);
        }
    }

    Ellipse(points, m_center, m_radius, 1.0f, RingStep);
    draw->AddPolyline(points.data(), int(points.size()), lines, ImDrawFlags_Closed, 2.0f);
    Ellipse(points, m_center, m_radius, 0.1f, 0.31415927f);
    draw->AddPolyline(points.data(), int(points.size()), lines, ImDrawFlags_Closed, 1.0f);

    for (int i = 0; i < 8; ++i) {
        const float a = float(i) * RadarQuarterPi;
        const ImVec2 from(m_center.x + std::sin(a) * 0.1f * m_radius.x,
                          m_center.y + std::cos(a) * 0.1f * m_radius.y);
        const ImVec2 to(m_center.x + std::sin(a) * m_radius.x, m_center.y + std::cos(a) * m_radius.y);
        draw->AddLine(from, to, lines, 1.0f);
    }

    const ImVec2 g(m_center.x, m_center.y + m_size.y / 2.6f - m_radius.y);
    GaugeCurve(points, g, m_radius, HalfPi, RingStep);
    draw->AddPolyline(points.data(), int(points.size()), background, ImDrawFlags_None, 6.0f);
    const float level = GaugeLevel(zoom, minZoom, maxZoom);
    if (level > 0.0f) {
        GaugeCurve(points, g, m_radius, level, 0.007853982f);
        draw->AddPolyline(points.data(), int(points.size()), lines, ImDrawFlags_None, 6.0f);
    }
}

} // namespace CvGui
