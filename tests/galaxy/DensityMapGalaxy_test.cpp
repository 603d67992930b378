#include "GalaxyTestSetup.h"

#include "core/Log.h"
#include "galaxy/DensityMapGalaxy.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {
struct FatalCalled : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A galaxy over a fixture image whose geometry puts sectors -1..1 on pixel
// columns 0..2 and sectors 1 and -1 on rows 0 and 1.
RefCountedPtr<DensityMapGalaxy> PixelGalaxy(const std::string& image) {
    RefCountedPtr<Galaxy> shipped = TestGalaxy();
    return RefCountedPtr<DensityMapGalaxy>(
        new DensityMapGalaxy(shipped->GetGenerator(), image, 8.0f, 0.0f, 0.0f, "factions", "systems"));
}

std::string FatalMessageFor(const std::string& image) {
    Log::SetFatalHandler([](const std::string& message) { throw FatalCalled(message); });
    std::string message;
    try {
        PixelGalaxy(image);
    } catch (const FatalCalled& e) {
        message = e.what();
    }
    Log::SetFatalHandler(nullptr);
    return message;
}
} // namespace

TEST(DensityMapGalaxy, SamplesTheImageBilinearlyAndThinsWithHeight) {
    // Expected values from an independent single-precision model of the
    // sampling rule (sector_model.py beside this file, every step rounded to
    // float32).
    struct Case {
        int32_t sx, sy, sz;
        int density;
    };
    const Case cases[] = {
        {-1, 1, 0, 10},   {0, 1, 0, 200},    {1, 1, 0, 255}, // top row, packed despite row padding
        {-1, -1, 0, 0},   {0, -1, 0, 128},   {1, -1, 0, 64}, // bottom row
        {0, 0, 0, 164},                                      // halfway between the rows
        {5, 5, 0, 255},   {-9, -9, 0, 0},                    // beyond the edge: nearest edge pixel
        {1, 1, 128, 126}, {1, 1, -128, 126}, {0, 1, 64, 122}, {1, 1, 255, 0}, {1, 1, 256, 0},
    };
    RefCountedPtr<DensityMapGalaxy> galaxy = PixelGalaxy("palette3x2.bmp");
    EXPECT_EQ(galaxy->GetWidth(), 3);
    EXPECT_EQ(galaxy->GetHeight(), 2);
    for (const Case& c : cases)
        EXPECT_EQ(galaxy->SectorDensityAt(c.sx, c.sy, c.sz), c.density) << c.sx << "," << c.sy << "," << c.sz;
}

TEST(DensityMapGalaxy, TheShippedMap) {
    RefCountedPtr<Galaxy> galaxy = TestGalaxy();
    struct Case {
        int32_t sx, sy, sz;
        int density;
    };
    // The same independent model over data/galaxy_dense.bmp.
    const Case cases[] = {
        {0, 0, 0, 81},
        {-3125, 0, 0, 255},
        {5, -7, 0, 79},
        {1000, -1000, 10, 17},
        {-4000, 2500, -30, 26},
        {0, 0, 100, 0},
        {0, 0, -100, 0},
        {0, 0, 256, 0},
        {100000, 0, 0, 0},
        {37, -55, 200, 0},
        {-2147483647 - 1, 2147483647, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(galaxy->SectorDensityAt(c.sx, c.sy, c.sz), c.density) << c.sx << "," << c.sy << "," << c.sz;
    // Height thins symmetrically, never below zero.
    EXPECT_EQ(galaxy->SectorDensityAt(0, 0, -2147483647 - 1), 0);
    for (int32_t z = 0; z < 300; z += 7)
        EXPECT_EQ(galaxy->SectorDensityAt(3, -2, z), galaxy->SectorDensityAt(3, -2, -z)) << z;
}

TEST(DensityMapGalaxy, AnUnusableImageIsFatalAndNamesTheFile) {
    InitTestFileSystem();
    struct Case {
        const char* image;
        const char* expected;
    };
    const Case cases[] = {
        {"no-such-map.bmp", "Galaxy: couldn't load 'no-such-map.bmp'"},
        {"garbage.bmp", "Galaxy: couldn't load: garbage.bmp ("},
        {"rgb24.bmp", "Galaxy: density map image is not a grayscale bitmap!"},
        {"empty.bmp", "Galaxy: couldn't load: empty.bmp ("},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FatalMessageFor(c.image).rfind(c.expected, 0), 0u)
            << c.image << ": " << FatalMessageFor(c.image);
}

TEST(DensityMapGalaxy, AnUnusableImageEndsTheProgram) {
    InitTestFileSystem();
    EXPECT_EXIT(PixelGalaxy("no-such-map.bmp"), testing::ExitedWithCode(1), "no-such-map.bmp");
}
