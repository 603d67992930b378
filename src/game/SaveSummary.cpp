#include "game/SaveSummary.h"

#include "core/DateTime.h"
#include "core/SaveReaders.h"
#include "core/SavedGameCorruptException.h"
#include "game/SaveGameManager.h"
#include "ship/ShipType.h"

using Json = nlohmann::json;

namespace {

const std::string& Text(const Json& info, const char* key) {
    const auto it = info.find(key);
    if (it == info.end() || !it->is_string())
        throw SavedGameCorruptException();
    return it->get_ref<const std::string&>();
}

std::optional<std::string> OptionalText(const Json& info, const char* key) {
    if (!info.contains(key))
        return std::nullopt;
    return Text(info, key);
}

} // namespace

namespace SaveSummary {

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
    if (version == document.end() || !version->is_number_integer())
        throw SavedGameCorruptException();
    return version->get<int64_t>();
}

double Time(const Json& document) {
    return SaveRead::Finite(document, "time", -Time::kGameTimeLimit, Time::kGameTimeLimit);
}

Info ReadInfo(const Json& document) {
    const Json& info = SaveRead::Object(document, "game_info");
    Info read;
    read.system = Text(info, "system");
    read.ship = Text(info, "ship");
    if (!ShipType::FindDefinition(read.ship))
        throw SavedGameCorruptException();
    read.flightState = Text(info, "flight_state");
    read.credits = SaveRead::FiniteFloat(info, "credits");
    read.dockedAt = OptionalText(info, "docked_at");
    read.shipHull = OptionalText(info, "shipHull");
    read.shipName = OptionalText(info, "shipName");
    read.character = OptionalText(info, "character");
    if (info.contains("duration"))
        read.duration = SaveRead::Finite(info, "duration");
    return read;
}

bool Compatible(const Json& document) {
    try {
        Time(document);
        ReadInfo(document);
        return Version(document) == SaveGameManager::CurrentSaveVersion();
    } catch (const SavedGameCorruptException&) {
        return false;
    }
}

} // namespace SaveSummary
