/*
 * Drives the parser at two levels: as a tokenizer read with Next, Peek and the Expect calls, and
 * as a loop in which Parse hands tokens to the context on top of a stack. Token texts are views
 * into the string given to Init, so each test keeps that string alive while it reads them.
 * Warnings are caught through the global log, and contexts write what they receive into a list
 * owned by the test. The last test feeds random bytes to check that tokenizing moves forward and
 * ends.
 */
#include "core/ConfigParser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/Log.h"

using Config::Parser;
using Token = Config::Parser::Token;

namespace {

// Collects the warnings logged while it lives.
struct WarningLog {
    // The listener holds this object's address, so a WarningLog must stay where it was made and
    // not be copied or moved.
    WarningLog() {
        connection = sigc::connection(Log::GetLog().listeners.connect(
            [this](Time::DateTime, Log::Severity level, std::string_view text) {
                if (level == Log::Severity::Warning)
                    lines.emplace_back(text);
            }));
    }
    std::vector<std::string> lines;
    // Declared after `lines` so that it is destroyed first: the listener is gone before the vector
    // it appends to.
    ScopedConnection connection;
};

// All four fields are compared for each token, so the zero defaults also demand that a token
// without a number or symbol carries 0 there.
struct Expected {
    Token::Type type;
    std::string text;
    float number = 0.0f;
    // For a symbol, its byte value; for a string, the quote that opened it.
    char16_t symbol = 0;
};

// The list includes the closing EOF token, so it is one longer than the tokens in the text. The
// returned tokens still point into `text`.
std::vector<Token> TokensOf(std::string_view text) {
    Parser parser;
    parser.commentChar = '#';
    parser.Init(text);
    std::vector<Token> tokens;
    do
        tokens.push_back(parser.Next());
    while (tokens.back().type != Token::Eof);
    return tokens;
}

// Comparing bits tells -0 from 0, which compare equal as floats, and allows no rounding tolerance.
uint32_t Bits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

TEST(ConfigParserTest, SplitsTextIntoTokens) {
    // A sign belongs to a number when digits follow, whatever stands before it: "5-3" is 5 and -3,
    // not a subtraction. An exponent counts only with digits, so "1e+" falls back to 1 and leaves
    // "e" and "+" as tokens of their own. Strings keep their quotes and backslashes, and one left
    // open runs to the end of the text. The byte 0xC3 must not be sign-extended, or its symbol
    // would be 0xFFC3.
    const struct {
        std::string text;
        std::vector<Expected> tokens; // EOF follows
    } cases[] = {
        {"a_1 -2.5e3 'x\\'y' # note",
         {{Token::Identifier, "a_1"},
          {Token::Number, "-2.5e3", -2500.0f},
          {Token::String, "'x\\'y'", 0, '\''}}},
        {"5-3", {{Token::Number, "5", 5}, {Token::Number, "-3", -3}}},
        {"x-3", {{Token::Identifier, "x"}, {Token::Number, "-3", -3}}},
        {"-x", {{Token::Symbol, "-", 0, '-'}, {Token::Identifier, "x"}}},
        {"1.5.2", {{Token::Number, "1.5", 1.5f}, {Token::Symbol, ".", 0, '.'}, {Token::Number, "2", 2}}},
        {"0x1A", {{Token::Number, "0", 0}, {Token::Identifier, "x1A"}}},
        {"1e+", {{Token::Number, "1", 1}, {Token::Identifier, "e"}, {Token::Symbol, "+", 0, '+'}}},
        {"\"open to the end", {{Token::String, "\"open to the end", 0, '"'}}},
        {"'ends in a backslash\\", {{Token::String, "'ends in a backslash\\", 0, '\''}}},
        {"\"a'b\" 'c\"d'", {{Token::String, "\"a'b\"", 0, '"'}, {Token::String, "'c\"d'", 0, '\''}}},
        {"\"# kept\" # dropped", {{Token::String, "\"# kept\"", 0, '"'}}},
        {"{}", {{Token::Symbol, "{", 0, '{'}, {Token::Symbol, "}", 0, '}'}}},
        // Bytes of UTF-8 are symbols with their unsigned value, not letters.
        {"\xC3\xA9t",
         {{Token::Symbol, "\xC3", 0, 0xC3}, {Token::Symbol, "\xA9", 0, 0xA9}, {Token::Identifier, "t"}}},
        {" \t\r\n", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<Token> tokens = TokensOf(c.text);
        // Must stop the test on a mismatch, since the loop below indexes `tokens` by the expected
        // count.
        ASSERT_EQ(tokens.size(), c.tokens.size() + 1);
        for (size_t i = 0; i < c.tokens.size(); ++i) {
            EXPECT_EQ(tokens[i].type, c.tokens[i].type) << i;
            EXPECT_EQ(tokens[i].text, c.tokens[i].text) << i;
            EXPECT_EQ(tokens[i].number, c.tokens[i].number) << i;
            EXPECT_EQ(tokens[i].symbol, c.tokens[i].symbol) << i;
        }
        EXPECT_EQ(tokens.back().type, Token::Eof);
        EXPECT_TRUE(tokens.back().text.empty());
    }
}

// The edges of the format are covered: the largest finite float, the smallest subnormal (1e-45
// gives bits 1) and a tie. 16777217 is 2^24 + 1, halfway between two floats, and goes to the even
// one, 16777216 (0x4b800000).
TEST(ConfigParserTest, NumbersRoundToNearestFloat) {
    // Bit patterns from Python: struct.pack('<f', float(text))
    // (bit_patterns_model.py beside this file).
    const struct {
        const char* text;
        uint32_t bits;
    } cases[] = {
        {"0.1", 0x3dcccccd},      {"3.4028235e38", 0x7f7fffff}, {"1e-45", 0x00000001},
        {"16777217", 0x4b800000}, {"123456.789", 0x47f12065},   {"-0", 0x80000000},
        {"1.", 0x3f800000},       {"2.5E-3", 0x3b23d70a},
    };
    for (const auto& c : cases) {
        const std::vector<Token> tokens = TokensOf(c.text);
        // One number and EOF: "1." and "2.5E-3" must each be taken whole, not split at the point
        // or the exponent.
        ASSERT_EQ(tokens.size(), 2u) << c.text;
        EXPECT_EQ(tokens[0].type, Token::Number) << c.text;
        EXPECT_EQ(tokens[0].text, c.text);
        EXPECT_EQ(Bits(tokens[0].number), c.bits) << c.text;
    }
}

TEST(ConfigParserTest, NumberBeyondFloatRangeIsReportedWithItsPlace) {
    WarningLog log;
    Parser parser;
    parser.fileName = "ship.model";
    parser.Init("scale\n  1e50 -1e39");
    parser.Next();
    const Token big = parser.Next();
    const Token small = parser.Next();
    EXPECT_TRUE(std::isinf(big.number) && big.number > 0);
    EXPECT_TRUE(std::isinf(small.number) && small.number < 0);
    // Columns count from 1: two spaces put 1e50 at column 3, and its four characters and a space
    // put -1e39 at column 8. Comparing the whole list also shows that each number is reported just
    // once.
    const std::vector<std::string> expected = {"ship.model:2:3 Number '1e50' is out of range",
                                               "ship.model:2:8 Number '-1e39' is out of range"};
    EXPECT_EQ(log.lines, expected);
}

TEST(ConfigParserTest, CountsLinesAndColumns) {
    Parser parser;
    parser.fileName = "a.txt";
    parser.commentChar = '#';
    // A carriage return is white space; a tab is one column; comments pass.
    parser.Init("a\n  b\r\n\tc # x\n#y\n  d");
    const std::vector<std::pair<uint32_t, uint32_t>> places = {{1, 1}, {2, 3}, {3, 2}, {5, 3}};
    for (const auto& [line, column] : places) {
        const Token token = parser.Next();
        EXPECT_EQ(parser.lastLine, line) << token.text;
        EXPECT_EQ(parser.lastColumn, column) << token.text;
        EXPECT_EQ(parser.Location(), fmt::format("a.txt:{}:{}", line, column));
    }
    EXPECT_EQ(parser.Next().type, Token::Eof);
}

// The place in each warning is that of the last token taken, the `x` at 1:1, not of the token that
// did not match. "ab" does not match "abc", so identifiers are compared whole. At the end of the
// text the token is empty, hence the empty quotes. A type value without a name is still reported,
// as <unknown>.
TEST(ConfigParserTest, FailedExpectationsWarnAndConsumeNothing) {
    const struct {
        const char* text;
        std::function<bool(Parser&)> expect;
        std::string warning;
    } cases[] = {
        {"x (", [](Parser& p) { return p.ExpectSymbol('{'); }, "f:1:1 Unknown token '(', expected '{'"},
        {"x abc", [](Parser& p) { return p.Expect(Token::Number); },
         "f:1:1 Unknown token 'abc', expected a Number"},
        {"x abc", [](Parser& p) { return p.ExpectIdentifier("ab"); },
         "f:1:1 Unknown token 'abc', expected 'ab'"},
        {"x", [](Parser& p) { return p.Expect(Token::String); }, "f:1:1 Unknown token '', expected a String"},
        {"x 1", [](Parser& p) { return p.Expect(Token::Type(4)); },
         "f:1:1 Unknown token '1', expected a <unknown>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WarningLog log;
        Parser parser;
        parser.fileName = "f";
        parser.Init(c.text);
        parser.Next();
        // Looking ahead first fixes which token is waiting; the failed call must leave that token
        // and the last position as they were.
        const std::string_view before = parser.Peek().text;
        EXPECT_FALSE(c.expect(parser));
        EXPECT_EQ(parser.Peek().text, before);
        EXPECT_EQ(parser.lastColumn, 1u);
        EXPECT_EQ(log.lines, std::vector<std::string>{c.warning});
    }
}

TEST(ConfigParserTest, SuccessfulExpectationsTakeTheToken) {
    WarningLog log;
    Parser parser;
    parser.Init("{ 2.5 name \"s\"");
    // The token argument may be left out, as with the identifier below, when only the match
    // matters.
    Token symbol, number, string;
    EXPECT_TRUE(parser.ExpectSymbol('{', &symbol));
    EXPECT_TRUE(parser.Expect(Token::Number, &number));
    EXPECT_TRUE(parser.ExpectIdentifier("name"));
    EXPECT_TRUE(parser.Expect(Token::String, &string));
    EXPECT_EQ(symbol.symbol, u'{');
    EXPECT_EQ(number.number, 2.5f);
    EXPECT_EQ(string.text, "\"s\"");
    EXPECT_EQ(parser.Peek().type, Token::Eof);
    EXPECT_TRUE(log.lines.empty());
}

// The question is asked from the last token taken: is there another before the line feed? After
// `c` only a comment remains, so the answer is no, although `e` follows on the next line.
TEST(ConfigParserTest, TokenOnLineStopsAtLineEndsAndComments) {
    Parser parser;
    parser.commentChar = '#';
    parser.Init("a b\nc # d\ne");
    parser.Next(); // a
    EXPECT_TRUE(parser.HasTokenOnLine());
    parser.Next(); // b
    EXPECT_FALSE(parser.HasTokenOnLine());
    parser.Next(); // c
    EXPECT_FALSE(parser.HasTokenOnLine());
    EXPECT_EQ(parser.Next().text, "e");
    EXPECT_FALSE(parser.HasTokenOnLine()); // the end of a text without a last line feed
}

namespace {

// Records every token it is handed; `reply` decides the result and may act on
// the parser (push a child, finish).
struct Recorder : Parser::Context {
    using Reply = std::function<int(Recorder&, Parser&, const Token&)>;
    // `seen` is held by reference and must outlive the parser that owns this context. `deleted`,
    // if given, must too, because the parser's destructor can still run ~Recorder.
    Recorder(std::vector<std::string>& seen, std::string name, Reply reply, int* deleted = nullptr)
        : seen(seen), name(std::move(name)), reply(std::move(reply)), deleted(deleted) {}
    ~Recorder() override {
        if (deleted)
            ++*deleted;
    }
    int HandleToken(Parser& parser, const Token& token) override {
        // Recorded before the reply runs, so a token that fails, stops the parse or finishes the
        // context still appears in the list.
        seen.push_back(name + ":" +
                       (token.type == Token::Eof ? std::string("EOF") : std::string(token.text)));
        return reply(*this, parser, token);
    }
    std::vector<std::string>& seen;
    std::string name;
    Reply reply;
    int* deleted;
};

// 2 means carry on with the next token. A context returns 0 for an error and 1 to stop.
int Handled(Recorder&, Parser&, const Token&) {
    return 2;
}

} // namespace

TEST(ConfigParserTest, ParseRunsContextsOverTheText) {
    using Reply = Recorder::Reply;
    const Reply failOnA = [](Recorder&, Parser&, const Token& t) { return t.text == "a" ? 0 : 2; };
    const Reply stopOnB = [](Recorder&, Parser&, const Token& t) { return t.text == "b" ? 1 : 2; };
    const Reply closeOnBrace = [](Recorder& self, Parser& p, const Token& t) {
        return t.text == "}" ? Parser::Context::Finish(p, &self) : 2;
    };
    // An error from a context is not the result of Parse: the rest of the line is dropped and
    // parsing goes on to return 2. With "a\nb" nothing is left on the line, so `b` must not be
    // dropped. Parse returns 0 only when a token finds no context, as `x` does after "}" has
    // emptied the stack; with an empty text no context is needed.
    const struct {
        const char* name;
        const char* text;
        bool withContext;
        Reply reply;
        int result;
        std::vector<std::string> seen;
    } cases[] = {
        {"empty text", "", true, Handled, 2, {}},
        {"empty text, no context", "", false, Handled, 2, {}},
        {"no context", "a", false, Handled, 0, {}},
        {"error skips the rest of the line", "a b c\nd", true, failOnA, 2, {"top:a", "top:d"}},
        {"error on the last token of its line", "a\nb", true, failOnA, 2, {"top:a", "top:b"}},
        {"stop", "a b c", true, stopOnB, 1, {"top:a", "top:b"}},
        {"trailing comment hands out EOF", "x # note", true, Handled, 2, {"top:x", "top:EOF"}},
        {"stack runs empty", "} x", true, closeOnBrace, 0, {"top:}"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> seen;
        Parser parser;
        parser.commentChar = '#';
        // The parser takes ownership of the context and deletes it.
        if (c.withContext)
            parser.PushContext(new Recorder(seen, "top", c.reply));
        // Contexts pushed before Init stay on the stack.
        parser.Init(c.text);
        EXPECT_EQ(parser.Parse(), c.result);
        EXPECT_EQ(seen, c.seen);
    }
}

TEST(ConfigParserTest, DoneContextsLeaveTheStackAndChildrenMoveDown) {
    std::vector<std::string> seen;
    // Lives outside the block below, so that deletions made by the parser's destructor can be
    // counted.
    int deleted = 0;
    {
        Parser parser;
        // "{" opens a child and closes the outer block in the same call.
        auto outer = [&](Recorder& self, Parser& p, const Token& t) {
            if (t.text != "{")
                return 2;
            // The child goes on top before `outer` finishes, so Finish has to remove a context
            // from beneath the top one.
            p.PushContext(new Recorder(seen, "child", Handled, &deleted));
            return Parser::Context::Finish(p, &self);
        };
        parser.PushContext(new Recorder(seen, "base", Handled, &deleted));
        // PushContext returns 2, so a handler can return its result directly.
        EXPECT_EQ(parser.PushContext(new Recorder(seen, "outer", outer, &deleted)), 2);
        parser.Init("{ a b");
        EXPECT_EQ(parser.Parse(), 2);
        // Only `outer` is gone after the parse; `base` and the child are still on the stack.
        EXPECT_EQ(deleted, 1);
    }
    EXPECT_EQ(deleted, 3); // the parser deletes what is left on its stack
    // The child takes over from the token after "{", and `base`, lying under it, receives nothing.
    const std::vector<std::string> expected = {"outer:{", "child:a", "child:b"};
    EXPECT_EQ(seen, expected);
}

TEST(ConfigParserTest, AnyBytesTokenizeInOrderToTheEnd) {
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 random(12345);
    const std::string alphabet = "ab_09-.e+'\"\\# \t\r\n{}\x80\xff";
    for (int round = 0; round < 300; ++round) {
        std::string text(random() % 40, ' ');
        // Three bytes in four come from the alphabet, to make quotes, signs, exponents and
        // comments meet often; the rest can be any byte value.
        for (char& c : text)
            c = random() % 4 ? alphabet[random() % alphabet.size()] : char(random());
        Parser parser;
        parser.commentChar = '#';
        parser.Init(text);
        // Where the previous token ended; the next may not start before it, so tokens neither
        // overlap nor go back.
        const char* end = text.data();
        for (size_t count = 0;; ++count) {
            // Each token takes at least one byte, so a text of n bytes gives at most n before EOF.
            // This ends the loop if the parser stops advancing.
            ASSERT_LE(count, text.size());
            const Token token = parser.Next();
            // Leaves before the checks below, which an EOF token would fail because its text is
            // empty.
            if (token.type == Token::Eof)
                break;
            ASSERT_GE(token.text.data(), end);
            ASSERT_LE(token.text.data() + token.text.size(), text.data() + text.size());
            ASSERT_FALSE(token.text.empty());
            end = token.text.data() + token.text.size();
        }
    }
}
