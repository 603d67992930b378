#pragma once

// What the list of saves shows of a save, read as the save's load reads it:
// its version, its game time and its summary ("game_info"). The list judges
// a save by these readers and the load refuses a save by the same ones, so
// that no save the list shows as compatible is refused by its load for them,
// nor the other way round. Any thread, once the ship types are loaded.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace SaveSummary {

// The fields of "game_info" (see Game::ToJson); the optional ones only when
// the save holds them.
struct Info {
    std::string system;
    std::string ship;
    std::string flightState;
    float credits = 0;
    std::optional<std::string> dockedAt;
    std::optional<std::string> shipHull;
    std::optional<std::string> shipName;
    std::optional<std::string> character;
    std::optional<double> duration;
};

// The parts of a save these readers read, as a pattern that reads them
// alone (core/JsonSelect.h).
const nlohmann::json& Parts();

// "version", which must be an integer; SavedGameCorruptException else.
int64_t Version(const nlohmann::json& document);
// "time", game time within the calendar's ends; SavedGameCorruptException
// else.
double Time(const nlohmann::json& document);
// "game_info", an object whose fields have their kinds and whose ship is a
// defined ship type; SavedGameCorruptException else.
Info ReadInfo(const nlohmann::json& document);

// Checks what the list of saves judges a save by: that its version is this
// program's (SavedGameWrongVersionException else) and that its time and
// summary read (SavedGameCorruptException else), each refusal naming the
// field, its value and the bound it passed.
void Check(const nlohmann::json& document);

// Whether the list of saves shows the save as one to load: whether Check
// passes. Its load refuses every save this answers false for, before the
// game in progress is touched, and may refuse others for what the list does
// not read (its world).
bool Compatible(const nlohmann::json& document);

} // namespace SaveSummary
