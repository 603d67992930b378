/*
 * Saves the picture on screen as a PNG file in the user folder. A request names the file at once,
 * and the renderer later hands the finished frame to a callback, which turns the pixels into an
 * SDL surface and writes them under a free name. Failures end in a warning and an empty name.
 */
#include "main/Screenshot.h"

#include "core/FileSystem.h"
#include "core/Log.h"
#include "graphics/Renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace Cv {

namespace {

const char* const ScreenshotFolder = "screenshots";

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// An RGB surface of the dump, top row first; a fourth byte per pixel is dropped.
SurfacePtr SurfaceOf(const Graphics::ScreendumpState& dump) {
    // Three or four bytes per pixel both give a depth of 24, as 8 * (4 - 1) is 24.
    const int depth = dump.bpp == 3 ? 24 : 8 * (dump.bpp - 1);
    SurfacePtr surface(
        SDL_CreateRGBSurface(0, dump.width, dump.height, depth, 0x0000ff, 0x00ff00, 0xff0000, 0));
    if (!surface)
        return nullptr;
    const int copyBytes = dump.bpp - 1;
    for (int row = 0; row < dump.height; ++row) {
        const uint8_t* from = dump.pixels.get() + size_t(row) * size_t(dump.stride);
        // The dump starts with the bottom row, the surface with the top one: of 1080 rows, row 0
        // goes to 1079. The two strides may differ through padding, so each side uses its own.
        auto* to =
            static_cast<uint8_t*>(surface->pixels) + size_t(dump.height - 1 - row) * size_t(surface->pitch);
        if (dump.bpp == 3) {
            std::memcpy(to, from, size_t(dump.width) * 3);
        } else {
            for (int x = 0; x < dump.width; ++x)
                std::memcpy(to + x * surface->format->BytesPerPixel, from + x * dump.bpp, size_t(copyBytes));
        }
    }
    return surface;
}

// The first of name, name-2, name-3, ... not yet in the folder.
std::string FreeName(FileSystem::FileSourceFS& folder, const std::string& fileName) {
    const size_t dot = fileName.rfind('.');
    // Without a dot, substr(0, npos) takes the whole name and the extension stays empty; "a.png"
    // gives "a-2.png".
    const std::string stem = fileName.substr(0, dot),
                      extension = dot == std::string::npos ? "" : fileName.substr(dot);
    std::string path = FileSystem::JoinPathBelow(ScreenshotFolder, fileName);
    for (int n = 2; folder.Lookup(path).Exists(); ++n)
        path = FileSystem::JoinPathBelow(ScreenshotFolder, stem + "-" + std::to_string(n) + extension);
    return path;
}

} // namespace

std::string ScreenshotFileName(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char name[256];
    const size_t n = std::strftime(name, sizeof(name), "screenshot-%Y%m%d-%H%M%S.png", &local);
    // strftime returns the length written, or 0 if the text does not fit, which makes the name
    // empty.
    return std::string(name, n);
}

std::string WriteScreenshot(const Graphics::ScreendumpState& dump, const std::string& fileName,
                            FileSystem::FileSourceFS& folder) {
    SurfacePtr surface = SurfaceOf(dump);
    folder.MakeDirectory(ScreenshotFolder);
    std::string path;
    FILE* file = nullptr;
    try {
        // If joining the path throws, path stays empty and the warning falls back on fileName.
        path = FreeName(folder, fileName);
        if (surface)
            file = folder.OpenWriteStream(path);
    } catch (const std::invalid_argument&) {
        file = nullptr;
    }
    std::string reason = file ? "" : std::strerror(errno);
    bool written = false;
    if (file) {
        // SDL_TRUE hands the file to the stream, and the 1 below has the save close that stream,
        // even on failure. Only when no stream was made is the file still ours to close.
        SDL_RWops* stream = SDL_RWFromFP(file, SDL_TRUE);
        written = stream && IMG_SavePNG_RW(surface.get(), stream, 1) == 0;
        if (!stream)
            std::fclose(file);
        if (!written) {
            // Read before the removal, so the message is the one the failed save left. The
            // incomplete file is then removed.
            reason = SDL_GetError();
            folder.RemoveFile(path);
        }
    }
    if (!written) {
        Log::Warning("Screenshot {} could not be saved: {}", path.empty() ? fileName : path, reason);
        return {};
    }
    Log::InfoPrintf("Screenshot %s saved\n", path);
    return path;
}

std::string WriteScreenshot(const Graphics::ScreendumpState& dump, const std::string& fileName) {
    return WriteScreenshot(dump, fileName, FileSystem::userFiles);
}

void TakeScreenshot(Graphics::Renderer* renderer) {
    const std::string name = ScreenshotFileName(std::time(nullptr));
    // The frame being drawn is saved once it is complete.
    renderer->RequestScreendump([name](const Graphics::ScreendumpState* dump) {
        if (dump)
            WriteScreenshot(*dump, name);
        else
            Log::Warning("Screenshot {} could not be taken", name);
    });
}

} // namespace Cv
