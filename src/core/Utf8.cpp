#include "core/Utf8.h"

namespace Utf8 {

std::size_t CutLength(std::string_view text, std::size_t bound) {
    if (text.size() <= bound)
        return text.size();
    std::size_t end = bound;
    // text[end] is the first byte left out: while it continues a character,
    // that character is left out whole.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return end;
}

std::string_view Cut(std::string_view text, std::size_t bound) {
    return text.substr(0, CutLength(text, bound));
}

Decoded Decode(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char lead = bytes[0];
    if (lead < 0x80)
        return {lead, 1, true};
    // The lead byte decides how many continuation bytes follow and the range
    // the first of them must lie in (this excludes overlong forms,
    // surrogates and values above U+10FFFF).
    int extra = 0;
    unsigned char low = 0x80, high = 0xBF;
    char32_t c = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1, c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2, c = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3, c = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return {};
    }
    std::size_t i = 1;
    for (int k = 0; k < extra; ++k, ++i, low = 0x80, high = 0xBF) {
        if (i >= text.size() || bytes[i] < low || bytes[i] > high)
            return {0, i, false};
        c = (c << 6) | (bytes[i] & 0x3F);
    }
    return {c, i, true};
}

} // namespace Utf8
