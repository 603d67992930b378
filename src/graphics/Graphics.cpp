/*
 * Starts the renderer and does the projection arithmetic around it. Init settles the window size,
 * creates the renderer through its factory and writes a report about it. The projection helpers
 * work on column-major matrices and look down negative z, the convention that PerspectiveMatrix
 * sets up. The field of view factor is shared state that no matrix here reads.
 */
#include "graphics/Graphics.h"

#include "core/FileSystem.h"
#include "core/Log.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace Graphics {

namespace {
// The factor is atomic, so one thread may set it while another reads it. The flag beside it is a
// plain bool, so calls to Init must not overlap.
std::atomic<float> s_fovFactor{1.0f};
bool s_initialised = false;
} // namespace

Renderer* Init(Renderer::Settings& settings) {
    if (s_initialised)
        return nullptr;
    // If either side is missing, both are replaced, and the choice is written back for the caller
    // to see.
    if (settings.width < 1 || settings.height < 1) {
        const std::vector<VideoMode> modes = GetAvailableVideoModes();
        // When the display cannot be asked, the size of a display-less run.
        const VideoMode mode = modes.empty() ? VideoMode{800, 600} : modes.front();
        settings.width = mode.width;
        settings.height = mode.height;
    }
    RendererCreateFunc create = GetRendererFactory(settings.rendererType);
    // An unregistered renderer type and a factory that fails both end in the same fatal message.
    Renderer* renderer = create ? create(settings) : nullptr;
    if (!renderer)
        Log::FatalPrintf("Failed to set video mode: %s", SDL_GetError());
    Log::InfoPrintf("Initialized %s\n", renderer->GetName());

    std::ostringstream report;
    renderer->WriteRendererInfo(report);
    // The report is a diagnostic aid: failing to open it is logged and start-up goes on.
    if (FILE* file = FileSystem::userFiles.OpenWriteStream("opengl.txt", 1)) {
        const std::string text = report.str();
        fwrite(text.data(), 1, text.size(), file);
        fclose(file);
    } else {
        Log::Info("Could not open 'opengl.txt'\n");
    }
    s_initialised = true;
    return renderer;
}

vector3d ProjectToScreen(const Renderer* renderer, const vector3d& p) {
    const ViewportExtents v = renderer->GetViewport();
    const matrix4x4d proj = matrix4x4d::FromMatrix4x4f(renderer->GetProjection());
    const matrix4x4d model = matrix4x4d::FromMatrix4x4f(renderer->GetTransform());
    const vector3d e = model * p;
    // The divisor leaves out x and y, so the projection must have zeros in elements 3 and 7. The
    // depth is returned negated: with PerspectiveMatrix, the near plane gives -1 and the far plane
    // 0.
    const double w = 1.0 / (e.z * proj[11] + proj[15]);
    return vector3d(((proj[0] * e.x + proj[4] * e.y + proj[8] * e.z + proj[12]) * w * 0.5 + 0.5) * v.w + v.x,
                    ((proj[1] * e.x + proj[5] * e.y + proj[9] * e.z + proj[13]) * w * 0.5 + 0.5) * v.h + v.y,
                    -(proj[2] * e.x + proj[6] * e.y + proj[10] * e.z + proj[14]) * w);
}

std::vector<VideoMode> GetAvailableVideoModes() {
    std::vector<VideoMode> modes;
    const int displays = SDL_GetNumVideoDisplays();
    if (displays == 0)
        return {{800, 600}};
    // SDL reports failure as a negative count, which skips the loop and leaves the list empty.
    // Modes that differ only in refresh rate or pixel format collapse into one size.
    for (int display = 0; display < displays; display++) {
        const int count = SDL_GetNumDisplayModes(display);
        for (int i = 0; i < count; i++) {
            SDL_DisplayMode mode;
            if (SDL_GetDisplayMode(display, i, &mode) != 0)
                continue;
            const VideoMode size{mode.w, mode.h};
            if (std::find(modes.begin(), modes.end(), size) == modes.end())
                modes.push_back(size);
        }
    }
    return modes;
}

float SetFov(float fovDegrees) {
    // The constant converts degrees to radians. The result is the visible height at distance 1: 90
    // degrees gives 2.
    const float factor = 2.0f * std::tan(fovDegrees * 0.017453292f / 2.0f);
    s_fovFactor = factor;
    return factor;
}

float GetFovFactor() {
    return s_fovFactor;
}

vector3f ProjectNormalized(const vector3f& p, const matrix4x4f& c) {
    const double w = 1.0 / double(p.z * c[11] + c[15]);
    return vector3f(float((c[0] * p.x + c[4] * p.y + c[8] * p.z + c[12]) * w * 0.5 + 0.5),
                    float((c[1] * p.x + c[5] * p.y + c[9] * p.z + c[13]) * w * 0.5 + 0.5),
                    float(-(c[2] * p.x + c[6] * p.y + c[10] * p.z + c[14]) * w));
}

matrix4x4f PerspectiveMatrix(float fov, float aspect, float nearZ, float farZ, bool horizontal) {
    // With 90 degrees t is 1. At an aspect of 2, a vertical angle gives scales of 0.5 and 1, a
    // horizontal one 1 and 2.
    const float t = 1.0f / std::tan(fov / 2.0f);
    matrix4x4f m;
    if (horizontal) {
        m[0] = t;
        m[5] = t * aspect;
    } else {
        m[0] = t / aspect;
        m[5] = t;
    }
    // nearZ and farZ are positive distances and must differ. For 1 and 3 these terms are 0.5 and
    // 1.5: z = -1 gives 1 / 1 = 1, and z = -3 gives 0 / 3 = 0.
    m[10] = nearZ / (farZ - nearZ);
    m[11] = -1.0f;
    m[14] = nearZ * farZ / (farZ - nearZ);
    return m;
}

} // namespace Graphics

namespace Cv {
// Init returns its renderer without storing it here.
Graphics::Renderer* renderer = nullptr;
} // namespace Cv
