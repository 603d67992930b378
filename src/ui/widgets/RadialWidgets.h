#pragma once

#include <imgui.h>

#include <vector>

// The program's ring-shaped and stepping widgets, drawn in the current window.
namespace CvGui {

// A ring of icon slices in the popup `popupId` (opened by the caller),
// steered by the mouse (mode >= 0) or by the two radial-selection axes.
// Answers the 1-based item under the selector, or 0.
int RadialMenu(const ImVec2& center, const char* popupId, int mode, const std::vector<ImTextureID>& textures,
               const std::vector<std::pair<ImVec2, ImVec2>>& uvs, const std::vector<ImU32>& colors,
               const std::vector<const char*>& tooltips, unsigned size, unsigned padding);

// A ring gauge of radius 17 driving ImGui's slider behaviour; true when *v changed.
bool CircularSlider(const ImVec2& center, float* v, float vMin, float vMax);

// A drag field with accelerating arrow buttons, a wheel step and typed
// entry: 0 unchanged, 1 changed, 2 changed while typing.
int IncrementDrag(const char* label, double* v, float vSpeed, double vMin, double vMax, const char* format,
                  bool drawProgressBar);

} // namespace CvGui
