#pragma once

// Screenshots: the renderer's screen dump written as a PNG file into the
// folder "screenshots" of the user folder.

#include <ctime>
#include <string>

namespace FileSystem {
class FileSourceFS;
}
namespace Graphics {
class Renderer;
struct ScreendumpState;
} // namespace Graphics

namespace Cv {

// "screenshot-%Y%m%d-%H%M%S.png" of the local time.
std::string ScreenshotFileName(std::time_t when);

// Writes the dump as "screenshots/<fileName>" in the folder; a name already
// taken gets "-2", "-3", ... before ".png" so that no screenshot replaces
// another. Logs the result; answers the relative path written, or the empty
// text after a failure.
std::string WriteScreenshot(const Graphics::ScreendumpState& dump, const std::string& fileName,
                            FileSystem::FileSourceFS& folder);
std::string WriteScreenshot(const Graphics::ScreendumpState& dump, const std::string& fileName);

// Dumps the front buffer and writes it under the current time's name.
void TakeScreenshot(Graphics::Renderer* renderer);

} // namespace Cv
