#pragma once

// Screenshots of the running program, taken with its own shortcut and read
// back, and the screen positions a test's module reports in the log.

#include "PngImage.h"
#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <algorithm>
#include <cstdio>
#include <string>

// The last screenshot the program saved past the log's first `from` bytes.
inline Image ScreenshotSince(const ProgramRun& run, size_t from) {
    const std::string log = run.UserFile("output.txt");
    const size_t at = log.rfind("Screenshot screenshots/");
    if (at == std::string::npos || at < from)
        return {};
    const size_t start = at + std::string("Screenshot ").size();
    return LoadPng(run.UserDir() + "/" + log.substr(start, log.find(" saved", start) - start));
}

// Takes a screenshot with Ctrl+Print Screen and reads it back.
inline Image Screenshot(const OwnDisplay& display, const ProgramRun& run) {
    const size_t from = LogSize(run);
    if (InWindow(display, run, {"key", "ctrl+Print"}) != 0 || !WaitForLogText(run, " saved", from))
        return {};
    return ScreenshotSince(run, from);
}

// The screen position a module reported with a line "<line> at X Y".
inline bool ReportedAt(const ProgramRun& run, const std::string& line, int* x, int* y) {
    const std::string log = run.UserFile("output.txt");
    const size_t at = log.rfind(line + " at ");
    return at != std::string::npos && std::sscanf(log.c_str() + at + line.size(), " at %d %d", x, y) == 2;
}

// Summed over a square round (x, y): how much more of a colour measure
// `after` shows than `before`, pixel by pixel, counting only gains.
template <typename Measure>
inline long Gain(const Image& before, const Image& after, int x, int y, int half, Measure measure) {
    long sum = 0;
    for (int py = std::max(0, y - half); py < std::min(after.height, y + half); ++py)
        for (int px = std::max(0, x - half); px < std::min(after.width, x + half); ++px)
            sum += std::max(0, measure(after.At(px, py)) - measure(before.At(px, py)));
    return sum;
}
