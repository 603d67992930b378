#include "ui/DrawnText.h"

namespace CvGui {

std::string_view DrawnText(std::string_view text) {
    if (text.size() <= MaxDrawnTextBytes)
        return text;
    std::size_t end = MaxDrawnTextBytes;
    // Continuation bytes (10xxxxxx) belong to the character before them.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

} // namespace CvGui
