#pragma once

#include <cstdint>
#include <string>

struct ImGuiWindow;
struct ImGuiTable;

namespace CvGui {

// The sizes of ImGui's begin/end and push/pop stacks at one moment, with the
// UI's own mirror stacks of styles and colours. Holds no pointer that a later
// frame could find dangling except as an identity to compare.
struct ImGuiStackState {
    int windows = 0;
    const ImGuiWindow* window = nullptr;
    const ImGuiTable* table = nullptr;
    int ids = 0;
    int treeDepth = 0;
    int colors = 0;
    int styleVars = 0;
    int fonts = 0;
    int focusScopes = 0;
    int groups = 0;
    int itemFlags = 0;
    int popups = 0;
    int disabled = 0;
    int tabBars = 0;
    int mirroredColors = 0;
    int mirroredStyleVars = 0;
    int scriptScopes = 0;
};

ImGuiStackState StoreStackState();
// Closes and pops everything opened since the state was stored, what the
// scripts opened first (innermost first); the repairs are described in
// messages (empty when nothing had to be done).
std::string RecoverStackState(const ImGuiStackState& state);

} // namespace CvGui
