#pragma once

// Messages for the person at the terminal: logged at Info like every message
// of the command line, and shown on standard output (usage, version) or
// standard error (what went wrong).

#include "core/Log.h"

#include <fmt/printf.h>

#include <cstdio>
#include <string>

namespace Terminal {

void Write(FILE* stream, const std::string& text);

template <typename... Args>
void Out(const char* format, const Args&... args) {
    Write(stdout, fmt::sprintf(format, args...));
}

template <typename... Args>
void Error(const char* format, const Args&... args) {
    Write(stderr, fmt::sprintf(format, args...));
}

// While it lives, every Info line logged is also shown on the stream.
class Echo {
public:
    explicit Echo(FILE* stream);

private:
    ScopedConnection m_connection;
};

} // namespace Terminal
