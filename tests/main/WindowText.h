#pragma once

// The lines of white text of a window drawn in the default style (the
// performance window's), read off a screenshot.

#include "PngImage.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// A line of text on the screen: its rows.
struct TextBand {
    int top = 0, bottom = 0;
};

// Whether a pixel is a stroke of the window's white text: the scene shows
// only faintly through the window's background.
inline bool IsText(const uint8_t* p) {
    return std::min({p[0], p[1], p[2]}) > 160;
}

// The lines of text between columns x0 and x1 from row y0 to row y1 (past
// the last), top to bottom.
inline std::vector<TextBand> TextBands(const Image& image, int x0, int x1, int y0, int y1) {
    std::vector<TextBand> bands;
    bool inBand = false;
    for (int y = y0; y < y1; ++y) {
        bool text = false;
        for (int x = x0; x < x1 && !text; ++x)
            text = IsText(image.At(x, y));
        if (text && !inBand)
            bands.push_back({y, y + 1});
        else if (text)
            bands.back().bottom = y + 1;
        inBand = text;
    }
    return bands;
}
