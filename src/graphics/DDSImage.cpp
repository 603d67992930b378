/*
 * Reads a DDS texture from memory and copies out its pixel data. Read drives the work: ReadHeader
 * checks the signature and stores the header words, GetFormat turns the pixel-format fields into a
 * layout, and LevelSize gives the bytes of each level, summed over faces and levels. The data is
 * copied only when that sum fits the file. GetFormat relies on the stored header, so ReadHeader
 * has to succeed first. A result of 0 means failure and leaves no pixel data, though size and
 * format fields may already have changed.
 */
#include "graphics/DDSImage.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace {

constexpr uint32_t DDSD_DEPTH = 0x800000;
constexpr uint32_t DDPF_ALPHAPIXELS = 0x1;
constexpr uint32_t DDPF_FOURCC = 0x4;
constexpr uint32_t DDPF_RGB = 0x40;
constexpr uint32_t DDSCAPS2_CUBEMAP = 0x200;
// Bits 10 to 15, one for each face of a cube; Read counts the ones set.
constexpr uint32_t DDSCAPS2_ALL_FACES = 0xFC00;

// Puts the first letter in the lowest byte, the order in which ReadLE32 loads it: "DXT1" becomes
// 0x31545844. It is constexpr so that the codes can serve as case labels.
constexpr uint32_t FourCC(const char (&code)[5]) {
    return uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 | uint32_t(uint8_t(code[2])) << 16 |
           uint32_t(uint8_t(code[3])) << 24;
}

// Assembled byte by byte, so neither the alignment of p nor the byte order of the machine matters.
uint32_t ReadLE32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A row matches only when all four masks are equal to those of the header.
struct MaskRow {
    uint32_t r, g, b, a;
    DDSImage::Format format;
};

// Uncompressed layouts, matched in order.
constexpr MaskRow rgbWithAlpha[] = {
    {0xFF0000, 0xFF00, 0xFF, 0xFF000000, DDSImage::DDS_FORMAT_BGRA8},
    {0xFF, 0xFF00, 0xFF0000, 0xFF000000, DDSImage::DDS_FORMAT_RGBA8},
    {0xFF000000, 0xFF0000, 0xFF00, 0xFF, DDSImage::DDS_FORMAT_ABGR8},
    {0x7C00, 0x3E0, 0x1F, 0x8000, DDSImage::DDS_FORMAT_A1R5G5B5},
};
// For headers with neither the FourCC nor the RGB flag. Several rows share the red mask 0xFF and
// differ only in the others, so every mask has to be compared.
constexpr MaskRow neitherFlag[] = {
    {0xFF, 0, 0, 0, DDSImage::DDS_FORMAT_L8},
    {0xFF, 0, 0, 0xFF00, DDSImage::DDS_FORMAT_L8A8},
    {0xFF, 0xFF00, 0, 0, DDSImage::DDS_FORMAT_RG8},
    {0xFF, 0xFF00, 0xFF0000, 0xFF000000, DDSImage::DDS_FORMAT_RGBA8_PLAIN},
    {0xFFFF, 0, 0, 0, DDSImage::DDS_FORMAT_L16},
    {0xFFFF, 0xFFFF0000, 0, 0, DDSImage::DDS_FORMAT_RG16_PLAIN},
    {0, 0, 0, 0xFF, DDSImage::DDS_FORMAT_A8},
};

} // namespace

// headerRead stays false unless the whole header has been accepted. The length test comes first
// because the reads below go as far as byte 127.
bool DDSImage::ReadHeader(const uint8_t* file, size_t length) {
    headerRead = false;
    if (!file || length < DATA_OFFSET)
        return false;
    header[HF_SIZE] = ReadLE32(file + 4);
    // The size field must be 124, which is the 31 words of 4 bytes copied below.
    if (file[0] != 'D' || file[1] != file[0] || file[2] != 'S' || file[3] != ' ' || header[HF_SIZE] != 124)
        return false;
    // The offset of 4 skips the signature, so header[0] is the first word after it.
    for (size_t i = 0; i < 31; i++)
        header[i] = ReadLE32(file + 4 + 4 * i);
    headerRead = true;
    return true;
}

