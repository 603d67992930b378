#pragma once

#include <imgui.h>

// Style colours and variables pushed by the scripts' numbering. Entries this
// ImGui lacks push nothing but are still recorded, so that the scripts' pops
// match their pushes; a pop beyond what was pushed is ignored instead of
// reaching ImGui's assert.
namespace CvGui::StyleStack {

void PushColor(int scriptColor, const ImVec4& color);
void PushStyleVar(int scriptVar, float value);
void PushStyleVar(int scriptVar, const ImVec2& value);
// Pops up to count entries; answers how many there were.
int PopColors(int count);
int PopStyleVars(int count);

int ColorDepth();
int StyleVarDepth();
void PopColorsTo(int depth);
void PopStyleVarsTo(int depth);
// Forgets every entry (a new frame starts with ImGui's stacks empty).
void Reset();

} // namespace CvGui::StyleStack
