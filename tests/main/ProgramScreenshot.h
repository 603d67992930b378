#pragma once

// Screenshots of the program's window, taken with its own shortcut and read
// back from the user folder.

#include "PngImage.h"
#include "ProgramWindow.h"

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

// Takes a screenshot with Ctrl+Print Screen and reads it back; an empty
// image when none came.
inline Image Screenshot(const OwnDisplay& display, const ProgramRun& run) {
    const size_t from = LogSize(run);
    if (InWindow(display, run, {"key", "ctrl+Print"}) != 0 || !WaitForLogText(run, " saved", from))
        return {};
    return ScreenshotSince(run, from);
}
