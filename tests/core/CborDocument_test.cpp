#include "core/CborDocument.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../support/ByteString.h"

using Json = nlohmann::json;

namespace {

const CborDocument::Limits unlimited{1000000, 512};

// The same tree: types (unsigned and signed integers apart), strings, and
// floating-point values bit for bit, so that NaNs compare too.
bool SameTree(const Json& a, const Json& b) {
    if (a.type() != b.type() || a.size() != b.size())
        return false;
    if (a.is_number_float()) {
        const double x = a.get<double>(), y = b.get<double>();
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    if (a.is_object()) {
        for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
            if (i.key() != j.key() || !SameTree(*i, *j))
                return false;
        return true;
    }
    if (a.is_array()) {
        for (size_t i = 0; i < a.size(); ++i)
            if (!SameTree(a[i], b[i]))
                return false;
        return true;
    }
    return a == b;
}

// The library's own reader is the yardstick: the same tree, or the same
// error message (which carries the byte position).
void ExpectAsLibrary(const std::string& bytes, const std::string& what) {
    std::string expectedError, error;
    Json expected, decoded;
    try {
        expected = Json::from_cbor(bytes);
    } catch (const Json::exception& e) {
        expectedError = e.what();
    }
    try {
        decoded = CborDocument::Decode(bytes, unlimited);
    } catch (const Json::exception& e) {
        error = e.what();
    }
    EXPECT_EQ(error, expectedError) << what;
    EXPECT_TRUE(SameTree(decoded, expected))
        << what << ": " << decoded.dump() << " against " << expected.dump();
}

// The CBOR form of a document like a save's: nested objects and arrays,
// every number form, short and long keys and strings, binary.
std::string SampleCbor() {
    Json sample = Json::parse(R"({"version":92,"space":{"bodies":[{"index_for_frame":1,"pos":[1.5,-2,3e300],
        "label":"a label longer than fifteen bytes","flags":[true,false,null]}]},
        "counts":[0,23,24,255,256,65535,65536,4294967295,4294967296,-1,-24,-25,-256,-257,-65537,-4294967297]})");
    sample["blob"] = Json::binary({1, 2, 3});
    const std::vector<std::uint8_t> bytes = Json::to_cbor(sample);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

