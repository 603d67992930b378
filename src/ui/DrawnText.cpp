/*
 * Cuts a text to the drawing bound through Utf8::Cut.
 */
#include "ui/DrawnText.h"

#include "core/Utf8.h"

namespace CvGui {

std::string_view DrawnText(std::string_view text) {
    return Utf8::Cut(text, MaxDrawnTextBytes);
}

} // namespace CvGui
