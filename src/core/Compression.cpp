/*
 * Packs and unpacks gzip members, and unpacks LZ4 frames and raw deflate streams, on top of zlib
 * and the LZ4 frame library. The gzip framing is handled here by hand, so zlib sees only raw
 * deflate data in both directions. Reading a member starts with its layout, whose recorded length
 * and CRC then bound and check what is inflated, either in one buffer or piece by piece. Each
 * decompressor compares its output with a limit while it runs, and reports damage by throwing its
 * namespace's own exception.
 */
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

// zlib's crc32 takes a 32-bit length, so longer data goes in pieces of 1 GiB, each continuing from
// the last CRC. A length of 0 returns the starting value without touching data, which is how the
// writer and reader set up their running CRCs.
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

constexpr size_t GZipChunkSize = 65536;

} // namespace

// Owns the zlib state. The flag makes the destructor release it only after deflateInit2 has
// succeeded, so a constructor that throws before that leaves nothing to end.
struct GZipWriter::Deflater {
    z_stream stream{};
    bool started = false;
    ~Deflater() {
        if (started)
            deflateEnd(&stream);
    }
};

GZipWriter::GZipWriter(const std::string& fileName, Sink sink)
    : m_sink(std::move(sink)), m_deflater(std::make_unique<Deflater>()), m_chunk(new char[GZipChunkSize]),
      m_crc(Crc32(nullptr, 0)) {
    // The flag byte 0x0a is FlagName | FlagHeaderCrc. The explicit length of 10 is needed because
    // the literal contains zero bytes.
    std::string header("\x1f\x8b\x08\x0a\x00\x00\x00\x00\x00\xff", 10);
    // A name cannot hold the byte that ends it.
    header.append(fileName.c_str());
    header += '\0';
    // The header CRC is the low 16 bits of the CRC-32 over everything before it, the name's
    // closing zero included, stored low byte first.
    const uint32_t headerCrc = Crc32(header.data(), header.size());
    header += char(headerCrc & 0xff);
    header += char((headerCrc >> 8) & 0xff);
    // Negative window bits select raw deflate; otherwise zlib would add a header and trailer of
    // its own inside the member.
    if (deflateInit2(&m_deflater->stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        throw CompressionFailedException();
    m_deflater->started = true;
    m_sink(header);
}

GZipWriter::~GZipWriter() = default;

void GZipWriter::Write(const char* data, size_t size) {
    // The CRC and the length cover the uncompressed payload, so they are taken here, before the
    // compressor sees it. The length wraps at 2^32, as the trailer's 32-bit field does.
    m_crc = uint32_t(crc32_z(m_crc, reinterpret_cast<const Bytef*>(data), size));
    m_size += uint32_t(size);
    z_stream& stream = m_deflater->stream;
    while (size > 0) {
        // avail_in is a 32-bit count, so larger input is passed on in pieces of 1 GiB. Deflate
        // returns only when a piece is used up, so next_in can be set afresh each time.
        const size_t piece = std::min<size_t>(size, 1u << 30);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        stream.avail_in = uInt(piece);
        Deflate(Z_NO_FLUSH);
        data += piece;
        size -= piece;
    }
}

// Ends the deflate stream, then sends the trailer together with the last bytes still in the chunk.
// It must be called once after the last Write; without it the member has neither its end nor its
// trailer.
void GZipWriter::Finish() {
    z_stream& stream = m_deflater->stream;
    stream.next_in = nullptr;
    stream.avail_in = 0;
    Deflate(Z_FINISH);
    char trailer[8];
    for (int i = 0; i < 4; ++i) {
        trailer[i] = char((m_crc >> (8 * i)) & 0xff);
        trailer[4 + i] = char((m_size >> (8 * i)) & 0xff);
    }
    // The trailer is never split: with 65530 bytes used only 6 remain, so the chunk goes out first
    // and the trailer starts the next one.
    if (GZipChunkSize - m_chunkUsed < sizeof(trailer)) {
        m_sink({m_chunk.get(), m_chunkUsed});
        m_chunkUsed = 0;
    }
    std::memcpy(m_chunk.get() + m_chunkUsed, trailer, sizeof(trailer));
    m_sink({m_chunk.get(), m_chunkUsed + sizeof(trailer)});
    m_chunkUsed = 0;
}

// Appends compressed bytes to the chunk where the last call stopped. On return the chunk has at
// least one free byte, so the next call never starts with avail_out at 0. Small writes therefore
// gather in the chunk instead of reaching the sink one by one.
void GZipWriter::Deflate(int flush) {
    z_stream& stream = m_deflater->stream;
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef*>(m_chunk.get() + m_chunkUsed);
        stream.avail_out = uInt(GZipChunkSize - m_chunkUsed);
        const int status = deflate(&stream, flush);
        m_chunkUsed = GZipChunkSize - stream.avail_out;
        // Z_BUF_ERROR is no failure without Z_FINISH: it comes when the previous round filled the
        // chunk exactly and no input was left. When finishing, spare room without Z_STREAM_END
        // means that the stream cannot be completed.
        if (status == Z_STREAM_ERROR || (flush == Z_FINISH && status != Z_STREAM_END && stream.avail_out > 0))
            throw CompressionFailedException();
        if (stream.avail_out > 0)
            return; // all input taken (or, finishing, the stream ended)
        // A full chunk may hide more output inside zlib, so the loop goes round again even when
        // all input has been taken.
        m_sink({m_chunk.get(), GZipChunkSize});
        m_chunkUsed = 0;
    }
}

std::string CompressGZip(const std::string& data, const std::string& fileName) {
    std::string out;
    GZipWriter writer(fileName, [&out](std::string_view chunk) { out.append(chunk); });
    writer.Write(data.data(), data.size());
    writer.Finish();
    return out;
}

bool IsGZip(const char* data, size_t length) {
    return length > 17 && static_cast<unsigned char>(data[0]) == 0x1f &&
           static_cast<unsigned char>(data[1]) == 0x8b;
}

namespace {

// Where a member's deflate data lies and what its trailer records, checked
// as far as it can be before inflating: the header, its CRC, and a recorded
// length within the limit and within reach of the data's size.
struct MemberLayout {
    size_t dataStart;
    size_t dataEnd;
    uint32_t crc;
    uint32_t size;
};

// Walks the optional header fields in the order gzip stores them: extra field, name, comment,
// header CRC. Throughout, pos stays at or below trailer, so trailer - pos cannot wrap; the minimum
// length of 18, a 10-byte header and an 8-byte trailer, makes this hold from the start.
MemberLayout ReadLayout(const char* data, size_t length, size_t limit) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    if (length < 18 || bytes[0] != 0x1f || bytes[1] != 0x8b || bytes[2] != 8 || (bytes[3] & FlagReserved))
        throw DecompressionFailedException();
    // The text flag is only a hint about the payload and adds no field to the header.
    const unsigned char flags = bytes[3] & ~FlagText;
    const size_t trailer = length - 8;
    size_t pos = 10;
    if (flags & FlagExtra) {
        if (trailer - pos < 2)
            throw DecompressionFailedException();
        // The extra field begins with its own length in two bytes, low byte first, which that
        // length does not count.
        const size_t extra = size_t(bytes[pos]) | size_t(bytes[pos + 1]) << 8;
        if (trailer - pos < extra + 2)
            throw DecompressionFailedException();
        pos += extra + 2;
    }
    for (const unsigned char field : {FlagName, FlagComment}) {
        if (!(flags & field))
            continue;
        // The search stops at the trailer, so a name or comment without its closing zero is
        // refused instead of being read on into the trailer.
        const void* end = std::memchr(bytes + pos, 0, trailer - pos);
        if (!end)
            throw DecompressionFailedException();
        pos = size_t(static_cast<const unsigned char*>(end) - bytes) + 1;
    }
    if (flags & FlagHeaderCrc) {
        if (trailer - pos < 2)
            throw DecompressionFailedException();
        const uint32_t expected = uint32_t(bytes[pos]) | uint32_t(bytes[pos + 1]) << 8;
        // pos is still at the stored CRC here, so exactly the bytes before it are covered.
        if ((Crc32(data, pos) & 0xffff) != expected)
            throw DecompressionFailedException();
        pos += 2;
    }

    // The trailer's length bounds the output, so a small crafted member cannot
    // inflate into gigabytes; a length deflate could never reach is refused
    // before anything is allocated.
    const MemberLayout layout{pos, trailer, ReadLE32(bytes + trailer), ReadLE32(bytes + trailer + 4)};
    // Two bytes of deflate data allow a recorded length of at most 2 * 1032 + 1024 = 3088. The
    // 64-bit product cannot overflow for any buffer that fits in memory.
    if (uint64_t(layout.size) > uint64_t(trailer - pos) * MaxDeflateRatio + 1024 || layout.size > limit)
        throw DecompressionFailedException();
    return layout;
}

} // namespace