TEST(CborDocument, DecodesAsTheLibraryDoes) {
    const std::pair<std::string, std::string> cases[] = {
        {"the sample", SampleCbor()},
        {"largest integers", Bytes({0x82, 0x1B, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x3B, 0xFF,
                                    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"half floats: normal, subnormal, infinity, NaN, negative zero",
         Bytes({0x85, 0xF9, 0x3C, 0x00, 0xF9, 0x00, 0x01, 0xF9, 0x7C, 0x00, 0xF9, 0x7E, 0x00, 0xF9, 0x80,
                0x00})},
        {"single float", Bytes({0xFA, 0x47, 0xC3, 0x50, 0x00})},
        {"indefinite text of chunks", Bytes({0x7F, 0x61, 'a', 0x60, 0x62, 'c', 'd', 0xFF})},
        {"strings and numbers whose bytes look like indefinite heads",
         Bytes({0x84, 0x62, 0x7F, 0x7F, 0x42, 0x5F, 0x5F, 0x19, 0x7F, 0x7F, 0xFB, 0x7F, 0x7F, 0x7F, 0x7F,
                0x7F, 0x7F, 0x7F, 0x7F})},
        {"an indefinite binary chunk in indefinite text", Bytes({0x7F, 0x5F, 0xFF, 0xFF})},
        {"an indefinite text chunk in indefinite binary", Bytes({0x5F, 0x7F, 0xFF, 0xFF})},
        {"indefinite binary", Bytes({0x5F, 0x41, 1, 0x42, 2, 3, 0xFF})},
        {"indefinite array and map", Bytes({0xBF, 0x61, 'a', 0x9F, 1, 2, 0xFF, 0x61, 'b', 0xF6, 0xFF})},
        {"keys out of order", Bytes({0xA3, 0x61, 'b', 1, 0x61, 'a', 2, 0x61, 'c', 3})},
        {"a key again takes the later value", Bytes({0xA3, 0x61, 'b', 1, 0x61, 'a', 2, 0x61, 'b', 0x80})},
        {"the largest array length reads as indefinite",
         Bytes({0x9B, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0xFF})},
        {"a string longer than its input",
         Bytes({0x7B, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a'})},
        {"an array longer than its input", Bytes({0x9A, 0xFF, 0xFF, 0xFF, 0xFF, 1})},
        {"a map key that is no string", Bytes({0xA1, 0x01, 0x02})},
        {"a text chunk that is no text", Bytes({0x7F, 0x41, 'a', 0xFF})},
        {"a binary chunk that is no binary", Bytes({0x5F, 0x61, 'a', 0xFF})},
        {"tagged item", Bytes({0xC1, 0x01})},
        {"reserved integer length", Bytes({0x1C})},
        {"reserved string length", Bytes({0x7C})},
        {"indefinite integer", Bytes({0x1F})},
        {"break outside an indefinite item", Bytes({0x81, 0xFF})},
        {"undefined", Bytes({0xF7})},
        {"simple value", Bytes({0xF8, 0x20})},
        {"bytes after the document", Bytes({0xA0, 0x00})},
        {"empty input", ""},
    };
    for (const auto& [what, bytes] : cases)
        ExpectAsLibrary(bytes, what);
}

// Every way a document can end early: each prefix of the sample fails where
// and as the library's reader fails.
TEST(CborDocument, TruncatedDocumentsFailAsTheLibraryFails) {
    const std::string whole = SampleCbor();
    for (size_t size = 0; size < whole.size(); ++size)
        ExpectAsLibrary(whole.substr(0, size), "prefix of " + std::to_string(size) + " bytes");
}

// Damage anywhere: bytes replaced, inserted, dropped or made into heads of
// indefinite or long items, from a fixed seed.
TEST(CborDocument, DamagedDocumentsDecodeAsTheLibraryDecodes) {
    const std::string whole = SampleCbor();
    const int heads[] = {0x1B, 0x3B, 0x5F, 0x7B, 0x7F, 0x9B, 0x9F, 0xBB, 0xBF, 0xC0, 0xF9, 0xFA, 0xFF};
    std::mt19937 random(56);
    for (int round = 0; round < 1000; ++round) {
        std::string bytes = whole;
        for (int change = 0; change < 3; ++change) {
            const size_t at = random() % bytes.size();
            switch (random() % 4) {
            case 0:
                bytes[at] = char(random());
                break;
            case 1:
                bytes.insert(bytes.begin() + long(at), char(random()));
                break;
            case 2:
                bytes.erase(bytes.begin() + long(at));
                break;
            default:
                bytes[at] = char(heads[random() % std::size(heads)]);
            }
        }
        ExpectAsLibrary(bytes, "round " + std::to_string(round));
    }
}

// The limits: at each limit a document decodes; one past it is refused,
// saying which limit, before the memory a length promises is taken.
TEST(CborDocument, RefusesDocumentsPastTheirLimits) {
    // Eleven values: the map, the array and its nine elements.
    const std::string eleven = Bytes({0xA1, 0x61, 'a', 0x89, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    EXPECT_EQ(CborDocument::Decode(eleven, {11, 2})["a"].size(), 9u);
    EXPECT_THROW(
        {
            try {
                CborDocument::Decode(eleven, {10, 2});
            } catch (const CborDocument::Refused& e) {
                EXPECT_STREQ(e.what(), "the document holds too many values");
                throw;
            }
        },
        CborDocument::Refused);

    const auto nested = [](size_t depth) { return std::string(depth, char(0x81)) + char(0x01); };
    EXPECT_NO_THROW(CborDocument::Decode(nested(512), unlimited));
    EXPECT_THROW(
        {
            try {
                CborDocument::Decode(nested(513), unlimited);
            } catch (const CborDocument::Refused& e) {
                EXPECT_STREQ(e.what(), "the document nests too deeply");
                throw;
            }
        },
        CborDocument::Refused);

    // Four billion elements promised, three bytes given: an early end, not
    // an allocation of 64 gigabytes.
    EXPECT_THROW(CborDocument::Decode(Bytes({0x9A, 0xFF, 0xFF, 0xFF, 0xFF, 0xF6, 0xF6, 0xF6}), unlimited),
                 Json::parse_error);
}

// A chunk of an indefinite-length string must have a definite length: one
// that is indefinite itself is refused where it starts, however deep the
// nesting goes, instead of being read by recursion as deep as the input.
TEST(CborDocument, RefusesIndefiniteStringsInsideOneAnother) {
    const auto repeated = [](int head, size_t times) { return std::string(times, char(head)); };
    const std::string text = "syntax error while parsing CBOR string: ";
    const std::string binary = "syntax error while parsing CBOR binary: ";
    const std::string chunk = "expected a chunk of definite length; last byte: 0x";
    struct Case {
        const char* what;
        std::string bytes;
        std::string message;
    };
    const Case cases[] = {
        {"text in text", Bytes({0x7F, 0x61, 'a', 0x7F, 0x61, 'b', 0xFF, 0xFF}),
         "at byte 4: " + text + chunk + "7F"},
        {"binary in binary", Bytes({0x5F, 0x5F, 0xFF, 0xFF}), "at byte 2: " + binary + chunk + "5F"},
        {"two million levels of text", repeated(0x7F, 2 << 20), "at byte 2: " + text + chunk + "7F"},
        {"two million levels of binary", repeated(0x5F, 2 << 20), "at byte 2: " + binary + chunk + "5F"},
        {"as a map key", Bytes({0xA1, 0x7F, 0x7F}) + repeated(0x7F, 100000),
         "at byte 3: " + text + chunk + "7F"},
        {"after other items",
         Bytes({0x83, 0x01, 0x7F, 0x61, 'a', 0xFF, 0x5F, 0x41, 0x7F, 0x5F}) + repeated(0x5F, 100000),
         "at byte 10: " + binary + chunk + "5F"},
    };
    for (const Case& c : cases) {
        try {
            CborDocument::Decode(c.bytes, unlimited);
            ADD_FAILURE() << c.what << ": decoded";
        } catch (const Json::parse_error& e) {
            EXPECT_EQ(std::string(e.what()), "[json.exception.parse_error.113] parse error " + c.message)
                << c.what;
        }
    }
}
