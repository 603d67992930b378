#pragma once

#include <cstddef>
#include <string>

namespace FileSystem {
class FileSourceFS;
}

namespace CvGui {

// ImGui's window layout file ("imgui.ini" in the user folder). ImGui would
// empty the file before writing it, so a full disk would leave it empty: the
// program reads and writes it here instead and replaces it only whole.
// Main thread, with an ImGui context current.
namespace LayoutFile {

// The largest layout file read: a real one holds a few kilobytes. A larger
// one is damaged, and not read at all.
constexpr std::size_t MaxSize = 1 << 20;

// Reads the file into the context; a missing file leaves it as it is. The
// file is anyone's to write (a player's editor, another program), so it is
// checked first (LayoutFileCheck.h): a damaged
// one is not read but renamed to name + ".damaged", with a warning naming
// both.
void Load(FileSystem::FileSourceFS& folder, const std::string& name);
// Writes the context's layout; false, with a warning logged, when the file
// could not be replaced (it is then left as it was).
bool Save(FileSystem::FileSourceFS& folder, const std::string& name);
// Writes the layout when ImGui asks for it (a window moved, some seconds
// ago); a failure is not retried until the next change.
void SaveIfWanted(FileSystem::FileSourceFS& folder, const std::string& name);

} // namespace LayoutFile

} // namespace CvGui
