#pragma once

#include "core/SavedGameCorruptException.h"

#include <exception>

// Raised when a save names a galaxy generator name or version that does not exist.
struct SavedGameWrongVersionException : std::exception {
    const char* what() const noexcept override { return "saved game has the wrong version"; }
};

// Raised while a save is built from a game that no load would take back (a
// body whose position or motion is not a number): nothing is written.
struct SavedGameUnloadableException : std::exception {
    const char* what() const noexcept override { return "the game's state cannot be saved"; }
};
