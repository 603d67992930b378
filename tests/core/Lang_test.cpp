/*
 * Checks how language resources are read from JSON files, which English fallback stands in for a
 * bad language, and how the core text buffers are filled. The fixture puts a folder of test files
 * ahead of the other game data, and the tests then go through Lang as the engine would, comparing
 * the texts with the log lines that LogLines collects. The game data sources, the cache behind
 * GetResource and the core buffers outlive a single test, so the order of requests inside a test
 * matters.
 */
#include "core/Lang.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/FileSystem.h"
#include "core/FormatString.h"
#include "core/Log.h"

namespace {

// Collects the messages of one level logged while it lives.
struct LogLines {
    // The listener holds this object's address, so a LogLines must stay where it was built for as
    // long as it is connected.
    explicit LogLines(Log::Severity level) {
        connection = sigc::connection(Log::GetLog().listeners.connect(
            [this, level](Time::DateTime, Log::Severity l, std::string_view text) {
                if (l == level)
                    lines.emplace_back(text);
            }));
    }
    size_t Count(const std::string& line) const {
        return size_t(std::count(lines.begin(), lines.end(), line));
    }
    std::vector<std::string> lines;
    // Declared after lines, so it is destroyed first: the listener is gone before the vector it
    // appends to.
    ScopedConnection connection;
};

// The language files of the tests come first in the game data.
class LangTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Static, because the source is registered by address and is still read after this
        // function has returned.
        static FileSystem::FileSourceFS fixtures(CORVANE_TEST_DIR "/core/data/langfiles");
        FileSystem::gameDataFiles.PrependSource(&fixtures);
    }
};

} // namespace

TEST_F(LangTest, LoadKeepsGoodTokensAndReportsTheRest) {
    LogLines info(Log::Severity::Info);
    Lang::Resource resource("sample", "en");
    ASSERT_TRUE(resource.Load());
    EXPECT_TRUE(resource.loaded);

    // An empty text can still be a kept token: ONE_QUOTE is in the map, while EMPTY is reported
    // below and left out. The last literal is split because a hex escape takes in all hex digits
    // that follow, and the c of "code" is one. Comparing whole maps also catches a token that
    // should have been skipped.
    const std::map<std::string, std::string> expected = {
        {"SHIP", "Ship"},
        {"QUOTED", "Quoted"},
        {"ONE_QUOTE", ""},
        {"LINES", "one\ntwo\n"},
        {"TRAILING", "ends in \\"},
        {"DOUBLED", "a\\\nb \\t"},
        {"_under_1", "\xC3\x9Cn\xC3\xAF"
                     "code ok"},
    };
    EXPECT_EQ(resource.tokens, expected);

    // Reported in the byte order of the names.
    const std::string path = "lang/sample/en.json";
    // The empty name sorts first, and NO_MESSAGE comes before NULL_MESSAGE because 'O' is less
    // than 'U'.
    const std::vector<std::string> reports = {
        path + ": found empty token, skipping it",
        path + ": empty value for token 'EMPTY', skipping it",
        path + ": no 'message' key for token 'NO_MESSAGE', skipping it",
        path + ": no 'message' key for token 'NULL_MESSAGE', skipping it",
        path + ": no 'message' key for token 'NULL_VALUE', skipping it",
        path + ": value for token 'NUMBER' is not a string, skipping it",
        path + ": no 'message' key for token 'PLAIN', skipping it",
        path + ": invalid token 'X-Y', skipping it",
    };
    EXPECT_EQ(info.lines, reports);

    EXPECT_EQ(resource.Get("SHIP"), "Ship");
    // A skipped token reads like one that was never in the file: Get gives empty text for both.
    EXPECT_EQ(resource.Get("NUMBER"), "");
    EXPECT_EQ(&resource.Get("NOPE"), &resource.Get("ALSO_NOPE")); // one static empty text

    // Emptied first, so that a line found below can come only from the second Load.
    info.lines.clear();
    EXPECT_TRUE(resource.Load()); // loaded already: nothing is read again
    EXPECT_TRUE(info.lines.empty());
}

