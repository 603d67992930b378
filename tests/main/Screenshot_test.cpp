/*
 * Checks how screen dumps become PNG files and how those files are named. Most tests build a small
 * dump in memory, write it with Cv::WriteScreenshot into a temporary folder of their own, and
 * compare the returned relative path; two then decode the PNG to compare its pixels. The last test
 * needs no folder, only the name made from a time.
 */
#include "core/FileSystem.h"
#include "graphics/Renderer.h"
#include "main/Screenshot.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class ScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X's in place, so the path must be in a writable string; m_dir
        // is set only once the folder exists.
        std::string dirTemplate = (std::filesystem::temp_directory_path() / "corvane-shots-XXXXXX").string();
        ASSERT_NE(::mkdtemp(dirTemplate.data()), nullptr);
        m_dir = dirTemplate;
        m_folder = std::make_unique<FileSystem::FileSourceFS>(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string m_dir;
    std::unique_ptr<FileSystem::FileSourceFS> m_folder;
};

// A dump of the given rows (bottom row first), bytesPerPixel bytes a pixel.
Graphics::ScreendumpState MakeDump(int width, int bytesPerPixel,
                                   const std::vector<std::vector<uint8_t>>& rows) {
    Graphics::ScreendumpState dump;
    dump.width = width;
    dump.height = int(rows.size());
    dump.bpp = bytesPerPixel;
    // Rounds up to a multiple of 4: three pixels of 3 bytes take 9 and get 12, while three of 4
    // bytes take 12 and stay at 12.
    dump.stride = (width * bytesPerPixel + 3) & ~3; // rows padded to 4 bytes
    // The trailing () zeroes the buffer, so the padding after each row has a known value.
    dump.pixels.reset(new uint8_t[size_t(dump.stride) * rows.size()]());
    for (size_t r = 0; r < rows.size(); ++r)
        std::memcpy(dump.pixels.get() + r * size_t(dump.stride), rows[r].data(), rows[r].size());
    return dump;
}

// The PNG's pixels as R,G,B per pixel, top row first.
std::vector<uint8_t> ReadRgb(const std::string& path, int* width, int* height) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded)
        return {};
    // Whatever layout IMG_Load chose, this gives three bytes a pixel in R, G, B order.
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(loaded);
    *width = rgb->w;
    *height = rgb->h;
    std::vector<uint8_t> out;
    for (int y = 0; y < rgb->h; ++y) {
        // A surface's pitch may exceed w * 3, so rows are copied one by one, without their
        // padding.
        const auto* row = static_cast<const uint8_t*>(rgb->pixels) + y * rgb->pitch;
        out.insert(out.end(), row, row + rgb->w * 3);
    }
    SDL_FreeSurface(rgb);
    return out;
}

} // namespace

TEST_F(ScreenshotTest, PngHoldsTheDumpUpsideDownWithoutItsFourthByte) {
    struct Case {
        int bytesPerPixel;
        std::vector<std::vector<uint8_t>> rowsBottomFirst;
    };
    // Both cases hold the same colours and so share one expected result; a 99 in it would be a
    // fourth byte let through.
    const Case cases[] = {
        {3, {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11, 12, 13, 14, 15, 16, 17, 18}}},
        {4, {{1, 2, 3, 99, 4, 5, 6, 99, 7, 8, 9, 99}, {10, 11, 12, 99, 13, 14, 15, 99, 16, 17, 18, 99}}},
    };
    // Top row first: the dump's last row, then its first.
    const std::vector<uint8_t> expected = {10, 11, 12, 13, 14, 15, 16, 17, 18, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (const Case& c : cases) {
        const auto dump = MakeDump(3, c.bytesPerPixel, c.rowsBottomFirst);
        const std::string name = "shot" + std::to_string(c.bytesPerPixel) + ".png";
        EXPECT_EQ(Cv::WriteScreenshot(dump, name, *m_folder), "screenshots/" + name);
        int w = 0, h = 0;
        EXPECT_EQ(ReadRgb(m_dir + "/screenshots/" + name, &w, &h), expected) << c.bytesPerPixel;
        EXPECT_EQ(w, 3);
        EXPECT_EQ(h, 2);
    }
}

TEST_F(ScreenshotTest, SecondShotOfTheSameSecondGetsItsOwnName) {
    const auto first = MakeDump(1, 3, {{255, 0, 0}});
    const auto second = MakeDump(1, 3, {{0, 0, 255}});
    const std::string name = Cv::ScreenshotFileName(0);
    EXPECT_EQ(Cv::WriteScreenshot(first, name, *m_folder), "screenshots/" + name);
    // Drops the four characters of ".png", as the number goes before the extension.
    const std::string stem = name.substr(0, name.size() - 4);
    EXPECT_EQ(Cv::WriteScreenshot(second, name, *m_folder), "screenshots/" + stem + "-2.png");
    EXPECT_EQ(Cv::WriteScreenshot(second, name, *m_folder), "screenshots/" + stem + "-3.png");
    int w = 0, h = 0;
    // The later shots were blue: red here shows that the first file was not overwritten.
    EXPECT_EQ(ReadRgb(m_dir + "/screenshots/" + name, &w, &h), (std::vector<uint8_t>{255, 0, 0}));
}

TEST_F(ScreenshotTest, FailedWriteIsReportedAndLeavesNoFile) {
    // "screenshots" is a file here, so nothing can be written below it.
    FILE* blocker = std::fopen((m_dir + "/screenshots").c_str(), "w");
    ASSERT_NE(blocker, nullptr);
    std::fclose(blocker);
    EXPECT_EQ(Cv::WriteScreenshot(MakeDump(1, 3, {{1, 2, 3}}), "x.png", *m_folder), "");
}

TEST(ScreenshotName, LocalTimeInTheFixedPattern) {
    // 2026-02-03 14:15:16 local time.
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 1 mean February 2026.
    t.tm_year = 126;
    t.tm_mon = 1;
    t.tm_mday = 3;
    t.tm_hour = 14;
    t.tm_min = 15;
    t.tm_sec = 16;
    // A negative value has mktime work out whether daylight saving time applies.
    t.tm_isdst = -1;
    EXPECT_EQ(Cv::ScreenshotFileName(std::mktime(&t)), "screenshot-20260203-141516.png");
}
