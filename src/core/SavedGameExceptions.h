#pragma once

#include "core/SavedGameCorruptException.h"

#include <exception>

// Raised when a save names a galaxy generator name or version that does not exist.
struct SavedGameWrongVersionException : std::exception {
    const char* what() const noexcept override { return "saved game has the wrong version"; }
};
