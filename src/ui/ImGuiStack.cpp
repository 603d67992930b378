/*
 * Records how deep ImGui's stacks are and later closes whatever was left open above those depths.
 * Recovery starts with the script scopes, goes on to the windows opened since, and ends with what
 * remains in the window that was current. Its loops run only while a stack is deeper than stored,
 * so balanced code yields no message, and entries popped below the stored depth are not put back.
 */
#include "ui/ImGuiStack.h"

#include "ui/ImGuiStyleStack.h"
#include "ui/ScriptScopes.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdarg>
#include <cstdio>

namespace CvGui {

namespace {

// Has the signature of ImGui's error log callback, so ImGui's recovery and the code below report
// through it alike. userData must be a std::string; a message is cut at 511 characters and
// appended without a separator.
void Collect(void* userData, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    static_cast<std::string*>(userData)->append(text);
}

} // namespace

ImGuiStackState StoreStackState() {
    ImGuiStackState state;
    ImGuiContext* g = ImGui::GetCurrentContext();
    if (!g)
        return state;
    state.windows = g->CurrentWindowStack.Size;
    state.window = g->CurrentWindow;
    state.table = g->CurrentTable;
    // The ID stack and tree depth belong to the window, not the context, so they mean something
    // only while this same window is current.
    if (g->CurrentWindow) {
        state.ids = g->CurrentWindow->IDStack.Size;
        state.treeDepth = g->CurrentWindow->DC.TreeDepth;
    }
    state.colors = g->ColorStack.Size;
    state.styleVars = g->StyleVarStack.Size;
    state.fonts = g->FontStack.Size;
    state.focusScopes = g->FocusScopeStack.Size;
    state.groups = g->GroupStack.Size;
    state.itemFlags = g->ItemFlagsStack.Size;
    state.popups = g->BeginPopupStack.Size;
    state.disabled = g->DisabledStackSize;
    state.tabBars = g->CurrentTabBarStack.Size;
    state.mirroredColors = StyleStack::ColorDepth();
    state.mirroredStyleVars = StyleStack::StyleVarDepth();
    state.scriptScopes = ScriptScopes::Depth();
    return state;
}

std::string RecoverStackState(const ImGuiStackState& state) {
    std::string messages;
    ImGuiContext* g = ImGui::GetCurrentContext();
    if (!g)
        return messages;
    ScriptScopes::CloseTo(state.scriptScopes, messages);

    // Windows opened since: each one's own stacks first, then the window.
    while (g->CurrentWindowStack.Size > state.windows && g->CurrentWindowStack.Size > 1) {
        ImGuiWindow* window = g->CurrentWindow;
        ImGui::ErrorCheckEndWindowRecover(Collect, &messages);
        // ImGui's own recovery leaves the fonts, which ending the window checks.
        while (g->FontStack.Size > g->CurrentWindowStack.back().StackSizesOnBegin.SizeOfFontStack) {
            Collect(&messages, "Missing PopFont()");
            ImGui::PopFont();
        }
        // The closing call has to fit the window's kind: ImGui asserts when a child is closed with
        // plain End, or when EndChild or EndPopup meets another kind.
        if (window->Flags & ImGuiWindowFlags_ChildWindow) {
            Collect(&messages, "Missing EndChild() for '%s'", window->Name);
            ImGui::EndChild();
        } else if (window->Flags & ImGuiWindowFlags_Popup) {
            Collect(&messages, "Missing EndPopup() for '%s'", window->Name);
            ImGui::EndPopup();
        } else {
            Collect(&messages, "Missing End() for '%s'", window->Name);
            ImGui::End();
        }
    }

    // The window that was current: only what was pushed since the state.
    ImGuiWindow* window = g->CurrentWindow;
    // Ending a nested table makes the enclosing one current again, so this works outwards and
    // stops at the table that was open when the state was stored.
    while (g->CurrentTable && g->CurrentTable != state.table && g->CurrentTable->OuterWindow == window) {
        Collect(&messages, "Missing EndTable()");
        ImGui::EndTable();
    }
    while (g->CurrentTabBarStack.Size > state.tabBars && g->CurrentTabBar) {
        Collect(&messages, "Missing EndTabBar()");
        ImGui::EndTabBar();
    }
    // Trees go before IDs because TreePop also pops an ID. With depth 0 and 1 ID stored, an open
    // node leaves 1 and 2; one TreePop restores both, and the ID loop below finds nothing to do.
    if (window == state.window && window) {
        while (window->DC.TreeDepth > state.treeDepth) {
            Collect(&messages, "Missing TreePop()");
            ImGui::TreePop();
        }
    }
    while (g->GroupStack.Size > state.groups) {
        Collect(&messages, "Missing EndGroup()");
        ImGui::EndGroup();
    }
    if (window == state.window && window) {
        // The bottom entry is the window's own ID and is never popped.
        while (window->IDStack.Size > state.ids && window->IDStack.Size > 1) {
            Collect(&messages, "Missing PopID()");
            ImGui::PopID();
        }
    }
    // BeginDisabled also pushes an item flag, which EndDisabled removes, so this must run before
    // the item flags are popped.
    while (g->DisabledStackSize > state.disabled) {
        Collect(&messages, "Missing EndDisabled()");
        ImGui::EndDisabled();
    }
    // Either stack may be the deeper one: a colour this ImGui lacks is only in the mirror, and one
    // pushed directly is only in ImGui's. The mirror is unwound first, taking its ImGui pushes
    // along, and the loop then removes the rest.
    if (g->ColorStack.Size > state.colors || StyleStack::ColorDepth() > state.mirroredColors) {
        Collect(&messages, "Missing PopStyleColor()");
        StyleStack::PopColorsTo(state.mirroredColors);
        while (g->ColorStack.Size > state.colors)
            ImGui::PopStyleColor();
    }
    while (g->ItemFlagsStack.Size > state.itemFlags) {
        Collect(&messages, "Missing PopItemFlag()");
        ImGui::PopItemFlag();
    }
    if (g->StyleVarStack.Size > state.styleVars || StyleStack::StyleVarDepth() > state.mirroredStyleVars) {
        Collect(&messages, "Missing PopStyleVar()");
        StyleStack::PopStyleVarsTo(state.mirroredStyleVars);
        while (g->StyleVarStack.Size > state.styleVars)
            ImGui::PopStyleVar();
    }
    while (g->FontStack.Size > state.fonts) {
        Collect(&messages, "Missing PopFont()");
        ImGui::PopFont();
    }
    while (g->FocusScopeStack.Size > state.focusScopes) {
        Collect(&messages, "Missing PopFocusScope()");
        ImGui::PopFocusScope();
    }
    return messages;
}

} // namespace CvGui