TEST_F(LangTest, MissingOrBadLanguagesFallBackToEnglish) {
    const struct {
        const char* language;
        std::vector<std::string> warnings;
    } cases[] = {
        {"zz",
         {"couldn't read language file 'lang/sample/zz.json'",
          "couldn't load language resource sample/zz, trying sample/en"}},
        {"xx", // not valid JSON
         {"error in JSON file '" CORVANE_TEST_DIR "/core/data/langfiles/lang/sample/xx.json': "
          "[json.exception.parse_error.101] parse error at line 2, column 1: syntax error while parsing "
          "object - unexpected end of input; expected '}'",
          "couldn't read language file 'lang/sample/xx.json'",
          "couldn't load language resource sample/xx, trying sample/en"}},
        {"arr", // not an object
         {"language file 'lang/sample/arr.json' does not hold an object of tokens",
          "couldn't load language resource sample/arr, trying sample/en"}},
        {"../../../tests/core/data/langfiles/lang/sample/de", // never becomes a path
         {"invalid language resource name 'sample/../../../tests/core/data/langfiles/lang/sample/de'",
          "couldn't load language resource sample/../../../tests/core/data/langfiles/lang/sample/de, trying "
          "sample/en"}},
    };
    // Requested first, so that the fallback is already cached and the cases log just their own
    // warnings. The reference is kept to the end: the address comparison proves that a failed
    // language yields this same object, not a copy of it.
    Lang::Resource& english = Lang::GetResource("sample", "en");
    ASSERT_TRUE(english.loaded);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        for (int request = 0; request < 2; ++request) { // tried again, warned again
            // A new collector for each request. The second one must see the full list again, which
            // shows that a failed language is not remembered as failed.
            LogLines warnings(Log::Severity::Warning);
            EXPECT_EQ(&Lang::GetResource("sample", c.language), &english);
            EXPECT_EQ(warnings.lines, c.warnings);
        }
    }
    EXPECT_EQ(english.language, "en");
    EXPECT_EQ(english.Get("SHIP"), "Ship");

    Lang::Resource& german = Lang::GetResource("sample", "de");
    EXPECT_EQ(german.Get("SHIP"), "Raumschiff"); // both from the file's patch
    EXPECT_EQ(german.Get("CARGO"), "Fracht");
    // A language that did load is cached, so a repeated request gives the same object.
    EXPECT_EQ(&Lang::GetResource("sample", "de"), &german);
    EXPECT_EQ(Lang::GetResource("sample", "pt_BR").Get("SHIP"), "Nave");
}

