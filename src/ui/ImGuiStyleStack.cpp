/*
 * Keeps a mirror beside ImGui's colour stack and another beside its style variable stack, so that
 * scripts' pushes and pops stay paired even when ImGui could not take a push. A push records
 * ImGui's stack size after it, or 0 if nothing was pushed; a pop removes the newest record and
 * pops ImGui only if its stack still reaches that size. The mirrors are shared by the whole
 * program and must be reset when ImGui's stacks start empty, or old sizes would be matched against
 * new pushes.
 */
#include "ui/ImGuiStyleStack.h"

#include "ui/LuaFlags.h"

#include <imgui_internal.h>

#include <vector>

namespace CvGui::StyleStack {

namespace {

// ImGui's stack size after the push, or 0 for a push this ImGui cannot make.
std::vector<int> colors;
std::vector<int> styleVars;

// Pops one mirrored entry and its ImGui push, when that is still there
// (a window's end may already have removed it).
void PopOne(std::vector<int>& mirror, const ImVector<ImGuiColorMod>& stack) {
    // The mirror must not be empty; the callers check that. With level 3 and ImGui's stack already
    // down to 2, only the record goes, so an older push is not popped by mistake.
    const int level = mirror.back();
    mirror.pop_back();
    if (level > 0 && stack.Size >= level)
        ImGui::PopStyleColor();
}

void PopOneVar(std::vector<int>& mirror, const ImVector<ImGuiStyleMod>& stack) {
    const int level = mirror.back();
    mirror.pop_back();
    if (level > 0 && stack.Size >= level)
        ImGui::PopStyleVar();
}

// ImGui asserts when a variable is pushed with the wrong type, so both PushStyleVar overloads ask
// here first and record a mismatch as 0.
bool IsVec2(ImGuiStyleVar var) {
    switch (var) {
    case ImGuiStyleVar_WindowPadding:
    case ImGuiStyleVar_WindowMinSize:
    case ImGuiStyleVar_WindowTitleAlign:
    case ImGuiStyleVar_FramePadding:
    case ImGuiStyleVar_ItemSpacing:
    case ImGuiStyleVar_ItemInnerSpacing:
    case ImGuiStyleVar_CellPadding:
    case ImGuiStyleVar_ButtonTextAlign:
    case ImGuiStyleVar_SelectableTextAlign:
        return true;
    default:
        return false;
    }
}

} // namespace

void PushColor(int scriptColor, const ImVec4& color) {
    const int native = imguiColTable.ToNative(scriptColor);
    if (native < 0 || native >= ImGuiCol_COUNT) {
        // After one known and one unknown colour the mirror holds 1 and 0; the script's next pop
        // removes the 0 and leaves the known colour in force.
        colors.push_back(0);
        return;
    }
    ImGui::PushStyleColor(native, color);
    colors.push_back(ImGui::GetCurrentContext()->ColorStack.Size);
}

void PushStyleVar(int scriptVar, float value) {
    const int native = imguiStyleVarTable.ToNative(scriptVar);
    if (native < 0 || native >= ImGuiStyleVar_COUNT || IsVec2(native)) {
        styleVars.push_back(0);
        return;
    }
    ImGui::PushStyleVar(native, value);
    styleVars.push_back(ImGui::GetCurrentContext()->StyleVarStack.Size);
}

void PushStyleVar(int scriptVar, const ImVec2& value) {
    const int native = imguiStyleVarTable.ToNative(scriptVar);
    if (native < 0 || native >= ImGuiStyleVar_COUNT || !IsVec2(native)) {
        styleVars.push_back(0);
        return;
    }
    ImGui::PushStyleVar(native, value);
    styleVars.push_back(ImGui::GetCurrentContext()->StyleVarStack.Size);
}

int PopColors(int count) {
    int popped = 0;
    // Records of 0 count as popped too. With two records, a count of 3 gives 2.
    for (; popped < count && !colors.empty(); popped++)
        PopOne(colors, ImGui::GetCurrentContext()->ColorStack);
    return popped;
}

int PopStyleVars(int count) {
    int popped = 0;
    for (; popped < count && !styleVars.empty(); popped++)
        PopOneVar(styleVars, ImGui::GetCurrentContext()->StyleVarStack);
    return popped;
}

int ColorDepth() {
    return int(colors.size());
}

int StyleVarDepth() {
    return int(styleVars.size());
}

void PopColorsTo(int depth) {
    while (int(colors.size()) > depth)
        PopOne(colors, ImGui::GetCurrentContext()->ColorStack);
}

void PopStyleVarsTo(int depth) {
    while (int(styleVars.size()) > depth)
        PopOneVar(styleVars, ImGui::GetCurrentContext()->StyleVarStack);
}

void Reset() {
    colors.clear();
    styleVars.clear();
}

} // namespace CvGui::StyleStack
