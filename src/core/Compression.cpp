#include "core/Compression.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include <lz4frame.h>
#include <zlib.h>

namespace gzip {

namespace {

constexpr unsigned char FlagText = 0x01, FlagHeaderCrc = 0x02, FlagExtra = 0x04, FlagName = 0x08,
                        FlagComment = 0x10, FlagReserved = 0xe0;

// Deflate never expands data by more than this factor.
constexpr uint64_t MaxDeflateRatio = 1032;

uint32_t Crc32(const char* data, size_t length) {
    uLong crc = crc32(0, nullptr, 0);
    while (length > 0) {
        const uInt chunk = uInt(std::min<size_t>(length, 1u << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data), chunk);
        data += chunk;
        length -= chunk;
    }
    return uint32_t(crc);
}

void AppendLE32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out += char((value >> (8 * i)) & 0xff);
}

uint32_t ReadLE32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Grows to exactly `size` bytes: resize may double the capacity, which could
// pass the bound the caller keeps.
void GrowTo(std::string& out, size_t size) {
    std::string bigger(size, '\0');
    std::memcpy(bigger.data(), out.data(), out.size());
    out.swap(bigger);
}

} // namespace

std::string CompressGZip(const std::string& data, const std::string& fileName) {
    std::string out("\x1f\x8b\x08\x0a\x00\x00\x00\x00\x00\xff", 10);
    // A name cannot hold the byte that ends it.
    out.append(fileName.c_str());
    out += '\0';
    const uint32_t headerCrc = Crc32(out.data(), out.size());
    out += char(headerCrc & 0xff);
    out += char((headerCrc >> 8) & 0xff);

    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw CompressionFailedException();
    size_t produced = out.size();
    out.resize(produced + deflateBound(&stream, uLong(std::min<size_t>(data.size(), 1u << 30))) + 64);
    size_t consumed = 0;
    int flush = Z_NO_FLUSH;
    int status = Z_OK;
    do {
        const size_t chunk = std::min<size_t>(data.size() - consumed, 1u << 30);
        flush = consumed + chunk == data.size() ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + consumed));
        stream.avail_in = uInt(chunk);
        do {
            if (out.size() - produced < 65536)
                out.resize(out.size() + std::max<size_t>(65536, out.size() / 2));
            stream.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
            stream.avail_out = uInt(std::min<size_t>(out.size() - produced, 1u << 30));
            const uInt room = stream.avail_out;
            status = deflate(&stream, flush);
            produced += room - stream.avail_out;
        } while (status != Z_STREAM_ERROR && stream.avail_out == 0);
        consumed += chunk;
    } while (status != Z_STREAM_ERROR && flush != Z_FINISH);
    deflateEnd(&stream);
    if (status != Z_STREAM_END)
        throw CompressionFailedException();
    out.resize(produced);
    AppendLE32(out, Crc32(data.data(), data.size()));
    AppendLE32(out, uint32_t(data.size()));
    return out;
}

bool IsGZip(const char* data, size_t length) {
    return length > 17 && static_cast<unsigned char>(data[0]) == 0x1f &&
           static_cast<unsigned char>(data[1]) == 0x8b;
}

std::string DecompressGZip(const char* data, size_t length) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    if (length < 18 || bytes[0] != 0x1f || bytes[1] != 0x8b || bytes[2] != 8 || (bytes[3] & FlagReserved))
        throw DecompressionFailedException();
    const unsigned char flags = bytes[3] & ~FlagText;
    const size_t trailer = length - 8;
    size_t pos = 10;
    if (flags & FlagExtra) {
        if (trailer - pos < 2)
            throw DecompressionFailedException();
        const size_t extra = size_t(bytes[pos]) | size_t(bytes[pos + 1]) << 8;
        if (trailer - pos < extra + 2)
            throw DecompressionFailedException();
        pos += extra + 2;
    }
    for (const unsigned char field : {FlagName, FlagComment}) {
        if (!(flags & field))
            continue;
        const void* end = std::memchr(bytes + pos, 0, trailer - pos);
        if (!end)
            throw DecompressionFailedException();
        pos = size_t(static_cast<const unsigned char*>(end) - bytes) + 1;
    }
    if (flags & FlagHeaderCrc) {
        if (trailer - pos < 2)
            throw DecompressionFailedException();
        const uint32_t expected = uint32_t(bytes[pos]) | uint32_t(bytes[pos + 1]) << 8;
        if ((Crc32(data, pos) & 0xffff) != expected)
            throw DecompressionFailedException();
        pos += 2;
    }

    // The trailer's length bounds the output, so a small crafted member cannot
    // inflate into gigabytes; a length deflate could never reach is refused
    // before anything is allocated.
    const uint32_t expectedCrc = ReadLE32(bytes + trailer);
    const uint32_t expectedSize = ReadLE32(bytes + trailer + 4);
    if (uint64_t(expectedSize) > uint64_t(trailer - pos) * MaxDeflateRatio + 1024)
        throw DecompressionFailedException();
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        throw DecompressionFailedException();
    stream.next_in = const_cast<Bytef*>(bytes + pos);
    stream.avail_in = uInt(trailer - pos);
    // Room for one byte more than recorded shows a member that holds more.
    std::string out(
        size_t(std::min<uint64_t>(uint64_t(expectedSize) + 1, uint64_t(trailer - pos) * 4 + 65536)), '\0');
    size_t produced = 0;
    int status = Z_OK;
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        stream.avail_out = uInt(std::min<size_t>(out.size() - produced, 1u << 30));
        const uInt room = stream.avail_out;
        status = inflate(&stream, Z_NO_FLUSH);
        produced += room - stream.avail_out;
        if (status != Z_OK || stream.avail_out > 0 || produced > expectedSize)
            break;
        if (produced < out.size())
            continue;
        GrowTo(out, size_t(std::min<uint64_t>(uint64_t(expectedSize) + 1, uint64_t(out.size()) * 2)));
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END || produced != expectedSize)
        throw DecompressionFailedException();
    out.resize(produced);
    if (Crc32(out.data(), out.size()) != expectedCrc)
        throw DecompressionFailedException();
    return out;
}