// The field holds either four letters or a small number. Anything unlisted gives DDS_FORMAT_NONE,
// which Read rejects.
DDSImage::Format DDSImage::GetFourCCFormat() const {
    switch (header[HF_PF_FOURCC]) {
    case FourCC("DXT1"):
        return DDS_FORMAT_DXT1;
    case FourCC("DXT2"):
        return DDS_FORMAT_DXT2;
    case FourCC("DXT3"):
        return DDS_FORMAT_DXT3;
    case FourCC("DXT4"):
        return DDS_FORMAT_DXT4;
    case FourCC("DXT5"):
        return DDS_FORMAT_DXT5;
    case FourCC("ATI2"):
        return DDS_FORMAT_ATI2;
    // Direct3D format numbers of the float layouts.
    case 111:
        return DDS_FORMAT_R16F;
    case 112:
        return DDS_FORMAT_RG16F;
    case 113:
        return DDS_FORMAT_RGBA16F;
    case 114:
        return DDS_FORMAT_R32F;
    case 115:
        return DDS_FORMAT_RG32F;
    case 116:
        return DDS_FORMAT_RGBA32F;
    default:
        return DDS_FORMAT_NONE;
    }
}

// The FourCC flag wins over the RGB flag, and the masks are consulted only without it.
DDSImage::Format DDSImage::GetFormat() const {
    const uint32_t flags = header[HF_PF_FLAGS];
    const uint32_t r = header[HF_PF_RMASK], g = header[HF_PF_GMASK], b = header[HF_PF_BMASK],
                   a = header[HF_PF_AMASK];
    if (flags & DDPF_FOURCC)
        return GetFourCCFormat();
    if (flags & DDPF_RGB) {
        if (flags & DDPF_ALPHAPIXELS) {
            for (const MaskRow& row : rgbWithAlpha)
                if (row.r == r && row.g == g && row.b == b && row.a == a)
                    return row.format;
            return DDS_FORMAT_NONE;
        }
        // Without the alpha flag the alpha mask is ignored, except for RG16 below, which needs
        // both blue and alpha to be 0.
        if (r == 0xFF0000 && g == 0xFF00 && b == 0xFF)
            return DDS_FORMAT_BGRA8;
        if (r == 0xFF && g == 0xFF00 && b == 0xFF0000)
            return DDS_FORMAT_RGBA8;
        if (r == 0xFFFF && g == 0xFFFF0000 && b == 0 && a == 0)
            return DDS_FORMAT_RG16;
        if (r == 0x7C00 && g == 0x3E0 && b == 0x1F)
            return DDS_FORMAT_X1R5G5B5;
        if (r == 0xF800 && g == 0x7E0 && b == 0x1F)
            return DDS_FORMAT_R5G6B5;
        return DDS_FORMAT_NONE;
    }
    for (const MaskRow& row : neitherFlag)
        if (row.r == r && row.g == g && row.b == b && row.a == a)
            return row.format;
    return DDS_FORMAT_NONE;
}

// Block formats store 4x4 pixel blocks, rounded up in each direction: 5x5 pixels take 2 x 2
// blocks, so 32 bytes in DXT1 and 64 in DXT5, and a 1x1 level still takes a whole block. The
// arithmetic is done in 64 bits so that large images do not wrap.
uint64_t DDSImage::LevelSize(Format format, uint32_t width, uint32_t height) {
    const uint64_t blocks = uint64_t((width + 3) / 4) * ((height + 3) / 4);
    const uint64_t pixels = uint64_t(width) * height;
    switch (format) {
    case DDS_FORMAT_DXT1:
        return blocks * 8;
    case DDS_FORMAT_DXT2:
    case DDS_FORMAT_DXT3:
    case DDS_FORMAT_DXT4:
    case DDS_FORMAT_DXT5:
    case DDS_FORMAT_ATI2:
        return blocks * 16;
    case DDS_FORMAT_L8:
    case DDS_FORMAT_A8:
        return pixels;
    case DDS_FORMAT_R16F:
    case DDS_FORMAT_A1R5G5B5:
    case DDS_FORMAT_X1R5G5B5:
    case DDS_FORMAT_R5G6B5:
    case DDS_FORMAT_L8A8:
    case DDS_FORMAT_RG8:
    case DDS_FORMAT_L16:
        return pixels * 2;
    case DDS_FORMAT_RG16F:
    case DDS_FORMAT_R32F:
    case DDS_FORMAT_BGRA8:
    case DDS_FORMAT_RGBA8:
    case DDS_FORMAT_ABGR8:
    case DDS_FORMAT_RG16:
    case DDS_FORMAT_RGBA8_PLAIN:
    case DDS_FORMAT_RG16_PLAIN:
        return pixels * 4;
    case DDS_FORMAT_RGBA16F:
    case DDS_FORMAT_RG32F:
        return pixels * 8;
    case DDS_FORMAT_RGBA32F:
        return pixels * 16;
    // An unknown format adds nothing, so the total in Read stays 0 and the image is refused.
    default:
        return 0;
    }
}