// The order of the cases matters. Asking for absent/fr also tries absent/en, and that empty
// English resource stays cached, so the second case expects no warnings at all. English has no
// further fallback, which is why its last warning names no language to try next.
TEST_F(LangTest, ResourceWithoutEnglishIsEmpty) {
    const struct {
        const char* name;
        const char* language;
        std::vector<std::string> warnings;
    } cases[] = {
        {"absent",
         "fr",
         {"couldn't read language file 'lang/absent/fr.json'",
          "couldn't load language resource absent/fr, trying absent/en",
          "couldn't read language file 'lang/absent/en.json'", "couldn't load language resource absent/en"}},
        {"absent", "en", {}}, // the English one cached by the request before
        {"missing",
         "en",
         {"couldn't read language file 'lang/missing/en.json'",
          "couldn't load language resource missing/en"}},
        {"../lang/sample",
         "en",
         {"invalid language resource name '../lang/sample/en'",
          "couldn't load language resource ../lang/sample/en"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "/" + c.language);
        LogLines warnings(Log::Severity::Warning);
        Lang::Resource& resource = Lang::GetResource(c.name, c.language);
        EXPECT_FALSE(resource.loaded);
        EXPECT_TRUE(resource.tokens.empty());
        // Holds for the "fr" request too: the caller gets the English resource, not an empty
        // French one.
        EXPECT_EQ(resource.language, "en");
        EXPECT_EQ(warnings.lines, c.warnings);
    }
}

TEST_F(LangTest, ListsLanguagesThatHaveAFile) {
    EXPECT_EQ(Lang::GetAvailableLanguages("listing"), (std::vector<std::string>{"de", "en"}));
    // The list goes by file names, not contents: arr and xx are in it although neither can be
    // loaded. The result is expected in sorted order.
    EXPECT_EQ(Lang::GetAvailableLanguages("sample"),
              (std::vector<std::string>{"arr", "de", "en", "pt_BR", "xx"}));
    EXPECT_TRUE(Lang::GetAvailableLanguages("absent").empty());
    // Names that would lead out of a resource's own folder list nothing, just like an unknown
    // name.
    EXPECT_TRUE(Lang::GetAvailableLanguages("..").empty());
    EXPECT_TRUE(Lang::GetAvailableLanguages("sample/..").empty());
}

// The core buffers are process-wide, so one test walks through their life.
TEST_F(LangTest, CoreBuffersFollowMakeCore) {
    // This is the state before the first MakeCore, so nothing else in the process may call
    // MakeCore before this test.
    EXPECT_EQ(Lang::GetCore().name, "core");
    EXPECT_EQ(Lang::GetCore().language, "<unknown>");
    EXPECT_STREQ(Lang::SHIP, "");
    EXPECT_STREQ(Lang::GAME_SAVE_INVALID_NAME, "");

    { // Nothing to load: every buffer shows its token's name, each reported once.
        LogLines info(Log::Severity::Info);
        Lang::Resource nothing("absent", "en");
        Lang::MakeCore(nothing);
        EXPECT_STREQ(Lang::SHIP, "SHIP");
        EXPECT_STREQ(Lang::LANG_NAME, "LANG_NAME");
        EXPECT_STREQ(Lang::GAME_SAVE_INVALID_NAME, "GAME_SAVE_INVALID_NAME");
        // One line for each core token, so the number has to change when a token is added or
        // removed. Warnings about the absent file have another level and are not counted.
        EXPECT_EQ(info.lines.size(), 447u);
        EXPECT_EQ(info.Count("absent/en: token 'SHIP' not found"), 1u);
        EXPECT_EQ(info.lines.front(), "absent/en: token 'AIR_PROCESSORS' not found"); // name order
        EXPECT_EQ(Lang::GetCore().name, "absent");
    }
    { // Texts longer than 1023 bytes are cut there.
        LogLines info(Log::Severity::Info);
        Lang::Resource texts("core", "en");
        // Marks the resource as loaded, so that MakeCore uses the tokens set by hand here instead
        // of reading core/en from a file.
        texts.loaded = true;
        texts.tokens = {{"SHIP", std::string(1024, 's')}, {"CARGO", std::string(1023, 'c')}};
        Lang::MakeCore(texts);
        EXPECT_EQ(std::string(Lang::SHIP), std::string(1023, 's'));
        EXPECT_EQ(std::string(Lang::CARGO), std::string(1023, 'c'));
        // Single lines are counted because the core tokens missing from this small map are
        // reported at the same level. CARGO has exactly 1023 bytes, fits whole and gives no
        // report.
        EXPECT_EQ(info.Count("core/en: text for token 'SHIP' is too long and will be truncated"), 1u);
        EXPECT_EQ(info.Count("core/en: text for token 'CARGO' is too long and will be truncated"), 0u);
    }
    { // The shipped English file has every core token.
        static FileSystem::FileSourceFS shipped(CORVANE_SOURCE_DIR "/data");
        // Appended, so the test files are still searched before the shipped ones.
        FileSystem::gameDataFiles.AppendSource(&shipped);
        LogLines info(Log::Severity::Info);
        Lang::Resource english("core", "en");
        Lang::MakeCore(english);
        // The streamed part is evaluated only when the check fails, so front() is not called on an
        // empty vector.
        EXPECT_TRUE(info.lines.empty()) << info.lines.front();
        EXPECT_STREQ(Lang::SYSTEM, "System");
        EXPECT_STREQ(Lang::NUMBER_DECIMAL_POINT, ".");
        EXPECT_EQ(Lang::GetCore().language, "en");
        // Nobody called Load on this resource: MakeCore did it.
        EXPECT_TRUE(Lang::GetCore().loaded);
        EXPECT_EQ(Lang::GetCore().Get("LANG_NAME"), "English");
    }
}

// The engine expands these English templates with the arguments named here.
TEST_F(LangTest, ShippedTemplatesTakeTheEnginesArguments) {
    // Registered here as well, so that this test also works when it is run alone.
    static FileSystem::FileSourceFS shipped(CORVANE_SOURCE_DIR "/data");
    FileSystem::gameDataFiles.AppendSource(&shipped);
    Lang::Resource english("core", "en");
    ASSERT_TRUE(english.Load());
    // The expected text pins the number format in the template: 2.5 becomes "2.50" with two
    // decimals, while 12.0 becomes "12" with none.
    const struct {
        const char* token;
        const char* argument;
        double value;
        const char* expected;
    } cases[] = {
        {"NUMBER_G", "acceleration", 2.5, "2.50 G"},
        {"NUMBER_TONNES", "mass", 12.0, "12 t"},
    };
    for (const auto& c : cases) {
        FormatArgT<double> arg(c.argument, c.value);
        // The array holds pointers, so arg has to outlive the call; the 1 passed below is the
        // array's length.
        FormatArg* args[] = {&arg};
        EXPECT_EQ(FormatString(english.Get(c.token).c_str(), 1, args), c.expected) << c.token;
    }
    const struct {
        const char* token;
        const char* argument;
    } texts[] = {{"COULD_NOT_OPEN_FILENAME", "path"}, {"GAME_LOAD_CANNOT_OPEN", "filename"}};
    for (const auto& t : texts) {
        FormatArgT<std::string> arg(t.argument, std::string("save-1"));
        FormatArg* args[] = {&arg};
        const std::string text = FormatString(english.Get(t.token).c_str(), 1, args);
        // Only the argument is looked for, so the English wording may change freely. A "%(" left
        // in the result would mean a placeholder whose name does not match the argument.
        EXPECT_NE(text.find("save-1"), std::string::npos) << t.token << ": " << text;
        EXPECT_EQ(text.find("%("), std::string::npos) << t.token << ": " << text;
    }
}