std::string DecompressDeflateOrGZip(const char* data, size_t length) {
    return DecompressGZip(data, length);
}

} // namespace gzip

namespace lz4 {

namespace {

struct ContextDeleter {
    void operator()(LZ4F_dctx* context) const { LZ4F_freeDecompressionContext(context); }
};

size_t Check(size_t code) {
    if (LZ4F_isError(code))
        throw DecompressionFailedException(LZ4F_getErrorName(code));
    return code;
}

// LZ4 never expands data by more than this factor.
constexpr uint64_t MaxLZ4Ratio = 256;
// No stored model or save comes near this; a frame claiming more is refused
// before the memory is taken.
constexpr uint64_t MaxLZ4Output = uint64_t(256) << 20;

} // namespace

bool IsLZ4(const char* data, size_t length) {
    return length >= 4 && std::memcmp(data, "\x04\x22\x4d\x18", 4) == 0;
}

std::string DecompressLZ4(std::string_view data) {
    LZ4F_dctx* raw = nullptr;
    Check(LZ4F_createDecompressionContext(&raw, LZ4F_VERSION));
    const std::unique_ptr<LZ4F_dctx, ContextDeleter> context(raw);

    LZ4F_frameInfo_t info{};
    size_t consumed = data.size();
    size_t hint = Check(LZ4F_getFrameInfo(context.get(), &info, data.data(), &consumed));
    // The frame's recorded size bounds the output when it has one; otherwise
    // the best ratio LZ4 can reach does.
    const uint64_t limit = std::min<uint64_t>(
        info.contentSize ? info.contentSize : uint64_t(data.size()) * MaxLZ4Ratio + 65536, MaxLZ4Output);

    std::string out;
    std::unique_ptr<char[]> buffer(new char[65536]);
    size_t pos = consumed;
    while (hint != 0) {
        size_t inSize = data.size() - pos;
        size_t outSize = 65536;
        hint = Check(
            LZ4F_decompress(context.get(), buffer.get(), &outSize, data.data() + pos, &inSize, nullptr));
        pos += inSize;
        if (out.size() + outSize > limit)
            throw DecompressionFailedException("LZ4 frame holds more than its size");
        out.append(buffer.get(), outSize);
        if (hint != 0 && inSize == 0 && outSize == 0)
            throw DecompressionFailedException("LZ4 frame is truncated");
    }
    return out;
}

} // namespace lz4

namespace rawdeflate {

std::string Inflate(std::string_view data, size_t limit) {
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK)
        throw DecompressionFailedException("inflate could not start");
    const std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&stream, inflateEnd);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = uInt(std::min<size_t>(data.size(), UINT32_MAX));

    std::string out;
    char buffer[65536];
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof(buffer);
        result = inflate(&stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END)
            throw DecompressionFailedException(stream.msg ? stream.msg : "damaged deflate stream");
        const size_t produced = sizeof(buffer) - stream.avail_out;
        if (out.size() + produced > limit)
            throw DecompressionFailedException("deflate stream inflates past its limit");
        out.append(buffer, produced);
        if (result == Z_OK && produced == 0 && stream.avail_in == 0)
            throw DecompressionFailedException("deflate stream is truncated");
    }
    return out;
}

} // namespace rawdeflate
