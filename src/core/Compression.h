#pragma once

// Whole-buffer compression: single gzip members (saved games), LZ4 frames and
// raw deflate streams (binary model files).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace gzip {

// Caught by their own types: they do not derive from std::exception.
struct GZipException {};
struct CompressionFailedException : GZipException {};
struct DecompressionFailedException : GZipException {};

// One gzip member: header 1f 8b 08 0a, MTIME 0, XFL 0, OS 255, the file name,
// a header CRC, the raw deflate data, then the CRC-32 and length of data.
std::string CompressGZip(const std::string& data, const std::string& fileName);

// Writes the member CompressGZip makes while its payload is still being
// produced: the payload comes in any number of Write calls and the member's
// bytes leave through the sink in chunks of up to 64 KiB, so neither is ever
// held whole. The bytes are the same however the payload is split. Throws
// CompressionFailedException when the compressor fails. One thread at a time.
class GZipWriter {
public:
    using Sink = std::function<void(std::string_view chunk)>;

    // Hands the header to the sink at once.
    GZipWriter(const std::string& fileName, Sink sink);
    ~GZipWriter();
    GZipWriter(const GZipWriter&) = delete;
    GZipWriter& operator=(const GZipWriter&) = delete;

    void Write(const char* data, size_t size);
    // The rest of the deflate data and the trailer; nothing may follow.
    void Finish();

private:
    struct Deflater;
    // Runs the compressor over the pending input, handing on every full chunk.
    void Deflate(int flush);

    Sink m_sink;
    std::unique_ptr<Deflater> m_deflater;
    std::unique_ptr<char[]> m_chunk;
    size_t m_chunkUsed = 0;
    uint32_t m_crc;
    uint32_t m_size = 0;
};
// At least 18 bytes starting with 1f 8b.
bool IsGZip(const char* data, size_t length);
// The payload of one gzip member. Throws DecompressionFailedException for a
// damaged member, for one whose data would inflate beyond the length its
// trailer records, and, before inflating, for one whose trailer records more
// than limit bytes.
std::string DecompressGZip(const char* data, size_t length, size_t limit = UINT32_MAX);
// The payload of one gzip member held in memory, inflated a piece at a time
// so that it is never held whole: the layout, the checks and the bound of
// DecompressGZip, with the payload's CRC and length checked when its end is
// read. Throws DecompressionFailedException where DecompressGZip would,
// from the constructor for a damaged header or trailer, from Read for
// damaged data. One thread at a time; data must outlive the reader.
class GZipReader {
public:
    GZipReader(const char* data, size_t length, size_t limit = UINT32_MAX);
    ~GZipReader();
    GZipReader(const GZipReader&) = delete;
    GZipReader& operator=(const GZipReader&) = delete;

    // Up to size bytes of the payload into out; 0 once the whole payload
    // was read and checked (or for a size of 0).
    size_t Read(char* out, size_t size);

private:
    struct Inflater;
    std::unique_ptr<Inflater> m_inflater;
    uint32_t m_expectedCrc = 0;
    uint32_t m_expectedSize = 0;
    uint32_t m_crc = 0;
    uint64_t m_produced = 0;
    bool m_ended = false;
};
// What the save reader calls once IsGZip holds, with the most a save may hold.
std::string DecompressDeflateOrGZip(const char* data, size_t length, size_t limit);

} // namespace gzip

namespace lz4 {

// The message is the lz4 library's error name, or says what else was wrong.
struct DecompressionFailedException : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// At least four bytes holding the frame magic number 0x184D2204.
bool IsLZ4(const char* data, size_t length);
// The contents of the LZ4 frame at the start of data; bytes after it are
// ignored. A frame cut short, or holding more than 256 MiB, throws.
std::string DecompressLZ4(std::string_view data);

} // namespace lz4

namespace rawdeflate {

struct DecompressionFailedException : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The bytes of a raw deflate stream (no zlib or gzip header) at the start of
// data. Throws DecompressionFailedException for a damaged or truncated stream
// and for one that would inflate past `limit` bytes.
std::string Inflate(std::string_view data, size_t limit = size_t(256) << 20);

} // namespace rawdeflate
