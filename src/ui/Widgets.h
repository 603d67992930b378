#pragma once

#include <imgui.h>

// The program's own ImGui widgets, drawn inside the current window.
namespace CvGui {

// A group whose items are laid out left to right; ending it leaves the window vertical.
void BeginHorizontalGroup();
void EndHorizontalGroup();

// An image centred in a button frame (stretched when larger than the content area).
bool ButtonImageSized(ImTextureID texture, const ImVec2& size, const ImVec2& imageSize, const ImVec2& uv0,
                      const ImVec2& uv1, int framePadding, const ImVec4& bgColor, const ImVec4& tintColor);
// A button showing one glyph, with an ID string of its own.
bool GlyphButton(const char* id, const char* glyph, const ImVec2& sizeArg, ImGuiButtonFlags flags);
// A button with a thrust-level gauge and the level as text.
bool LowThrustButton(const char* id, const ImVec2& sizeArg, int level, const ImVec4& bgColor,
                     int framePadding, const ImVec4& arcColor, const ImVec4& circleColor);
// Six thrust bars and three signed lines, not interactive.
void ThrustIndicator(const char* id, const ImVec2& sizeArg, const ImVec4& barVector, const ImVec4& lineVector,
                     const ImVec4& bgColor, int framePadding, const ImVec4& lineColor,
                     const ImVec4& axisColor, const ImVec4& barFillColor, const ImVec4& barBackColor);
// One bar of the thrust indicator, filled from its point to the fraction amount.
void DrawThrustBar(ImDrawList* drawList, const ImVec2& origin, const ImVec2& direction, float amount,
                   ImU32 fillColor, ImU32 backColor);

} // namespace CvGui