// Inflates into a buffer that starts small and doubles on demand, so that a false recorded length
// costs little memory. With 1000 data bytes and a recorded 1000000, the buffer goes 69536, 139072,
// 278144, 556288 and then 1000001.
std::string DecompressGZip(const char* data, size_t length, size_t limit) {
    const MemberLayout layout = ReadLayout(data, length, limit);
    const size_t pos = layout.dataStart, trailer = layout.dataEnd;
    const uint32_t expectedCrc = layout.crc, expectedSize = layout.size;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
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
        // Room left over means that the stream ended or its input ran out; more than the recorded
        // size means that the trailer is wrong. Both are judged after inflateEnd, so the zlib
        // state is released first.
        if (status != Z_OK || stream.avail_out > 0 || produced > expectedSize)
            break;
        // The buffer can still have room when only the 1 GiB cap on avail_out was reached.
        if (produced < out.size())
            continue;
        // Here produced equals the buffer's size and is at most expectedSize, so the new size is
        // larger by at least one byte and the loop makes progress.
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

// Needs no flag like the one in Deflater: inflateEnd just returns an error for a zeroed stream
// whose initialisation failed.
struct GZipReader::Inflater {
    z_stream stream{};
    ~Inflater() { inflateEnd(&stream); }
};

GZipReader::GZipReader(const char* data, size_t length, size_t limit) {
    const MemberLayout layout = ReadLayout(data, length, limit);
    m_expectedCrc = layout.crc;
    m_expectedSize = layout.size;
    m_crc = Crc32(nullptr, 0);
    auto inflater = std::make_unique<Inflater>();
    if (inflateInit2(&inflater->stream, -MAX_WBITS) != Z_OK)
        throw DecompressionFailedException();
    m_inflater = std::move(inflater);
    z_stream& stream = m_inflater->stream;
    // The stream reads straight from the caller's bytes, which is why they must outlive the
    // reader.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data + layout.dataStart));
    stream.avail_in = uInt(layout.dataEnd - layout.dataStart);
}

GZipReader::~GZipReader() = default;

// Returns as soon as one inflate call has given output, so a result shorter than size does not
// mean the end. The CRC can only be compared at the end of the stream, so bytes already returned
// are confirmed only once a later call with a nonzero size returns 0.
size_t GZipReader::Read(char* out, size_t size) {
    z_stream& stream = m_inflater->stream;
    size_t produced = 0;
    // Inflating may take input without giving output (a block's header).
    while (!m_ended && produced == 0 && size > 0) {
        stream.next_out = reinterpret_cast<Bytef*>(out);
        stream.avail_out = uInt(std::min<size_t>(size, 1u << 30));
        const uInt room = stream.avail_out;
        const int status = inflate(&stream, Z_NO_FLUSH);
        produced = room - stream.avail_out;
        m_crc = uint32_t(crc32_z(m_crc, reinterpret_cast<const Bytef*>(out), produced));
        m_produced += produced;
        // A truncated stream stops with Z_BUF_ERROR: no progress is possible.
        if ((status != Z_OK && status != Z_STREAM_END) || m_produced > m_expectedSize)
            throw DecompressionFailedException();
        if (status == Z_STREAM_END) {
            if (m_produced != m_expectedSize || m_crc != m_expectedCrc)
                throw DecompressionFailedException();
            m_ended = true;
        }
    }
    return produced;
}

// Accepts gzip members only: data without the gzip magic throws in ReadLayout.
std::string DecompressDeflateOrGZip(const char* data, size_t length, size_t limit) {
    return DecompressGZip(data, length, limit);
}

} // namespace gzip

namespace lz4 {

namespace {

struct ContextDeleter {
    void operator()(LZ4F_dctx* context) const { LZ4F_freeDecompressionContext(context); }
};

// LZ4 frame functions return a size or an error code in the same size_t, so each result passes
// through here before it is used as a number.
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
    // consumed goes in as the bytes available and comes back as the header's length, where the
    // block data starts. The hint is nonzero while the library expects more input and becomes 0 at
    // the end of the frame.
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
        // Tested before appending, so out never grows past the limit.
        if (out.size() + outSize > limit)
            throw DecompressionFailedException("LZ4 frame holds more than its size");
        out.append(buffer.get(), outSize);
        // A round that neither takes input nor gives output would repeat forever, so it is treated
        // as a cut frame.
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
    // Created only after a successful start, the guard releases the zlib state on every way out,
    // including the throws below.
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
        // Z_BUF_ERROR also ends here: it is what inflate returns when it can make no progress
        // because the input has run out.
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
