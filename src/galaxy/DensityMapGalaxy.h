#pragma once

#include "galaxy/Galaxy.h"

#include <cstdint>
#include <memory>
#include <string>

// The galaxy whose sector densities come from a greyscale image spanning its
// whole diameter, one byte per pixel.
class DensityMapGalaxy : public Galaxy {
public:
    // Reads the image through the game data files; a missing or unusable
    // image is fatal.
    DensityMapGalaxy(RefCountedPtr<GalaxyGenerator> generator, const std::string& mapFile, float radius,
                     float solOffsetX, float solOffsetY, const std::string& factionsDir,
                     const std::string& customSysDir);
    ~DensityMapGalaxy() override;

    uint8_t SectorDensityAt(int32_t sx, int32_t sy, int32_t sz) const override;

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }

private:
    void LoadDensityMap(const std::string& mapFile);

    std::unique_ptr<uint8_t[]> m_pixels;
    int32_t m_width = 0;
    int32_t m_height = 0;
};
