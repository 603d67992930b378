/*
 * Builds the head of an item in a small local array and hands it to the output in one write, with
 * the string writer adding the bytes right behind it.
 */
#include "core/CborHeads.h"

namespace CborHeads {

void WriteHead(Output& out, Major major, std::uint64_t count) {
    const auto base = std::uint8_t(major);
    if (count <= 0x17) {
        out.write_character(std::uint8_t(base + count));
        return;
    }
    // The additional information 24..27 says the count follows in 1, 2, 4 or 8 bytes.
    int bytes = 8;
    std::uint8_t info = 27;
    if (count <= 0xff) {
        bytes = 1;
        info = 24;
    } else if (count <= 0xffff) {
        bytes = 2;
        info = 25;
    } else if (count <= 0xffffffff) {
        bytes = 4;
        info = 26;
    }
    // Unused bytes stay zero and are not written. A text of 300 bytes takes info 25 and goes out
    // as 79 01 2C.
    std::uint8_t head[9] = {std::uint8_t(base + info)};
    for (int i = 0; i < bytes; ++i)
        head[1 + i] = std::uint8_t(count >> (8 * (bytes - 1 - i)));
    out.write_characters(head, std::size_t(1 + bytes));
}

void WriteText(Output& out, std::string_view text) {
    WriteHead(out, Major::Text, text.size());
    out.write_characters(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

} // namespace CborHeads
