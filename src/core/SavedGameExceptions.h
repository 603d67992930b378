#pragma once

#include "core/SavedGameCorruptException.h"

#include <cstddef>
#include <exception>
#include <string>

// Raised when a save names a galaxy generator name or version that does not
// exist; with the value and the one this program has, where the check says.
struct SavedGameWrongVersionException : std::exception {
    explicit SavedGameWrongVersionException(std::string detail = {}) : detail(std::move(detail)) {}
    const char* what() const noexcept override { return "saved game has the wrong version"; }
    std::string detail;
};

// Raised while a save is built from a game that no load would take back (a
// body whose position or motion is not a number): nothing is written.
struct SavedGameUnloadableException : std::exception {
    const char* what() const noexcept override { return "the game's state cannot be saved"; }
};

// Raised while a save is made when it would pass a bound that its load
// keeps: the file's (JsonUtils::SaveFileLimits) or the nesting of the
// scripts' tables; which bound, and its number. The save is refused before
// the old one of its name is replaced.
struct SavedGamePastBoundException : SavedGameUnloadableException {
    enum class Bound { Bytes, Values, Nesting };
    SavedGamePastBoundException(Bound bound, std::size_t limit) : bound(bound), limit(limit) {}
    const char* what() const noexcept override { return "the saved game would pass a bound of its load"; }
    Bound bound;
    std::size_t limit;
};

// Raised while a save is made when the scripts' state holds a value no save
// holds (a function, a coroutine, an engine value of a class without a saved
// form): where the scripts keep it ("BodyComponent.w.fire") and what it is.
// The save is refused before the old one of its name is replaced, rather
// than written without the value.
struct SavedGameUnsavableValueException : SavedGameUnloadableException {
    SavedGameUnsavableValueException(std::string path, std::string kind)
        : path(std::move(path)), kind(std::move(kind)) {}
    const char* what() const noexcept override { return "the scripts keep a value a saved game cannot hold"; }
    std::string path;
    std::string kind;
};
