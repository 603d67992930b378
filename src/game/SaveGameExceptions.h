#pragma once

// What saving and loading a game can raise besides SavedGameCorruptException
// (core/SavedGameExceptions.h). The script bindings turn each into an error
// with its language string.

#include <exception>
#include <string>

// The current game cannot be saved as it stands; no file is touched.
struct CannotSaveCurrentGameState : std::exception {};

struct CannotSaveInHyperspace : CannotSaveCurrentGameState {
    const char* what() const noexcept override { return "cannot save in hyperspace"; }
};

struct CannotSaveDeadPlayer : CannotSaveCurrentGameState {
    const char* what() const noexcept override { return "cannot save a dead player"; }
};

// A save file that cannot be opened: missing, unreadable, or a name that
// leads out of the save folder. Carries the save name.
struct CouldNotOpenFileException : std::exception {
    explicit CouldNotOpenFileException(std::string name) : name(std::move(name)) {}
    const char* what() const noexcept override { return "could not open file"; }
    std::string name;
};

// The save could not be written; the previous save of that name is kept.
struct CouldNotWriteToFileException : std::exception {
    const char* what() const noexcept override { return "could not write to file"; }
};
