#pragma once

#include <lua.hpp>

#include <string>

// What the scripts opened in ImGui through the Lua class "CvGui" in the
// current frame (windows, tables, groups, IDs, fonts...), innermost last.
// Dear ImGui 1.86 aborts the program on an end or pop that does not match
// what is open; the class checks every such call here first, so that a
// script's mistake is a Lua error instead. Only what a script opened can be
// closed by a script: the engine's own windows and pushes are never in it.
// The record empties itself when ImGui starts a new frame or its context
// ends. Main thread only.
namespace CvGui::ScriptScopes {

enum class Kind {
    Window,
    Child,
    Popup,
    Tooltip,
    Combo,
    Table,
    TabBar,
    TabItem,
    Tree,
    Group,
    HorizontalGroup,
    Id,
    Font,
    ItemWidth,
    TextWrapPos,
};

// Records what the script has just opened in ImGui (after the ImGui call,
// and only when ImGui really opened it).
void Opened(Kind kind);

// Closes the innermost open scope of this kind for the Lua function of that
// name, making the ImGui call itself. Ending a window first closes what the
// script left open inside it, with a warning. Raises a Lua error naming the
// function and what is missing when nothing of the kind is open or when
// something opened since must be closed first; ImGui is then left as it was.
void Close(lua_State* L, const char* function, Kind kind);

// The number of open scopes, and closing back to such a number, innermost
// first, with one "Missing EndGroup()"-style message per repair appended to
// messages (the recovery after a script error).
int Depth();
void CloseTo(int depth, std::string& messages);

} // namespace CvGui::ScriptScopes
