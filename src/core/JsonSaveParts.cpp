// Reading the parts of a saved game a pattern names, without its whole
// payload or document.

#include <memory>
#include <optional>
#include <stdexcept>
#include <streambuf>
#include <vector>

#include "core/CborSelect.h"
#include "core/Compression.h"
#include "core/FileSystem.h"
#include "core/JsonSelect.h"
#include "core/JsonUtils.h"
#include "core/Log.h"

namespace JsonUtils {

namespace {

using Json = nlohmann::json;

constexpr size_t PartsChunk = 65536;

// The payload as a stream for the library's JSON text reader.
class PayloadBuffer : public std::streambuf {
public:
    explicit PayloadBuffer(const CborSelect::Source& source) : m_source(source), m_buffer(PartsChunk) {}

protected:
    // The stream calls this when the buffer is used up. A read of 0 bytes means the end, and
    // to_int_type keeps a 0xFF byte from being taken for eof.
    int_type underflow() override {
        const size_t got = m_source(m_buffer.data(), m_buffer.size());
        if (got == 0)
            return traits_type::eof();
        setg(m_buffer.data(), m_buffer.data(), m_buffer.data() + got);
        return traits_type::to_int_type(m_buffer[0]);
    }

private:
    // Held by reference, so the source must outlive this buffer.
    const CborSelect::Source& m_source;
    std::vector<char> m_buffer;
};

// The library's JSON text reader's events, handed to the builder.
class TextEvents {
public:
    explicit TextEvents(JsonSelect::Builder& builder) : m_builder(builder) {}
    bool null() { return Put(nullptr); }
    bool boolean(bool value) { return Put(value); }
    bool number_integer(Json::number_integer_t value) { return Put(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return Put(value); }
    bool number_float(Json::number_float_t value, const Json::string_t&) { return Put(value); }
    bool string(Json::string_t& value) { return Put(std::move(value)); }
    bool binary(Json::binary_t& value) { return Put(std::move(value)); }
    bool start_object(std::size_t) { return Open(true); }
    bool start_array(std::size_t) { return Open(false); }
    bool key(Json::string_t& key) {
        m_builder.Key(key);
        return true;
    }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }
    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& error) {
        // Thrown on so that the message reaches the handler in LoadJsonSaveParts; returning false
        // would only make sax_parse answer false.
        throw error;
    }

private:
    template <typename Value>
    bool Put(Value&& value) {
        m_builder.Value(Json(std::forward<Value>(value)));
        return true;
    }
    bool Open(bool object) {
        m_builder.Open(object);
        return true;
    }
    bool Close() {
        m_builder.Close();
        return true;
    }
    JsonSelect::Builder& m_builder;
};

// The payload's first chunk, read to tell JSON text from CBOR, then the rest.
class Payload {
public:
    explicit Payload(CborSelect::Source rest) : m_rest(std::move(rest)), m_first(PartsChunk) {
        m_firstSize = m_rest(m_first.data(), m_first.size());
    }
    // In CBOR this byte opens a text string with an eight-byte length, not a map, so it tells JSON
    // text from a CBOR document whose root is a map. Blanks ahead of the brace would make the text
    // count as CBOR.
    bool IsText() const { return m_firstSize > 0 && m_first[0] == '{'; }
    // Hands out the first chunk before going on to the source, so the bytes looked at by IsText
    // are not lost. It may give less than asked: with 100 bytes of the chunk left, a request for
    // 65536 gets 100, and the next call reads from the source.
    size_t Read(char* buffer, size_t size) {
        if (m_firstUsed == m_firstSize)
            return m_rest(buffer, size);
        const size_t piece = std::min(size, m_firstSize - m_firstUsed);
        std::copy_n(m_first.data() + m_firstUsed, piece, buffer);
        m_firstUsed += piece;
        return piece;
    }

private:
    CborSelect::Source m_rest;
    std::vector<char> m_first;
    size_t m_firstSize = 0;
    size_t m_firstUsed = 0;
};

} // namespace

// Holds the stored file whole but pulls its payload through in chunks, with the builder fed as the
// parser goes. A file that cannot be read, a parse error and a failed decompression all answer
// null.
Json LoadJsonSaveParts(const std::string& path, FileSystem::FileSourceFS& source,
                       const SaveFileLimits& limits, const Json& pattern) {
    const RefCountedPtr<FileSystem::FileData> file = ReadSaveFile(path, source, limits);
    if (!file)
        return nullptr;
    try {
        // Declared ahead of the payload because the reading lambda refers to it, so it must be
        // destroyed later.
        std::optional<gzip::GZipReader> gzip;
        CborSelect::Source stored;
        if (gzip::IsGZip(file->GetData(), file->GetSize())) {
            gzip.emplace(file->GetData(), file->GetSize(), limits.bytes);
            stored = [&gzip](char* buffer, size_t size) { return gzip->Read(buffer, size); };
        } else {
            // The position is the lambda's own state, which is why it is mutable; piece reaches 0
            // at the end of the file, and that marks the end of the payload.
            stored = [&file, at = size_t(0)](char* buffer, size_t size) mutable {
                const size_t piece = std::min(size, file->GetSize() - at);
                std::copy_n(file->GetData() + at, piece, buffer);
                at += piece;
                return piece;
            };
        }
        // The constructor already reads a chunk, outside the inner try, so a
        // DecompressionFailedException from it goes to the outer handler and gives null without a
        // message.
        Payload payload(std::move(stored));
        const CborSelect::Source read = [&payload](char* buffer, size_t size) {
            return payload.Read(buffer, size);
        };
        JsonSelect::Builder builder(pattern, {limits.values, MaxSaveNesting});
        try {
            if (payload.IsText()) {
                PayloadBuffer buffer(read);
                std::istream stream(&buffer);
                TextEvents events(builder);
                // The last argument makes the parser strict: anything but blanks after the
                // document is an error.
                Json::sax_parse(stream, &events, nlohmann::detail::input_format_t::json, true);
            } else {
                CborSelect::Read(read, builder);
            }
        } catch (const std::exception& e) {
            // A failure midway drops what the builder has gathered, so the caller gets no partial
            // result.
            Log::InfoPrintf("error in JSON file '%s': %s\n", path, e.what());
            return nullptr;
        }
        return builder.Take();
    } catch (const gzip::DecompressionFailedException&) {
        return nullptr;
    }
}

} // namespace JsonUtils
