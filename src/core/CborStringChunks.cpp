/*
 * Walks CBOR item heads in one forward pass and throws where an indefinite-length string holds
 * another of the same type as a chunk. Arrays, maps and tags need no stack: only their heads are
 * passed, and their contents come up as the next items. The single state kept between heads is the
 * type of the open string.
 */
#include "core/CborStringChunks.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace CborStringChunks {

namespace {

constexpr unsigned ByteString = 2, TextString = 3;
constexpr unsigned IndefiniteLength = 31;
constexpr std::uint8_t Break = 0xFF;

[[noreturn]] void Refuse(std::size_t position, unsigned major, std::uint8_t head) {
    static const char hex[] = "0123456789ABCDEF";
    const std::string what =
        std::string("syntax error while parsing CBOR ") + (major == TextString ? "string" : "binary") +
        ": expected a chunk of definite length; last byte: 0x" + hex[head >> 4] + hex[head & 0xF];
    throw nlohmann::json::parse_error::create(113, position, what, nullptr);
}

} // namespace

void RefuseIndefiniteChunks(std::string_view bytes) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const std::size_t size = bytes.size();
    // The major type of the indefinite-length string whose chunks follow, or
    // none (0, which no string has).
    unsigned openString = 0;
    for (std::size_t at = 0; at < size;) {
        const std::uint8_t head = data[at];
        const unsigned major = head >> 5, info = head & 0x1F;
        if (openString != 0) {
            // Only a break seen while a string is open closes it; the break of an array or map
            // falls through below as a one-byte item.
            if (head == Break) {
                openString = 0;
                ++at;
                continue;
            }
            if (major != openString)
                return;
            // The bytes 7F 7F arrive here at the second head with at = 1, so position 2 is
            // reported.
            if (info == IndefiniteLength)
                Refuse(at + 1, major, head);
        }
        std::size_t next = at + 1;
        std::uint64_t argument = info;
        if (info >= 24 && info <= 27) {
            // The argument follows in 1, 2, 4 or 8 bytes, big-endian.
            const std::size_t length = std::size_t(1) << (info - 24);
            if (size - next < length)
                return;
            argument = 0;
            for (std::size_t i = 0; i < length; ++i)
                argument = argument << 8 | data[next + i];
            next += length;
        } else if (info == IndefiniteLength) {
            if (major == ByteString || major == TextString)
                openString = major;
        } else if (info > 27) {
            return;
        }
        // 79 01 00 has info 25, so two bytes give the argument 256 and the walk moves on 3 + 256
        // bytes. Comparing with what is left before adding keeps next from overflowing.
        if ((major == ByteString || major == TextString) && info != IndefiniteLength) {
            if (argument > size - next)
                return;
            next += std::size_t(argument);
        }
        at = next;
    }
}

} // namespace CborStringChunks
