/*
 * Turns a bitmap of one byte per pixel into a galaxy density from 0 to 255 per sector. The
 * constructor loads the map once into a packed array; SectorDensityAt then only reads it, together
 * with the radius and offsets of the base class. It blends the four nearest pixels in the galactic
 * plane and thins the result with height.
 */
#include "galaxy/DensityMapGalaxy.h"

#include "core/FileSystem.h"
#include "core/Log.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

DensityMapGalaxy::DensityMapGalaxy(RefCountedPtr<GalaxyGenerator> generator, const std::string& mapFile,
                                   float radius, float solOffsetX, float solOffsetY,
                                   const std::string& factionsDir, const std::string& customSysDir)
    : Galaxy(std::move(generator), radius, solOffsetX, solOffsetY, factionsDir, customSysDir) {
    LoadDensityMap(mapFile);
}

DensityMapGalaxy::~DensityMapGalaxy() {
    m_pixels.reset();
}

void DensityMapGalaxy::LoadDensityMap(const std::string& mapFile) {
    RefCountedPtr<FileSystem::FileData> data = FileSystem::gameDataFiles.ReadFile(mapFile);
    if (!data)
        Log::FatalPrintf("Galaxy: couldn't load '%s'\n", mapFile.c_str());

    // The stream reads the file's bytes in place, so data must outlive the load; the argument 1
    // makes SDL close the stream.
    SDL_RWops* stream = SDL_RWFromConstMem(data->GetData(), int(data->GetSize()));
    SDL_Surface* surface = stream ? SDL_LoadBMP_RW(stream, 1) : nullptr;
    if (!surface)
        Log::FatalPrintf("Galaxy: couldn't load: %s (%s)\n", mapFile.c_str(), SDL_GetError());
    if (surface->format->BytesPerPixel != 1) {
        SDL_FreeSurface(surface);
        Log::FatalPrintf("Galaxy: density map image is not a grayscale bitmap!");
    }
    // An empty image has no pixel to sample.
    if (surface->w <= 0 || surface->h <= 0) {
        SDL_FreeSurface(surface);
        Log::FatalPrintf("Galaxy: couldn't load: %s (%s)\n", mapFile.c_str(), "the image is empty");
    }

    m_width = surface->w;
    m_height = surface->h;
    m_pixels = std::make_unique<uint8_t[]>(size_t(m_width) * size_t(m_height));
    SDL_LockSurface(surface);
    const auto* source = static_cast<const uint8_t*>(surface->pixels);
    // Copied row by row because the surface may pad its rows: a width of 5 can have a pitch of 8.
    for (int32_t row = 0; row < m_height; row++)
        std::memcpy(&m_pixels[size_t(row) * size_t(m_width)], source + size_t(row) * size_t(surface->pitch),
                    size_t(m_width));
    SDL_UnlockSurface(surface);
    SDL_FreeSurface(surface);
}

uint8_t DensityMapGalaxy::SectorDensityAt(int32_t sx, int32_t sy, int32_t sz) const {
    // Single precision throughout: generated sectors depend on every rounding.
    const float radius = GetRadius();
    // Maps -radius to column 0 and +radius to the last one; y runs the other way, so a larger sy
    // means a smaller row.
    const float px =
        ((float(sx) * Sector::SIZE + GetSolOffsetX()) / radius + 1.0f) * 0.5f * float(m_width - 1);
    const float py =
        ((GetSolOffsetY() - float(sy) * Sector::SIZE) / radius + 1.0f) * 0.5f * float(m_height - 1);
    // Left of the map fx is negative, but both samples then clamp to the same border pixel and the
    // weights, say 1.3 and -0.3, still add up to 1.
    const float fx = std::fmod(px, 1.0f);
    const float fy = std::fmod(py, 1.0f);

    // Clamped while still a float, so that far sectors cannot overflow the
    // conversion to an index.
    auto sample = [this](float x, float y) {
        const auto col = int32_t(std::clamp(std::floor(x), 0.0f, float(m_width - 1)));
        const auto row = int32_t(std::clamp(std::floor(y), 0.0f, float(m_height - 1)));
        return float(m_pixels[size_t(col) + size_t(row) * size_t(m_width)]) * (1.0f / 256.0f);
    };

    const float v = (sample(px, py) * (1.0f - fx) + fx * sample(px + 1.0f, py)) * (1.0f - fy) +
                    (sample(px, py + 1.0f) * (1.0f - fx) + fx * sample(px + 1.0f, py + 1.0f)) * fy;
    // Dense places fade more slowly with height. For v = 0.5 thickness is 2.25; at sz = 64, z is
    // 0.25, k is 0.5625 and the result 56. From 256 sectors up it is 0.
    const float thickness = std::max(3.5f - v * 2.5f, 1.0f);
    const float z = float(std::min<int64_t>(std::abs(int64_t(sz)), 256)) * (1.0f / 256.0f);
    const float k = std::clamp(thickness * z, 0.0f, 1.0f);
    return uint8_t((1.0f - k) * v * 256.0f);
}
