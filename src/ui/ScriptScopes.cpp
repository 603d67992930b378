#include "ui/ScriptScopes.h"

#include "core/Log.h"
#include "ui/ImGuiStyleStack.h"
#include "ui/Widgets.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <vector>

namespace CvGui::ScriptScopes {

namespace {

struct Entry {
    Kind kind;
    // The window the scope lives in (for windows: the window itself).
    ImGuiWindow* window;
    // The size of ImGui's own stack for the scope right after it opened.
    int depth;
    // The table's or tab bar's ImGui ID. Not its address: ImGui keeps them
    // in pools that move when a new one is added (a nested table or tab
    // bar), and finds the open ones again by index.
    ImGuiID id;
    // The style mirrors' depths when the scope opened (for the scopes that
    // end a window: windows and scrolling tables).
    int colors;
    int styleVars;
};

struct Names {
    const char* opener;
    const char* closer;
    const char* what;
};

Names NamesOf(Kind kind) {
    switch (kind) {
    case Kind::Window:
        return {"Begin", "End", "window"};
    case Kind::Child:
        return {"BeginChild", "EndChild", "child window"};
    case Kind::Popup:
        return {"BeginPopup", "EndPopup", "popup"};
    case Kind::Tooltip:
        return {"BeginTooltip", "EndTooltip", "tooltip"};
    case Kind::Combo:
        return {"BeginCombo", "EndCombo", "combo"};
    case Kind::Table:
        return {"BeginTable", "EndTable", "table"};
    case Kind::TabBar:
        return {"BeginTabBar", "EndTabBar", "tab bar"};
    case Kind::TabItem:
        return {"BeginTabItem", "EndTabItem", "tab item"};
    case Kind::Tree:
        return {"TreePush", "TreePop", "tree node"};
    case Kind::Group:
        return {"BeginGroup", "EndGroup", "group"};
    case Kind::HorizontalGroup:
        return {"BeginHorizontalGroup", "EndHorizontalGroup", "horizontal group"};
    case Kind::Id:
        return {"PushID", "PopID", "ID"};
    case Kind::Font:
        return {"PushFont", "PopFont", "font"};
    case Kind::ItemWidth:
        return {"PushItemWidth", "PopItemWidth", "item width"};
    case Kind::TextWrapPos:
        return {"PushTextWrapPos", "PopTextWrapPos", "text wrap position"};
    }
    return {"?", "?", "?"};
}

bool IsWindow(Kind kind) {
    return kind <= Kind::Combo;
}

// Per-window pushes that ImGui forgets when the window ends.
bool IsLoose(Kind kind) {
    return kind == Kind::ItemWidth || kind == Kind::TextWrapPos;
}

// Which open windows an end of the given kind may close: End takes any
// window but a child, as ImGui does.
bool Ends(Kind end, Kind open) {
    switch (end) {
    case Kind::Window:
        return open == Kind::Window || open == Kind::Popup || open == Kind::Tooltip || open == Kind::Combo;
    case Kind::Popup:
    case Kind::Combo:
        return open == Kind::Popup || open == Kind::Combo;
    default:
        return end == open;
    }
}

// Emptied by ImGui's own hooks when a frame starts or the context ends.
struct Record {
    ImGuiContext* context = nullptr;
    std::vector<Entry> entries;
};

Record record;

void Forget(ImGuiContext*, ImGuiContextHook*) {
    record.entries.clear();
}

void ContextEnds(ImGuiContext* context, ImGuiContextHook*) {
    if (record.context == context) {
        record.entries.clear();
        record.context = nullptr;
    }
}

std::vector<Entry>& Entries() {
    ImGuiContext* g = ImGui::GetCurrentContext();
    if (record.context != g) {
        record.entries.clear();
        record.context = g;
        bool hooked = false;
        for (int i = 0; g && i < g->Hooks.Size; ++i)
            hooked = hooked || g->Hooks[i].Callback == Forget;
        if (g && !hooked) {
            ImGuiContextHook hook;
            hook.Type = ImGuiContextHookType_NewFramePre;
            hook.Callback = Forget;
            ImGui::AddContextHook(g, &hook);
            hook.Type = ImGuiContextHookType_Shutdown;
            hook.Callback = ContextEnds;
            ImGui::AddContextHook(g, &hook);
        }
    }
    return record.entries;
}

ImGuiContext& Context() {
    return *ImGui::GetCurrentContext();
}

bool InWindow(const Entry& e) {
    return Context().CurrentWindow == e.window;
}

// Whether ImGui still has the scope open as recorded, innermost where ImGui
// needs it, so that closing it now cannot trip one of ImGui's asserts.
bool Live(const Entry& e) {
    ImGuiContext& g = Context();
    ImGuiWindow* window = g.CurrentWindow;
    if (!window)
        return false;
    const ImGuiWindowFlags flags = window->Flags;
    switch (e.kind) {
    case Kind::Window:
    case Kind::Child:
    case Kind::Popup:
    case Kind::Tooltip:
    case Kind::Combo:
        if (!InWindow(e) || g.CurrentWindowStack.Size != e.depth || e.depth < 2 || g.WithinEndChild)
            return false;
        if (e.kind == Kind::Child)
            return flags & ImGuiWindowFlags_ChildWindow;
        if (flags & ImGuiWindowFlags_ChildWindow)
            return false;
        if (e.kind == Kind::Tooltip)
            return flags & ImGuiWindowFlags_Tooltip;
        if (e.kind == Kind::Popup || e.kind == Kind::Combo)
            return (flags & ImGuiWindowFlags_Popup) && g.BeginPopupStack.Size > 0;
        return true;
    case Kind::Table: {
        const ImGuiTable* table = g.CurrentTable;
        if (!table || table->ID != e.id || table->InnerWindow != window || window->IDStack.Size != e.depth ||
            window->IDStack.back() != table->ID + ImGuiID(table->InstanceCurrent))
            return false;
        const ImGuiWindow* outer = table->OuterWindow;
        return (outer == window || outer == window->ParentWindow) &&
               outer->DC.ItemWidthStack.Size >= table->TempData->HostBackupItemWidthStackSize;
    }
    case Kind::TabBar:
        return g.CurrentTabBar && g.CurrentTabBar->ID == e.id && InWindow(e) &&
               window->IDStack.Size == e.depth;
    case Kind::TabItem:
        return g.CurrentTabBar && g.CurrentTabBar->LastTabItemIdx >= 0 && InWindow(e) &&
               window->IDStack.Size == e.depth;
    case Kind::Tree:
        return InWindow(e) && window->DC.TreeDepth > 0 && window->IDStack.Size == e.depth;
    case Kind::Id:
        return InWindow(e) && window->IDStack.Size == e.depth && e.depth > 1;
    case Kind::Group:
    case Kind::HorizontalGroup:
        return g.GroupStack.Size == e.depth && g.GroupStack.back().WindowID == window->ID;
    case Kind::Font:
        return g.FontStack.Size == e.depth;
    case Kind::ItemWidth:
        return InWindow(e) && window->DC.ItemWidthStack.Size == e.depth;
    case Kind::TextWrapPos:
        return InWindow(e) && window->DC.TextWrapPosStack.Size == e.depth;
    }
    return false;
}

void Append(std::string* messages, const char* separator, const std::string& text) {
    if (!messages)
        return;
    if (!messages->empty())
        messages->append(separator);
    messages->append(text);
}

// A table that scrolls draws into a child window of its own, which ends with
// it. Only for a live entry: its table is ImGui's current one.
bool HasOwnWindow(const Entry& e) {
    const ImGuiTable* table = Context().CurrentTable;
    return e.kind == Kind::Table && table->InnerWindow != table->OuterWindow;
}

// Before a window ends: the style pushes made inside it and still there.
void PopStylesOfWindow(const Entry& e, std::string* messages, const char* separator) {
    ImGuiContext& g = Context();
    const ImGuiStackSizes& begin = g.CurrentWindowStack.back().StackSizesOnBegin;
    if (StyleStack::ColorDepth() > e.colors || g.ColorStack.Size > begin.SizeOfColorStack)
        Append(messages, separator, "Missing PopStyleColor()");
    if (StyleStack::StyleVarDepth() > e.styleVars || g.StyleVarStack.Size > begin.SizeOfStyleVarStack)
        Append(messages, separator, "Missing PopStyleVar()");
    StyleStack::PopColorsTo(e.colors);
    StyleStack::PopStyleVarsTo(e.styleVars);
    while (g.ColorStack.Size > begin.SizeOfColorStack)
        ImGui::PopStyleColor();
    while (g.StyleVarStack.Size > begin.SizeOfStyleVarStack)
        ImGui::PopStyleVar();
    if (g.FontStack.Size > begin.SizeOfFontStack)
        Append(messages, separator, "Missing PopFont()");
    while (g.FontStack.Size > begin.SizeOfFontStack)
        ImGui::PopFont();
}

void CallClose(Kind kind) {
    switch (kind) {
    case Kind::Window:
        ImGui::End();
        break;
    case Kind::Child:
        ImGui::EndChild();
        break;
    case Kind::Popup:
        ImGui::EndPopup();
        break;
    case Kind::Tooltip:
        ImGui::EndTooltip();
        break;
    case Kind::Combo:
        ImGui::EndCombo();
        break;
    case Kind::Table:
        ImGui::EndTable();
        break;
    case Kind::TabBar:
        ImGui::EndTabBar();
        break;
    case Kind::TabItem:
        ImGui::EndTabItem();
        break;
    case Kind::Tree:
        ImGui::TreePop();
        break;
    case Kind::Group:
        ImGui::EndGroup();
        break;
    case Kind::HorizontalGroup:
        EndHorizontalGroup();
        break;
    case Kind::Id:
        ImGui::PopID();
        break;
    case Kind::Font:
        ImGui::PopFont();
        break;
    case Kind::ItemWidth:
        ImGui::PopItemWidth();
        break;
    case Kind::TextWrapPos:
        ImGui::PopTextWrapPos();
        break;
    }
}

// Closes entry `index` in ImGui when it is still open there (otherwise only
// forgets it) and removes it, then forgets per-window pushes of windows that
// have ended. Repairs are described in messages: the style pushes a window
// still holds and, for a leftover, the close itself.
void CloseEntry(int index, std::string* messages, const char* separator, bool leftover) {
    std::vector<Entry>& entries = Entries();
    const Entry e = entries[size_t(index)];
    if (Live(e)) {
        if (IsWindow(e.kind) || HasOwnWindow(e))
            PopStylesOfWindow(e, messages, separator);
        if (leftover && IsWindow(e.kind))
            Append(messages, separator,
                   std::string("Missing ") + NamesOf(e.kind).closer + "() for '" + e.window->Name + "'");
        else if (leftover)
            Append(messages, separator, std::string("Missing ") + NamesOf(e.kind).closer + "()");
        CallClose(e.kind);
    }
    entries.erase(entries.begin() + index);
    ImGuiContext& g = Context();
    for (size_t i = entries.size(); i-- > size_t(index);) {
        if (entries[i].kind == Kind::Font && entries[i].depth > g.FontStack.Size) {
            entries.erase(entries.begin() + long(i));
            continue;
        }
        bool open = !IsLoose(entries[i].kind);
        for (int w = 0; w < g.CurrentWindowStack.Size && !open; ++w)
            open = g.CurrentWindowStack[w].Window == entries[i].window;
        if (!open)
            entries.erase(entries.begin() + long(i));
    }
}

bool AnyOf(Kind kind, int below) {
    const std::vector<Entry>& entries = Entries();
    for (int i = below - 1; i >= 0; --i)
        if (entries[size_t(i)].kind == kind)
            return true;
    return false;
}

// The entry a close of `kind` would close, or -1 with the reason in error.
int Find(const char* function, Kind kind, char* error, size_t size) {
    const std::vector<Entry>& entries = Entries();
    const Names names = NamesOf(kind);
    int blocker = -1;
    for (int i = int(entries.size()) - 1; i >= 0 && blocker < 0; --i) {
        const Entry& e = entries[size_t(i)];
        if (IsWindow(kind)) {
            if (Ends(kind, e.kind))
                return i;
        } else if (kind == Kind::Font) {
            if (e.kind == Kind::Font)
                return i;
        } else if (e.kind == kind) {
            if (InWindow(e))
                return i;
            break;
        } else if (IsWindow(e.kind) || (!IsLoose(kind) && !IsLoose(e.kind) && e.kind != Kind::Font) ||
                   (kind == Kind::ItemWidth && e.kind == Kind::Table)) {
            blocker = i;
        }
    }
    if (blocker >= 0 && AnyOf(kind, blocker))
        std::snprintf(error, size, "%s: missing %s() first, for the %s opened since", function,
                      NamesOf(entries[size_t(blocker)].kind).closer,
                      NamesOf(entries[size_t(blocker)].kind).what);
    else
        std::snprintf(error, size, "%s: missing %s(): no %s is open here", function, names.opener,
                      names.what);
    return -1;
}

// Answers false with the Lua error's text in error.
bool TryClose(const char* function, Kind kind, char* error, size_t size) {
    ImGuiContext* g = ImGui::GetCurrentContext();
    if (!g || !g->CurrentWindow) {
        std::snprintf(error, size, "%s: must be called inside a UI frame", function);
        return false;
    }
    const int index = Find(function, kind, error, size);
    if (index < 0)
        return false;
    std::vector<Entry>& entries = Entries();
    const std::string window = entries[size_t(index)].window->Name;
    std::string repairs;
    // An item width or wrap position may stay pushed when its window ends,
    // as ImGui allows: those go without a word.
    while (IsWindow(kind) && int(entries.size()) > index + 1)
        CloseEntry(int(entries.size()) - 1, &repairs, ", ", !IsLoose(entries.back().kind));
    const bool live = Live(entries[size_t(index)]);
    if (live)
        CloseEntry(index, &repairs, ", ", false);
    else
        entries.erase(entries.begin() + index);
    if (!repairs.empty())
        Log::Warning("{}: closed what the script left open in '{}': {}\n", function, window, repairs);
    if (!live)
        std::snprintf(error, size, "%s: the %s is no longer open in ImGui", function, NamesOf(kind).what);
    return live;
}

} // namespace

void Opened(Kind kind) {
    ImGuiContext& g = Context();
    ImGuiWindow* window = g.CurrentWindow;
    Entry e{kind, window, 0, 0, StyleStack::ColorDepth(), StyleStack::StyleVarDepth()};
    switch (kind) {
    case Kind::Window:
    case Kind::Child:
    case Kind::Popup:
    case Kind::Tooltip:
    case Kind::Combo:
        e.depth = g.CurrentWindowStack.Size;
        break;
    case Kind::Table:
        e.id = g.CurrentTable->ID;
        e.depth = window->IDStack.Size;
        break;
    case Kind::TabBar:
        e.id = g.CurrentTabBar->ID;
        e.depth = window->IDStack.Size;
        break;
    case Kind::TabItem:
    case Kind::Tree:
    case Kind::Id:
        e.depth = window->IDStack.Size;
        break;
    case Kind::Group:
    case Kind::HorizontalGroup:
        e.depth = g.GroupStack.Size;
        break;
    case Kind::Font:
        e.depth = g.FontStack.Size;
        break;
    case Kind::ItemWidth:
        e.depth = window->DC.ItemWidthStack.Size;
        break;
    case Kind::TextWrapPos:
        e.depth = window->DC.TextWrapPosStack.Size;
        break;
    }
    Entries().push_back(e);
}

void Close(lua_State* L, const char* function, Kind kind) {
    char error[256];
    if (!TryClose(function, kind, error, sizeof(error)))
        luaL_error(L, "%s", error);
}

int Depth() {
    return int(Entries().size());
}

void CloseTo(int depth, std::string& messages) {
    while (Depth() > depth && Depth() > 0)
        CloseEntry(Depth() - 1, &messages, "", true);
}

} // namespace CvGui::ScriptScopes
