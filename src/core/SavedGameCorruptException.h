#pragma once

#include <exception>
#include <source_location>
#include <string>
#include <utility>

// Raised by save readers for malformed data. It carries why, when the check
// can say (the field, the bound passed, the JSON library's message), and
// where the check stands in the source, so that a refused load's log line
// names what refused it.
struct SavedGameCorruptException : std::exception {
    explicit SavedGameCorruptException(std::string detail = {},
                                       std::source_location check = std::source_location::current())
        : detail(std::move(detail)), check(check) {}
    const char* what() const noexcept override { return "saved game is corrupt"; }
    // "<detail> (<file>:<line>)", the file's path from the folder "src" on;
    // just the place when the check gave no detail.
    std::string Reason() const;

    std::string detail;
    std::source_location check;
};
