// The list of saves and the load judge a save by the same readers: a save
// whose summary, time or version either would refuse is shown as not
// compatible by the list, read the way the list reads it, and refused by
// the load; one whose summary both take is shown as compatible and loads.

#include "SaveGameTest.h"

#include <functional>
#include <limits>

#include "core/DateTime.h"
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
