// The list of saves and the load judge a save by the same readers: a save
// whose summary, time or version either would refuse is shown as not
// compatible by the list, read the way the list reads it, and refused by
// the load; one whose summary both take is shown as compatible and loads.

#include "SaveGameTest.h"

#include <functional>
#include <limits>

#include "core/DateTime.h"
#include "core/Lang.h"
#include "game/SaveSummary.h"

namespace {

// Whether the list shows the document, saved under the name, as compatible:
// read from the parts the list reads alone and from the whole document,
// which must agree.
bool Listed(const Json& document, const std::string& name) {
    const auto cbor = Json::to_cbor(document);
    std::ofstream(fs::path(SaveGameManager::GetSaveDirectory()) / name, std::ios::binary)
        << std::string(cbor.begin(), cbor.end());
    const bool listed = SaveSummary::Compatible(SaveGameManager::LoadGameParts(name, SaveSummary::Parts()));
    EXPECT_EQ(listed, SaveSummary::Compatible(document));
    return listed;
}

} // namespace

TEST_F(SaveGameTest, TheListAndTheLoadJudgeASaveAlike) {
    const Json good = SavedDocument();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        std::function<void(Json&)> change;
        bool taken;
    } cases[] = {
        {"a ship of no known type", [](Json& d) { d["game_info"]["ship"] = "no_such_ship"; }, false},
        {"a system that is a number", [](Json& d) { d["game_info"]["system"] = 7; }, false},
        {"a hull that is a number", [](Json& d) { d["game_info"]["shipHull"] = 7; }, false},
        {"a pilot that is a list", [](Json& d) { d["game_info"]["character"] = Json::array(); }, false},
        {"no flight state", [](Json& d) { d["game_info"].erase("flight_state"); }, false},
        {"credits that are a text", [](Json& d) { d["game_info"]["credits"] = "many"; }, false},
        {"credits past single precision", [](Json& d) { d["game_info"]["credits"] = 1e39; }, false},
        {"a duration that is no number", [nan](Json& d) { d["game_info"]["duration"] = nan; }, false},
        {"a summary that is a list", [](Json& d) { d["game_info"] = Json::array(); }, false},
        {"a time past the calendar", [](Json& d) { d["time"] = Time::kGameTimeLimit * 2; }, false},
        {"a time that is a text", [](Json& d) { d["time"] = "noon"; }, false},
        {"a version that is a fraction", [](Json& d) { d["version"] = 92.0; }, false},
        {"another version", [](Json& d) { d["version"] = 91; }, false},
        // What play writes: the optional fields absent, credits of any float.
        {"as saved", [](Json&) {}, true},
        {"flying, without a port", [](Json& d) { d["game_info"].erase("docked_at"); }, true},
        {"without the optional fields",
         [](Json& d) {
             for (const char* key : {"shipHull", "shipName", "character", "duration"})
                 d["game_info"].erase(key);
         },
         true},
        {"credits of a million", [](Json& d) { d["game_info"]["credits"] = 1234567.875; }, true},
    };
    std::vector<std::pair<std::string, Json>> refused, taken;
    for (const auto& c : cases) {
        Json document = good;
        c.change(document);
        EXPECT_EQ(Listed(document, Name("listed")), c.taken) << c.what;
        (c.taken ? taken : refused).emplace_back(c.what, document);
    }
    ExpectRefused(refused);
    ExpectLoads(taken);
}

// A summary's refusal names the field, its value and the bound it passed, in
// the log and in what the player is told under the refusal's first line;
// the player's game is not touched, as the save is refused as it is read.
TEST_F(SaveGameTest, SummaryRefusalsNameFieldValueAndBound) {
    // The texts the player is told, in English.
    Lang::MakeCore(Lang::GetResource("core", "en"));
    const Json good = SavedDocument();
    const struct {
        const char* what;
        std::function<void(Json&)> change;
        const char* detail;
        const char* told;
    } cases[] = {
        {"a ship of no known type", [](Json& d) { d["game_info"]["ship"] = "no_such_ship"; },
         "its ship's type \"ship\" = \"no_such_ship\" is none of the ", Lang::GAME_LOAD_CORRUPT},
        {"a system that is a number", [](Json& d) { d["game_info"]["system"] = 7; },
         "\"system\" is no text: 7", Lang::GAME_LOAD_CORRUPT},
        {"no flight state", [](Json& d) { d["game_info"].erase("flight_state"); },
         "\"flight_state\" is missing", Lang::GAME_LOAD_CORRUPT},
        {"a time past the calendar", [](Json& d) { d["time"] = 1e300; }, "\"time\" = 1e+300 is not within [",
         Lang::GAME_LOAD_CORRUPT},
        {"a version that is a fraction", [](Json& d) { d["version"] = 92.5; },
         "\"version\" = 92.5 is no whole number", Lang::GAME_LOAD_CORRUPT},
        {"another version", [](Json& d) { d["version"] = 91; }, "\"version\" = 91 is not this program's ",
         Lang::GAME_LOAD_WRONG_VERSION},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Json document = good;
        c.change(document);
        const auto cbor = Json::to_cbor(document);
        WriteBytes(Name("bad"), std::string(cbor.begin(), cbor.end()));
        try {
            SaveGameManager::ReadGame(Name("bad"));
            ADD_FAILURE() << "read";
        } catch (...) {
            const std::string told = SaveGameManager::LoadRefusal(Name("bad"));
            EXPECT_EQ(told.rfind(std::string(c.told) + "\n", 0), 0u) << told;
            EXPECT_NE(told.find(c.detail), std::string::npos) << "[" << told << "]";
        }
    }
}
