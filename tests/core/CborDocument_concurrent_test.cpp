#include "core/CborDocument.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CborSplit.h"
#include "core/TaskGraph.h"

using Json = nlohmann::json;

namespace {

const CborDocument::Limits noLimits{10000000, 512};

// A save-like document whose body list takes most of its bytes, well past
// the size that is split: records of every form, one a long string.
std::string LongListCbor() {
    Json bodies = Json::array();
    for (int i = 0; i < 4000; ++i)
        bodies.push_back({{"index", i},
                          {"label", "body number " + std::to_string(i) + " of a long list"},
                          {"pos", {i * 0.5, -i, 1e300}},
                          {"flags", {true, false, nullptr}},
                          {"ship", {{"hull", 100 - i % 7}, {"cargo", Json::array()}}}});
    const Json document = {
        {"version", 92}, {"space", {{"bodies", bodies}, {"frames", {1, 2, 3}}}}, {"z", "end"}};
    const std::vector<std::uint8_t> bytes = Json::to_cbor(document);
    return std::string(bytes.begin(), bytes.end());
}

// The same list as an indefinite-length array (head 0x9F ... break).
std::string IndefiniteList(const std::string& cbor) {
    const auto array = CborSplit::FindLongestArray(cbor, noLimits.values, noLimits.nesting);
    const std::size_t firstElement = array->elements.front();
    return cbor.substr(0, array->head) + char(0x9F) + cbor.substr(firstElement, array->end - firstElement) +
           char(0xFF) + cbor.substr(array->end);
}

// The library's reader as the yardstick, as for the serial decode: the same
// tree (dumped, which tells integer kinds apart) or the same error message.
std::string SplitOutcome(const std::string& bytes, const CborDocument::Limits& limits, TaskGraph* graph) {
    try {
        const Json document = graph ? CborDocument::Decode(bytes, limits, *graph) : Json::from_cbor(bytes);
        return document.dump();
    } catch (const std::exception& e) {
        return std::string("error: ") + e.what();
    }
}

} // namespace

// Decoded by the workers and the main thread together, a document is the
// library's, whole or damaged in any run, with no worker, one or three.
TEST(CborDocumentConcurrent, SplitDecodeIsTheLibrarysDocument) {
    const std::string whole = LongListCbor();
    ASSERT_GT(whole.size(), CborDocument::ParallelBytes);
    const auto array = CborSplit::FindLongestArray(whole, noLimits.values, noLimits.nesting);
    ASSERT_TRUE(array);
    const std::vector<std::size_t>& at = array->elements;
    // An element whose first key ("flags") is a byte string: the walk takes
    // it, the reader refuses it; in the main thread's run or a worker's.
    const auto binaryKey = [&](std::size_t element) {
        std::string bytes = whole;
        EXPECT_EQ(bytes[at[element] + 1], char(0x65));
        bytes[at[element] + 1] = char(0x45);
        return bytes;
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"whole", whole},
        {"indefinite list", IndefiniteList(whole)},
        {"a binary key in the first element", binaryKey(0)},
        {"a binary key in the last element", binaryKey(at.size() - 2)},
        {"a tag in a late element",
         whole.substr(0, at[at.size() - 3]) + char(0xC1) + whole.substr(at[at.size() - 3])},
        {"cut in the middle of the list", whole.substr(0, at[at.size() / 2] + 3)},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases)
        expected.push_back(SplitOutcome(c.bytes, noLimits, nullptr));
    for (unsigned workers : {0u, 1u, 3u}) {
        TaskGraph graph;
        graph.SetWorkerThreads(workers);
        for (std::size_t i = 0; i < std::size(cases); ++i)
            EXPECT_EQ(SplitOutcome(cases[i].bytes, noLimits, &graph), expected[i])
                << cases[i].what << " with " << workers << " workers";
    }
}

// A chunk of an indefinite-length string that is itself of indefinite
// length, which the library's reader would take by recursion, is refused as
// the serial decode refuses it, wherever it lies in the split list.
TEST(CborDocumentConcurrent, SplitDecodeRefusesIndefiniteStringsInsideOneAnother) {
    const std::string whole = LongListCbor();
    const auto array = CborSplit::FindLongestArray(whole, noLimits.values, noLimits.nesting);
    ASSERT_TRUE(array);
    const std::vector<std::size_t>& at = array->elements;
    TaskGraph graph;
    graph.SetWorkerThreads(1);
    for (std::size_t element : {std::size_t(0), at.size() / 2, at.size() - 2}) {
        // The element's first key, "flags", as the one chunk of indefinite
        // text inside indefinite text: the library's reader reads the same
        // document from it.
        const std::size_t key = at[element] + 1;
        ASSERT_EQ(whole.substr(key, 6), std::string("\x65") + "flags");
        const std::string bytes =
            whole.substr(0, key) + "\x7F\x7F" + whole.substr(key, 6) + "\xFF\xFF" + whole.substr(key + 6);
        ASSERT_EQ(Json::from_cbor(bytes), Json::from_cbor(whole));
        const auto refusal = [&](TaskGraph* with) {
            try {
                with ? CborDocument::Decode(bytes, noLimits, *with) : CborDocument::Decode(bytes, noLimits);
            } catch (const Json::parse_error& e) {
                return std::string(e.what());
            }
            return std::string("decoded");
        };
        const std::string serial = refusal(nullptr);
        EXPECT_NE(serial.find("parse_error.113"), std::string::npos) << serial;
        EXPECT_EQ(refusal(&graph), serial) << "element " << element;
    }
}

// The limits hold as in the serial decode: at the limit the document
// decodes, one value fewer or one level less and it is refused, saying which.
TEST(CborDocumentConcurrent, SplitDecodeKeepsTheLimits) {
    const std::string whole = LongListCbor();
    TaskGraph graph;
    graph.SetWorkerThreads(1);
    const Json expected = Json::from_cbor(whole);
    // Values: every node of the tree, keys not counted; levels: the root
    // object, "space", the list, a body, its "ship" and that one's "cargo".
    std::size_t values = 0;
    const auto count = [&](const Json& node, const auto& self) -> void {
        ++values;
        if (node.is_structured())
            for (const Json& child : node)
                self(child, self);
    };
    count(expected, count);
    const std::size_t levels = 6;
    EXPECT_EQ(CborDocument::Decode(whole, {values, levels}, graph), expected);
    const std::pair<CborDocument::Limits, const char*> refused[] = {
        {{values - 1, levels}, "the document holds too many values"},
        {{values, levels - 1}, "the document nests too deeply"},
    };
    for (const auto& [limits, message] : refused) {
        try {
            CborDocument::Decode(whole, limits, graph);
            ADD_FAILURE() << message << ": decoded";
        } catch (const CborDocument::Refused& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
}