// Drops the earlier image first, so a failed read never leaves old pixels behind.
size_t DDSImage::Read(const uint8_t* file, size_t length) {
    data.reset();
    totalSize = 0;
    if (!ReadHeader(file, length))
        return 0;

    // A count of 0 stands for the main image alone.
    if (header[HF_MIPMAPCOUNT] == 0)
        header[HF_MIPMAPCOUNT] = 1;
    const uint32_t w = header[HF_WIDTH], h = header[HF_HEIGHT], mips = header[HF_MIPMAPCOUNT];
    // Clamped so that the conversion to a signed field cannot turn negative. The range checks
    // below use the unclamped w and h.
    height = int32_t(std::min<uint32_t>(h, std::numeric_limits<int32_t>::max()));
    width = int32_t(std::min<uint32_t>(w, std::numeric_limits<int32_t>::max()));
    depth = (header[HF_FLAGS] & DDSD_DEPTH) ? int32_t(std::min<uint32_t>(header[HF_DEPTH], INT32_MAX)) : 0;
    bitsPerPixel = int32_t(std::min<uint32_t>(header[HF_PF_RGBBITCOUNT], INT32_MAX));
    format = GetFormat();

    const uint32_t caps2 = header[HF_CAPS2];
    // A cube map may hold fewer than six faces. One with no face bits counts 0 faces, so its total
    // is 0 and it is rejected.
    numFaces = (caps2 & DDSCAPS2_CUBEMAP) ? std::popcount(caps2 & DDSCAPS2_ALL_FACES) : 1;

    // Every size is checked before anything is allocated: the image must be
    // non-empty and of sane dimensions, its level chain no longer than its
    // size allows, and all of its data present in the file.
    if (w < 1 || h < 1 || w > uint32_t(MAX_DIMENSION) || h > uint32_t(MAX_DIMENSION))
        return 0;
    // The number of halvings down to 1x1, counting the first level: for 256x64, bit_width(256) is
    // 9, from 256 down to 1.
    const uint32_t fullChain = uint32_t(std::bit_width(std::max(w, h)));
    if (mips > fullChain)
        return 0;
    numMipMaps = int32_t(mips);

    // Each face carries its own level chain. A 4x4 DXT1 image with three levels takes 8 + 8 + 8 =
    // 24 bytes, and six faces 144. The sides halve independently and stop at 1.
    uint64_t total = 0;
    for (int32_t face = 0; face < numFaces; face++) {
        uint32_t lw = w, lh = h;
        for (uint32_t level = 0; level < mips; level++) {
            total += LevelSize(format, lw, lh);
            lw = std::max(1u, lw / 2);
            lh = std::max(1u, lh / 2);
        }
    }
    // The upper limit is there because totalSize is a signed 32-bit field.
    if (total < 1 || format == DDS_FORMAT_NONE || total > uint64_t(std::numeric_limits<int32_t>::max()))
        return 0;
    // The subtraction cannot wrap, since ReadHeader has already required at least DATA_OFFSET
    // bytes. Bytes beyond the total are ignored.
    if (total > length - DATA_OFFSET)
        return 0;

    totalSize = int32_t(total);
    data = std::make_unique<uint8_t[]>(total);
    // The bytes are kept in the file's own order and layout, with no conversion, so format is
    // needed to interpret them.
    std::memcpy(data.get(), file + DATA_OFFSET, total);
    return total;
}
