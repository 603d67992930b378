// The texts of the debug dumps stay bounded whatever a script's values
// hold: cycles, shared tables doubling at every level, chains deeper than
// the C++ stack could follow, and strings of megabytes.

#include <regex>

#include "LuaTestEnvironment.h"
#include "lua/LuaDebug.h"
#include "lua/LuaValueText.h"

namespace {

// The value's text with every address replaced by "@".
std::string WithoutAddresses(const std::string& text) {
    return std::regex_replace(text, std::regex("0x[0-9a-f]+"), "@");
}

size_t Occurrences(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        ++n;
    return n;
}

// Values a hostile script may hand to a dump, each made as the global v.
const struct {
    const char* what;
    const char* code;
} kHostileValues[] = {
    {"a table holding itself as key and value", "v = {} v[1] = v v[v] = v"},
    {"tables doubled forty times", "local t = {} for i = 1, 40 do t = {t, t} end v = t"},
    {"a chain of 20000 tables", "local t = {} for i = 1, 20000 do t = {t} end v = t"},
    {"29 strings of 100000 bytes", "v = {} for i = 1, 29 do v[i] = string.rep('x', 100000) end"},
    {"a string of a megabyte", "v = string.rep('x', 1000000)"},
    {"a class name of a megabyte", "v = setmetatable({}, {class = string.rep('k', 1000000)})"},
};

constexpr size_t kCutMarkSize = LuaDebug::kCutMark.size();

} // namespace

TEST_F(LuaTest, EveryTextOfAHostileValueIsBounded) {
    ASSERT_EQ(Run("function raise() error(v) end "
                  "function dumpHeld() local held = v return debug.dumpstack() end"),
              "");
    for (const auto& value : kHostileValues) {
        SCOPED_TRACE(value.what);
        ASSERT_EQ(Run(value.code), "");

        lua_getglobal(L, "v");
        const int top = lua_gettop(L);
        const std::string described = LuaDebug::DescribeValue(L, -1);
        EXPECT_EQ(lua_gettop(L), top);
        EXPECT_LE(described.size(), LuaDebug::kValueTextLimit + kCutMarkSize);
        m_logLines.clear();
        LuaDebug::LogValue(L, -1);
        lua_pop(L, 1);
        ASSERT_EQ(m_logLines.size(), 1u);
        EXPECT_LE(m_logLines[0].second.size(), LuaDebug::kValueTextLimit + kCutMarkSize + 1);

        const std::string dump = Eval("dumpHeld()");
        EXPECT_NE(dump.find("held = "), std::string::npos);
        EXPECT_LE(dump.size(), LuaDebug::kDumpTextLimit + kCutMarkSize);

        // The fatal path: the message names the place, and the stack dump it
        // logs is bounded too.
        FatalMessages().clear();
        m_logLines.clear();
        lua_getglobal(L, "raise");
        cv_lua_checked_call(L, 0, 0);
        ASSERT_EQ(FatalMessages().size(), 1u);
        // A string raised by error() gets Lua's own place ("[T] test.lua:1:").
        EXPECT_LT(FatalMessages()[0].find("test.lua:1: "), 5u) << FatalMessages()[0].substr(0, 200);
        EXPECT_LE(FatalMessages()[0].size(), 2 * LuaDebug::kDumpTextLimit);
        for (const auto& [level, line] : m_logLines)
            EXPECT_LE(line.size(), LuaDebug::kDumpTextLimit + kCutMarkSize + 1);
    }
}

