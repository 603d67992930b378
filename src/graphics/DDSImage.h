#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// A DirectDraw Surface file read from memory: its size, faces, mip levels,
// pixel format and a copy of its pixel data, still compressed. The reader
// classifies many layouts so that it can size them; the texture builder
// uploads only DXT1 and DXT5.
class DDSImage {
public:
    enum Format : int32_t {
        DDS_FORMAT_NONE = 0,
        DDS_FORMAT_RGBA8 = 3, // bytes R, G, B, A (or R, G, B, unused)
        DDS_FORMAT_BGRA8 = 4, // bytes B, G, R, A (or B, G, R, unused)
        DDS_FORMAT_ABGR8 = 5, // bytes A, B, G, R
        DDS_FORMAT_DXT1 = 6,
        DDS_FORMAT_DXT2 = 7,
        DDS_FORMAT_DXT3 = 8,
        DDS_FORMAT_DXT4 = 9,
        DDS_FORMAT_DXT5 = 10,
        DDS_FORMAT_ATI2 = 11,
        DDS_FORMAT_RGBA32F = 12,
        DDS_FORMAT_RGBA16F = 13,
        DDS_FORMAT_RG16F = 14,
        DDS_FORMAT_RG32F = 15,
        DDS_FORMAT_R16F = 16,
        DDS_FORMAT_R32F = 17,
        DDS_FORMAT_R5G6B5 = 18,
        DDS_FORMAT_X1R5G5B5 = 19,
        DDS_FORMAT_A1R5G5B5 = 20,
        DDS_FORMAT_L8 = 21,
        DDS_FORMAT_L8A8 = 22,
        DDS_FORMAT_L16 = 23,
        DDS_FORMAT_A8 = 24,
        DDS_FORMAT_RG16 = 25,
        DDS_FORMAT_RG8 = 26,
        DDS_FORMAT_RG16_PLAIN = 27,
        DDS_FORMAT_RGBA8_PLAIN = 28,
    };

    // Bytes of the magic and the header before the image data.
    static constexpr size_t DATA_OFFSET = 128;
    // Largest width or height accepted.
    static constexpr int32_t MAX_DIMENSION = 65536;

    DDSImage() = default;
    DDSImage(DDSImage&&) = default;
    DDSImage& operator=(DDSImage&&) = default;
    DDSImage(const DDSImage&) = delete;
    DDSImage& operator=(const DDSImage&) = delete;

    // Reads a whole file. Returns the number of data bytes kept (totalSize),
    // or 0 when the file is not usable: not a DDS file, a zero or oversized
    // image, too many mip levels, an unknown layout, or fewer data bytes than
    // the header announces. Bytes after the announced data are ignored.
    size_t Read(const uint8_t* file, size_t length);
    // Checks the magic and the header size and copies the header; false for a
    // file shorter than the header.
    bool ReadHeader(const uint8_t* file, size_t length);

    Format GetFormat() const;
    Format GetFourCCFormat() const;

    // Bytes of one level of the given format and size (0 for DDS_FORMAT_NONE).
    static uint64_t LevelSize(Format format, uint32_t width, uint32_t height);

    int32_t height = 0;
    int32_t width = 0;
    int32_t depth = 0;
    int32_t bitsPerPixel = 0;
    int32_t totalSize = 0;
    int32_t numFaces = 0;
    int32_t numMipMaps = 0;
    Format format = DDS_FORMAT_NONE;
    std::unique_ptr<uint8_t[]> data;
    bool headerRead = false;
    // The file's 31 header fields from byte 4 to byte 127.
    uint32_t header[31] = {};

    // Indices into header[] of the fields the reader uses.
    enum HeaderField {
        HF_SIZE = 0,
        HF_FLAGS = 1,
        HF_HEIGHT = 2,
        HF_WIDTH = 3,
        HF_DEPTH = 5,
        HF_MIPMAPCOUNT = 6,
        HF_PF_FLAGS = 19,
        HF_PF_FOURCC = 20,
        HF_PF_RGBBITCOUNT = 21,
        HF_PF_RMASK = 22,
        HF_PF_GMASK = 23,
        HF_PF_BMASK = 24,
        HF_PF_AMASK = 25,
        HF_CAPS2 = 27,
    };
};
