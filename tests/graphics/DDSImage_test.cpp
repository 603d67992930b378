/*
 * Checks DDSImage::Read against DDS files built in memory and two fixture files on disk. A case
 * fills a Header, MakeFile lays it out as 128 header bytes plus patterned data, and Read must
 * return the size of the pixel data, or 0 for a refused file. The table tests use a fresh DDSImage
 * per case so that nothing carries over, while one test reads twice into the same object to see
 * the old image go.
 */
#include "graphics/DDSImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr uint32_t FOURCC_FLAG = 0x4, RGB_FLAG = 0x40, ALPHA_FLAG = 0x1;

// Packs four characters in memory order. On a little-endian machine "DXT1" becomes 0x31545844, and
// MakeFile writes the low byte first, so the file gets the letters in reading order.
uint32_t Code(const char* fourcc) {
    uint32_t value;
    std::memcpy(&value, fourcc, 4);
    return value;
}

// The member order matters, because the tables below fill it by position: {256, 256, 9} sets
// width, height and mips and leaves the rest describing a plain DXT1 texture.
struct Header {
    uint32_t width = 4, height = 4, mips = 1;
    uint32_t pfFlags = FOURCC_FLAG, fourcc = Code("DXT1");
    uint32_t masks[4] = {0, 0, 0, 0};
    uint32_t caps2 = 0;
};

// A file made by hand, so that every field is known; the data bytes count
// up from 0 so that a copy can be checked.
std::vector<uint8_t> MakeFile(const Header& h, size_t dataBytes) {
    // Fields that are not put below stay 0. That includes offset 88, the bit count in the DDS
    // layout, so uncompressed formats have to be recognised without it.
    std::vector<uint8_t> file(128 + dataBytes, 0);
    auto put = [&](size_t offset, uint32_t v) {
        for (int i = 0; i < 4; i++)
            file[offset + i] = uint8_t(v >> (8 * i));
    };
    std::memcpy(file.data(), "DDS ", 4);
    put(4, 124);
    put(8, 0x1007);
    put(12, h.height);
    put(16, h.width);
    put(28, h.mips);
    put(76, 32);
    put(80, h.pfFlags);
    put(84, h.fourcc);
    for (int i = 0; i < 4; i++)
        put(92 + 4 * i, h.masks[i]);
    put(112, h.caps2);
    // The bytes run 1, 8, 15 and so on modulo 256, and the pattern repeats only after 256 bytes,
    // so a copy that starts a few bytes off is noticed.
    for (size_t i = 0; i < dataBytes; i++)
        file[128 + i] = uint8_t(i * 7 + 1);
    return file;
}

