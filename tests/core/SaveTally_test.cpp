// The tally of a save being written refuses its CBOR exactly where the
// loader refuses it, however the bytes are cut into pieces as they are
// written, and refuses a head announcing more than fits before what it
// announces has come.

#include "core/SaveTally.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/CborDocument.h"
#include "core/SavedGameExceptions.h"

namespace {

using Json = nlohmann::json;
using Bound = SavedGamePastBoundException::Bound;

// The bound the tally refuses the bytes at, fed in pieces of that many
// bytes; none when it takes them all.
std::optional<Bound> TallyRefusal(const std::vector<std::uint8_t>& bytes,
                                  const JsonUtils::SaveFileLimits& limits, size_t piece) {
    SaveTally tally(limits);
    try {
        for (size_t at = 0; at < bytes.size(); at += piece)
            tally.Add(bytes.data() + at, std::min(piece, bytes.size() - at));
    } catch (const SavedGamePastBoundException& e) {
        EXPECT_EQ(e.limit, e.bound == Bound::Bytes    ? limits.bytes
                           : e.bound == Bound::Values ? limits.values
                                                      : limits.nesting);
        return e.bound;
    }
    return std::nullopt;
}

// Whether the loader takes the CBOR payload under the limits.
bool LoaderTakes(const std::vector<std::uint8_t>& bytes, const JsonUtils::SaveFileLimits& limits) {
    if (bytes.size() > limits.bytes)
        return false;
    try {
        CborDocument::Decode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                             {limits.values, limits.nesting});
        return true;
    } catch (const CborDocument::Refused&) {
        return false;
    }
}

} // namespace

// A document of every form a save holds, its heads of every width, a
// string longer than the writer's pieces, the values and nesting counted by
// hand: the document 1, "bodies" 1 + 300 records of 5 (the record, "pos" and
// its numbers), "name" 1, "big" 1, "flags" 4, "ints" 10, "floats" 4,
// "empty" 1, "nested" 4 (its object, "a", "b" and the array in it); nested
// 5 deep through "nested", 4 through the records.
TEST(SaveTally, RefusesWhereTheLoaderDoesHoweverTheBytesArePieced) {
    Json records = Json::array();
    for (int i = 0; i < 300; ++i)
        records.push_back({{"pos", {i * 0.1, -i, 1.5}}});
    const Json document = {
        {"bodies", records},
        {"name", "\xC3\xA9"},
        {"big", std::string(70000, 'b')},
        {"flags", {true, false, nullptr}},
        {"ints", {0, 23, 24, 255, 256, 65536, -1, -25, 4294967296}},
        {"floats", {1.5, 0.1, -1e300}},
        {"empty", Json::object()},
        {"nested", {{"a", {{"b", Json::array({Json::array()})}}}}},
    };
    const std::vector<std::uint8_t> cbor = Json::to_cbor(document);
    const JsonUtils::SaveFileLimits exact{cbor.size(), 1 + 1501 + 1 + 1 + 4 + 10 + 4 + 1 + 4, 5};
    const struct {
        const char* what;
        JsonUtils::SaveFileLimits limits;
        std::optional<Bound> refusal;
    } cases[] = {
        {"at every bound", exact, std::nullopt},
        {"a byte short", {exact.bytes - 1, exact.values, exact.nesting}, Bound::Bytes},
        {"a value short", {exact.bytes, exact.values - 1, exact.nesting}, Bound::Values},
        {"a level short", {exact.bytes, exact.values, exact.nesting - 1}, Bound::Nesting},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LoaderTakes(cbor, c.limits), !c.refusal);
        for (const size_t piece : {cbor.size(), size_t(1), size_t(7), size_t(65536)}) {
            SCOPED_TRACE(piece);
            EXPECT_EQ(TallyRefusal(cbor, c.limits, piece), c.refusal);
        }
    }
}

// A head whose string, array or map cannot fit is refused on its own: the
// bytes or values it announces have not been written yet.
TEST(SaveTally, RefusesAnnouncedContentsBeforeTheyCome) {
    const std::vector<std::uint8_t> text = {0x79, 0x03, 0xE8};  // 1000 bytes to come
    const std::vector<std::uint8_t> array = {0x99, 0x03, 0xE8}; // 1000 elements
    const std::vector<std::uint8_t> map = {0xB9, 0x01, 0xF4};   // 500 entries
    const struct {
        const char* what;
        std::vector<std::uint8_t> head;
        JsonUtils::SaveFileLimits limits;
        std::optional<Bound> refusal;
    } cases[] = {
        {"text that fits", text, {1003, 10, 10}, std::nullopt},
        {"text a byte too long", text, {1002, 10, 10}, Bound::Bytes},
        {"array that fits", array, {4000, 1001, 10}, std::nullopt},
        {"array a value too long", array, {4000, 1000, 10}, Bound::Values},
        {"map that fits", map, {4000, 501, 10}, std::nullopt},
        {"map a value too long", map, {4000, 500, 10}, Bound::Values},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TallyRefusal(c.head, c.limits, 1), c.refusal);
    }
}
