/*
 * Reads and checks the few values that describe a save, without building its game. Parts is the
 * pattern for reading only those values; Check runs the version, time and info readers on a
 * document, and Compatible turns its refusals into a plain answer.
 */
#include "game/SaveSummary.h"

#include "core/DateTime.h"
#include "core/SaveReaders.h"
#include "core/SavedGameExceptions.h"
#include "game/SaveGameManager.h"
#include "ship/ShipType.h"

using Json = nlohmann::json;

namespace {

// An absent key is accepted, a present one must pass SaveRead::Text. The default for where is
// evaluated at the call, so it names the caller's line, not this helper's.
std::optional<std::string> OptionalText(const Json& info, const char* key,
                                        std::source_location where = std::source_location::current()) {
    if (!info.contains(key))
        return std::nullopt;
    return SaveRead::Text(info, key, where);
}

} // namespace

namespace SaveSummary {

// A field read below must be listed here as well, or a document read through this pattern lacks
// it.
const Json& Parts() {
    static const Json parts = {
        {"time", true},
        {"version", true},
        {"game_info",
         {{"system", true},
          {"ship", true},
          {"flight_state", true},
          {"credits", true},
          {"docked_at", true},
          {"shipHull", true},
          {"shipName", true},
          {"character", true},
          {"duration", true}}},
    };
    return parts;
}

int64_t Version(const Json& document) {
    const auto version = document.find("version");
    if (version == document.end())
        throw SavedGameCorruptException("the save has no \"version\"");
    // 92 passes; 92.0 and "92" are refused, being a float and a string in JSON.
    if (!version->is_number_integer())
        throw SavedGameCorruptException("\"version\" = " + SaveRead::Shown(*version) + " is no whole number");
    return version->get<int64_t>();
}

double Time(const Json& document) {
    return SaveRead::Finite(document, "time", -Time::kGameTimeLimit, Time::kGameTimeLimit);
}

Info ReadInfo(const Json& document) {
    const Json& info = SaveRead::Object(document, "game_info");
    Info read;
    read.system = SaveRead::Text(info, "system");
    read.ship = SaveRead::Text(info, "ship");
    // Needs the ship types loaded beforehand, since an unknown type counts as corruption.
    if (!ShipType::FindDefinition(read.ship))
        throw SavedGameCorruptException("its ship's type \"ship\" = " + SaveRead::Shown(info.at("ship")) +
                                        " is none of the " + std::to_string(ShipType::definitions.size()) +
                                        " ship types this game has");
    read.flightState = SaveRead::Text(info, "flight_state");
    read.credits = SaveRead::FiniteFloat(info, "credits");
    read.dockedAt = OptionalText(info, "docked_at");
    read.shipHull = OptionalText(info, "shipHull");
    read.shipName = OptionalText(info, "shipName");
    read.character = OptionalText(info, "character");
    if (info.contains("duration"))
        read.duration = SaveRead::Finite(info, "duration");
    return read;
}

// The version comes first, so that a save of version 91 is refused for its version and not for
// fields that differ.
void Check(const Json& document) {
    const int64_t version = Version(document);
    if (version != SaveGameManager::CurrentSaveVersion())
        throw SavedGameWrongVersionException("\"version\" = " + std::to_string(version) +
                                             " is not this program's " +
                                             std::to_string(SaveGameManager::CurrentSaveVersion()));
    // Both results are dropped; the calls matter for what they throw.
    Time(document);
    ReadInfo(document);
}

// Only the two refusals become false; other exceptions pass through to the caller.
bool Compatible(const Json& document) {
    try {
        Check(document);
        return true;
    } catch (const SavedGameCorruptException&) {
        return false;
    } catch (const SavedGameWrongVersionException&) {
        return false;
    }
}

} // namespace SaveSummary
