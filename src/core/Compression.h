#pragma once

// Whole-buffer compression: single gzip members (saved games), LZ4 frames and
// raw deflate streams (binary model files).

#include <cstddef>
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
// At least 18 bytes starting with 1f 8b.
bool IsGZip(const char* data, size_t length);
// The payload of one gzip member. Throws DecompressionFailedException for a
// damaged member, and for one whose data would inflate beyond the length its
// trailer records.
std::string DecompressGZip(const char* data, size_t length);
// What the save reader calls once IsGZip holds.
std::string DecompressDeflateOrGZip(const char* data, size_t length);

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
