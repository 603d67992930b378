#pragma once

#include <exception>

// Raised by the readers of saved games.
struct SavedGameCorruptException : std::exception {
    const char* what() const noexcept override { return "saved game is corrupt"; }
};

struct SavedGameWrongVersionException : std::exception {
    const char* what() const noexcept override { return "saved game has the wrong version"; }
};