TEST_F(LuaTest, ValueTextsWriteEachTableOnceAndFewLevelsDeep) {
    // One record of the tables written: the first reference writes the
    // table out, later ones show "[R]", as keys and as values.
    ASSERT_EQ(Run("shared = {} v = setmetatable({a = shared, [shared] = 1}, {class = 'Pair'})"), "");
    lua_getglobal(L, "v");
    const std::string pair = WithoutAddresses(LuaDebug::DescribeValue(L, -1));
    lua_pop(L, 1);
    EXPECT_TRUE(pair == "<table Pair (@)> {\n\ta = <table (@)> {\n\t}\n\t<table (@)> [R] = 1\n}" ||
                pair == "<table Pair (@)> {\n\t<table (@)> {\n\t} = 1\n\ta = <table (@)> [R]\n}")
        << pair;

    // One record serves a whole stack dump: a table two locals hold.
    const std::string dump = WithoutAddresses(
        Eval("(function() local first = shared local second = shared return debug.dumpstack() end)()"));
    EXPECT_NE(dump.find("\t\tfirst = <table (@)> {\n\t\t}\n\t\tsecond = <table (@)> [R]\n"),
              std::string::npos)
        << dump;

    // A chain: levels 1 to kWrittenLevels written out, the next one not.
    ASSERT_EQ(Run("local t = {} for i = 1, 12 do t = {t} end v = t"), "");
    lua_getglobal(L, "v");
    const std::string chain = LuaDebug::DescribeValue(L, -1);
    lua_pop(L, 1);
    EXPECT_EQ(Occurrences(chain, "{\n"), size_t(LuaDebug::kWrittenLevels)) << chain;
    EXPECT_EQ(Occurrences(chain, "{ ... }"), 1u) << chain;
    EXPECT_NE(chain.find(std::string(size_t(LuaDebug::kWrittenLevels), '\t') + "1 = <table (0x"),
              std::string::npos)
        << chain;

    // A table met too deep first is still written out where a shallower
    // reference meets it later.
    // Here it is first met at level kWrittenLevels + 1 (the chain's end).
    ASSERT_EQ(Run("deep = {'deep'} local t = deep for i = 1, 7 do t = {t} end v = {t, {deep}}"), "");
    lua_getglobal(L, "v");
    const std::string late = LuaDebug::DescribeValue(L, -1);
    lua_pop(L, 1);
    EXPECT_EQ(Occurrences(late, "{ ... }"), 1u) << late;
    EXPECT_NE(late.find("1 = deep"), std::string::npos) << late;

    // Tables of 29 entries are written out, of 30 not.
    for (const auto& [count, cut] : {std::pair{29, false}, std::pair{30, true}}) {
        ASSERT_EQ(Run("v = {} for i = 1, " + std::to_string(count) + " do v[i] = i end"), "");
        lua_getglobal(L, "v");
        EXPECT_EQ(LuaDebug::DescribeValue(L, -1).find("{ ... }") != std::string::npos, cut) << count;
        lua_pop(L, 1);
    }
}

TEST_F(LuaTest, ACutTextEndsWithTheMarkOnACharactersStart) {
    // Two-byte characters after one byte: the limit falls inside one.
    ASSERT_EQ(Run("v = 'a' .. string.rep('\\195\\169', 5000)"), "");
    lua_getglobal(L, "v");
    const std::string text = LuaDebug::DescribeValue(L, -1);
    lua_pop(L, 1);
    ASSERT_GT(text.size(), kCutMarkSize);
    EXPECT_EQ(text.substr(text.size() - kCutMarkSize), std::string(LuaDebug::kCutMark));
    const std::string kept = text.substr(0, text.size() - kCutMarkSize);
    EXPECT_EQ(kept.size(), LuaDebug::kValueTextLimit - 1);
    EXPECT_EQ(kept.back(), '\xA9');

    LuaDebug::BoundedText bounded(4);
    EXPECT_TRUE(bounded.Append("ab"));
    EXPECT_TRUE(bounded.Append("cd"));
    EXPECT_FALSE(bounded.Append("e"));
    EXPECT_FALSE(bounded.Append("f"));
    EXPECT_EQ(bounded.Text(), "abcd" + std::string(LuaDebug::kCutMark));
}

// Dumps, tracebacks and error messages are cut at their own limit, which a
// text built of many pieces each within a value's limit passes: locals of
// 3000 bytes each, and levels of a function with a name of 3000 bytes.
TEST_F(LuaTest, ADumpTracebackOrMessageOfManySmallPiecesIsCutAtItsLimit) {
    const std::string name(3000, 'f');
    ASSERT_EQ(
        Run("function dumpTen() local piece = string.rep('x', 3000) "
            "local a, b, c, d, e, f, g, h, i, j = piece, piece, piece, piece, piece, piece, piece, piece, "
            "piece, piece return debug.dumpstack() end "
            "local function " +
            name + "(n, done) if n == 0 then return done() end return (" + name +
            "(n - 1, done)) end "
            "function deep(done) return " +
            name + "(30, done) end"),
        "");
    const std::string mark(LuaDebug::kCutMark);
    const auto expectCut = [&mark](const std::string& text, const char* what) {
        EXPECT_EQ(text.size(), LuaDebug::kDumpTextLimit + mark.size()) << what;
        EXPECT_EQ(text.substr(text.size() - std::min(text.size(), mark.size())), mark) << what;
    };
    expectCut(Eval("dumpTen()"), "dump");
    expectCut(Eval("deep(debug.traceback)"), "traceback");

    FatalMessages().clear();
    ASSERT_EQ(Run("function raiseDeep() deep(function() error('deep down') end) end"), "");
    lua_getglobal(L, "raiseDeep");
    cv_lua_checked_call(L, 0, 0);
    ASSERT_EQ(FatalMessages().size(), 1u);
    const std::string& message = FatalMessages()[0];
    ASSERT_FALSE(message.empty());
    EXPECT_EQ(message.back(), '\n');
    expectCut(message.substr(0, message.size() - 1), "message");
    EXPECT_NE(message.find("deep down"), std::string::npos);
}
