#pragma once

// The bound on a text the interface draws. ImGui builds all of a text's
// characters in one batch of vertices (four to a character; a wrapped text's
// lines out of view too), which its 16-bit indices must reach, and reserves
// room for the whole text at once: a text of some 16 000 characters ends the
// program, one of 100 MB takes gigabytes. Every text that comes from a save,
// a mod or a script reaches ImGui through DrawnText: the scripts' texts when
// the interface's functions read them (CvGui::LuaArgs), the engine's own
// drawing of names and output where it draws them. Any thread.

#include <cstddef>
#include <string_view>

namespace CvGui {

// Far more than any line or page the interface shows; a quarter of what the
// indices reach.
inline constexpr std::size_t MaxDrawnTextBytes = 8192;

// The text, or its first MaxDrawnTextBytes bytes or fewer, cut where a UTF-8
// character begins.
std::string_view DrawnText(std::string_view text);

} // namespace CvGui
