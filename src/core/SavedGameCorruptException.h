#pragma once

#include <exception>
#include <source_location>
#include <string>
#include <utility>

// Raised by save readers for malformed data. It carries why, when the check
// can say (the field, the bound passed, the JSON library's message), and
// where the check stands in the source, so that a refused load's log line
// names what refused it; and, where the check has them, the player's words
// for what is wrong, which the player is told in place of the detail.
struct SavedGameCorruptException : std::exception {
    explicit SavedGameCorruptException(std::string detail = {},
                                       std::source_location check = std::source_location::current())
        : detail(std::move(detail)), check(check) {}
    SavedGameCorruptException(std::string detail, std::string told,
                              std::source_location check = std::source_location::current())
        : detail(std::move(detail)), told(std::move(told)), check(check) {}
    const char* what() const noexcept override { return "saved game is corrupt"; }
    // "<detail> (<file>:<line>)", the file's path from the folder "src" on;
    // just the place when the check gave no detail.
    std::string Reason() const;

    std::string detail;
    std::string told;
    std::source_location check;
};
