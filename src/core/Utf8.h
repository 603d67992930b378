#pragma once

// UTF-8 text, byte by byte: where a text may be cut without splitting a
// character, and the character a sequence encodes. Any thread: no state.

#include <cstddef>
#include <string_view>

namespace Utf8 {

// How much of the text's start, at most `bound` bytes, holds whole
// characters: `bound` moved back over the continuation bytes (10xxxxxx) at
// it, which belong to the character before them. The whole text when it is
// no longer than the bound; 0 when every byte from its start to the bound
// continues a character.
std::size_t CutLength(std::string_view text, std::size_t bound);

// The text's start of CutLength bytes.
std::string_view Cut(std::string_view text, std::size_t bound);

// A character read from the start of a text.
struct Decoded {
    // Its code point; meaningless when not valid.
    char32_t codePoint = 0;
    // The bytes it takes: the whole sequence when valid; else 1 for a byte
    // that starts no sequence, or the lead byte and the continuation bytes
    // that fit before the one that broke the sequence, so that byte is read
    // afresh.
    std::size_t length = 1;
    // A well-formed sequence: no overlong form, no surrogate, nothing above
    // U+10FFFF, and not cut short by the text's end.
    bool valid = false;
};

// The character at the start of a text that is not empty.
Decoded Decode(std::string_view text);

} // namespace Utf8
