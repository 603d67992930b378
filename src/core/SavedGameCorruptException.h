#pragma once

#include <exception>

// Raised by save readers for malformed data.
struct SavedGameCorruptException : std::exception {
    const char* what() const noexcept override { return "saved game is corrupt"; }
};