// A file that cannot be opened gives an empty vector rather than an error, so the caller has to
// check for that.
std::vector<uint8_t> ReadFixture(const std::string& name) {
    std::ifstream in(std::string(CORVANE_TEST_DIR) + "/graphics/data/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

// Sizes worked out by hand: a level of w x h takes ((w+3)/4)*((h+3)/4) blocks
// of 8 (DXT1) or 16 bytes, or w*h pixels of the layout's size.
TEST(DDSImage, SizesFacesAndFormats) {
    struct Case {
        const char* name;
        Header header;
        int32_t format;
        int32_t faces;
        int32_t mips;
        size_t total;
    };
    // 10 x 6 in DXT1 needs 3 * 2 blocks, 48 bytes, and its 5 x 3 level 2 * 1 blocks, 16 bytes,
    // together 64. In the cube cases caps2 holds the cube bit 0x200 and one bit per face: 0xFE00
    // has six face bits and 0x3E00 four, each face taking 32 * 32 * 16 = 16384 bytes.
    const Case cases[] = {
        {"256 DXT1 9 levels", {256, 256, 9}, DDSImage::DDS_FORMAT_DXT1, 1, 9, 43704},
        {"odd-sized DXT1", {10, 6, 2}, DDSImage::DDS_FORMAT_DXT1, 1, 2, 64},
        {"DXT5 cube 6 faces",
         {128, 128, 1, FOURCC_FLAG, Code("DXT5"), {}, 0xFE00},
         DDSImage::DDS_FORMAT_DXT5,
         6,
         1,
         98304},
        {"DXT5 cube 4 faces",
         {128, 128, 1, FOURCC_FLAG, Code("DXT5"), {}, 0x3E00},
         DDSImage::DDS_FORMAT_DXT5,
         4,
         1,
         65536},
        {"mip count 0 reads as 1", {8, 8, 0}, DDSImage::DDS_FORMAT_DXT1, 1, 1, 32},
        {"DXT3", {4, 4, 1, FOURCC_FLAG, Code("DXT3")}, DDSImage::DDS_FORMAT_DXT3, 1, 1, 16},
        {"BGRA with alpha",
         {4, 4, 1, RGB_FLAG | ALPHA_FLAG, 0, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
         DDSImage::DDS_FORMAT_BGRA8,
         1,
         1,
         64},
        {"ABGR with alpha",
         {2, 2, 1, RGB_FLAG | ALPHA_FLAG, 0, {0xFF000000, 0xFF0000, 0xFF00, 0xFF}},
         DDSImage::DDS_FORMAT_ABGR8,
         1,
         1,
         16},
        {"RGB without alpha",
         {2, 2, 1, RGB_FLAG, 0, {0xFF, 0xFF00, 0xFF0000, 0}},
         DDSImage::DDS_FORMAT_RGBA8,
         1,
         1,
         16},
        {"5-6-5", {8, 2, 1, RGB_FLAG, 0, {0xF800, 0x7E0, 0x1F, 0}}, DDSImage::DDS_FORMAT_R5G6B5, 1, 1, 32},
        {"16-bit red green",
         {2, 2, 1, RGB_FLAG, 0, {0xFFFF, 0xFFFF0000, 0, 0}},
         DDSImage::DDS_FORMAT_RG16,
         1,
         1,
         16},
        {"luminance", {3, 3, 1, 0, 0, {0xFF, 0, 0, 0}}, DDSImage::DDS_FORMAT_L8, 1, 1, 9},
        {"luminance alpha", {3, 3, 1, 0, 0, {0xFF, 0, 0, 0xFF00}}, DDSImage::DDS_FORMAT_L8A8, 1, 1, 18},
        {"alpha only", {3, 1, 1, 0, 0, {0, 0, 0, 0xFF}}, DDSImage::DDS_FORMAT_A8, 1, 1, 3},
        {"RGBA float 116", {2, 2, 1, FOURCC_FLAG, 116}, DDSImage::DDS_FORMAT_RGBA32F, 1, 1, 64},
        {"R half float 111, 2 levels", {4, 2, 2, FOURCC_FLAG, 111}, DDSImage::DDS_FORMAT_R16F, 1, 2, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> file = MakeFile(c.header, c.total);
        DDSImage image;
        ASSERT_EQ(image.Read(file.data(), file.size()), c.total);
        EXPECT_TRUE(image.headerRead);
        EXPECT_EQ(image.format, c.format);
        EXPECT_EQ(image.numFaces, c.faces);
        EXPECT_EQ(image.numMipMaps, c.mips);
        // The stored header has to hold the corrected count too: a file with 0 levels must show 1
        // here, not the 0 in its bytes.
        EXPECT_EQ(image.header[DDSImage::HF_MIPMAPCOUNT], uint32_t(c.mips));
        EXPECT_EQ(image.totalSize, int32_t(c.total));
        EXPECT_EQ(image.width, int32_t(c.header.width));
        EXPECT_EQ(image.height, int32_t(c.header.height));
        ASSERT_NE(image.data, nullptr);
        EXPECT_EQ(std::memcmp(image.data.get(), file.data() + 128, c.total), 0);
    }
}

// Every file that cannot be used is refused before anything is allocated or
// copied: the result is 0 and there is no data.
TEST(DDSImage, RefusesUnusableFiles) {
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        // True once the first 128 bytes pass the magic and size checks, even if a later check
        // refuses the file.
        bool headerRead;
    };
    auto withByte = [](std::vector<uint8_t> file, size_t at, uint8_t value) {
        file[at] = value;
        return file;
    };
    const std::vector<uint8_t> good = MakeFile({8, 8, 1}, 32);
    // 256 x 256 allows 9 levels, down to 1 x 1; the case with 10 carries 43704 + 8 bytes, so that
    // the level count and not a lack of data is what fails. 65536 x 65536 in DXT1 would take 16384
    // * 16384 * 8 = 2147483648 bytes, one more than an int32 can hold.
    const Case cases[] = {
        {"empty", {}, false},
        {"magic only", {'D', 'D', 'S', ' '}, false},
        {"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 127), false},
        {"bytes 0 and 1 differ", withByte(good, 1, 'X'), false},
        {"no S", withByte(good, 2, 'T'), false},
        {"no blank", withByte(good, 3, '!'), false},
        {"header size 123", withByte(good, 4, 123), false},
        {"data one byte short", std::vector<uint8_t>(good.begin(), good.end() - 1), true},
        {"no data", std::vector<uint8_t>(good.begin(), good.begin() + 128), true},
        {"width 0", MakeFile({0, 8, 1}, 32), true},
        {"height 0", MakeFile({8, 0, 1}, 32), true},
        {"width beyond int32", MakeFile({0x80000000u, 4, 1}, 32), true},
        {"width too large for any texture", MakeFile({1u << 20, 4, 1}, 32), true},
        {"more levels than the size allows", MakeFile({256, 256, 10}, 43712), true},
        {"absurd level count", MakeFile({4, 4, 0xFFFFFFFFu}, 64), true},
        {"size beyond the bytes present", MakeFile({65536, 65536, 1}, 64), true},
        {"unknown FourCC", MakeFile({4, 4, 1, FOURCC_FLAG, Code("DX10")}, 16), true},
        {"unknown masks", MakeFile({4, 4, 1, RGB_FLAG, 0, {1, 2, 3, 4}}, 64), true},
        {"cube without faces", MakeFile({4, 4, 1, FOURCC_FLAG, Code("DXT1"), {}, 0x200}, 8), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DDSImage image;
        EXPECT_EQ(image.Read(c.file.data(), c.file.size()), 0u);
        EXPECT_EQ(image.headerRead, c.headerRead);
        EXPECT_EQ(image.data, nullptr);
    }
}

TEST(DDSImage, ExtraBytesAfterTheDataAreIgnored) {
    std::vector<uint8_t> file = MakeFile({8, 8, 1}, 32);
    file.resize(file.size() + 1000, 0xAB);
    DDSImage image;
    EXPECT_EQ(image.Read(file.data(), file.size()), 32u);
    EXPECT_EQ(image.totalSize, 32);
}

TEST(DDSImage, ReadingAgainReplacesThePreviousImage) {
    const std::vector<uint8_t> good = MakeFile({8, 8, 1}, 32);
    DDSImage image;
    ASSERT_EQ(image.Read(good.data(), good.size()), 32u);
    // One byte short, so the header still passes and the refusal comes from the size check; the 32
    // bytes of the first read must be gone all the same.
    const std::vector<uint8_t> bad(good.begin(), good.end() - 1);
    EXPECT_EQ(image.Read(bad.data(), bad.size()), 0u);
    EXPECT_EQ(image.data, nullptr);
    EXPECT_EQ(image.totalSize, 0);
}

// Files written by ImageMagick: 16 x 16 with the full chain of 5 levels.
TEST(DDSImage, ReadsFilesOfAnotherWriter) {
    struct Case {
        const char* file;
        int32_t format;
        size_t total;
    };
    // Sides of 16, 8, 4, 2 and 1 take 16, 4, 1, 1 and 1 blocks, since even a single pixel fills a
    // whole block.
    const Case cases[] = {
        {"quad_dxt1.dds", DDSImage::DDS_FORMAT_DXT1, 128 + 32 + 8 + 8 + 8},
        {"quad_dxt5.dds", DDSImage::DDS_FORMAT_DXT5, 256 + 64 + 16 + 16 + 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> file = ReadFixture(c.file);
        ASSERT_FALSE(file.empty());
        DDSImage image;
        EXPECT_EQ(image.Read(file.data(), file.size()), c.total);
        EXPECT_EQ(image.format, c.format);
        EXPECT_EQ(image.width, 16);
        EXPECT_EQ(image.height, 16);
        EXPECT_EQ(image.numMipMaps, 5);
        EXPECT_EQ(image.numFaces, 1);
    }
}
