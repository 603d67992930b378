/*
 * Splits configuration text into tokens and feeds them to a stack of contexts, the topmost of
 * which handles the next token. One token is always read ahead: it can be looked at freely, and
 * taking it reads the following one. White space is dropped while reading ahead, but comments are
 * skipped only when a token is looked at or taken, so a check for the end of a line can still see
 * them. Init must come before any other use, and the text must stay alive because the parser keeps
 * only a view of it.
 */
#include "core/ConfigParser.h"

#include <algorithm>
#include <cmath>

#include <fast_float/fast_float.h>

#include "core/Log.h"

namespace Config {

namespace {

// Character classes of the C locale, on the byte taken as unsigned: bytes
// 0x80..0xFF are none of them, whatever the locale or the signedness of char.
bool IsBlank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
bool IsAlpha(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsNameChar(unsigned char c) {
    return IsAlpha(c) || IsDigit(c) || c == '_';
}

// Returns the length with both quotes; text must start with a quote. A backslash passes over the
// character after it, so "a\"b" gives 6. A string that is never closed runs to the end of the
// text, line feeds included.
size_t ScanString(std::string_view text) {
    const char quote = text[0];
    size_t i = 1;
    while (i < text.size()) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            i += 2;
            continue;
        }
        if (text[i++] == quote)
            break;
    }
    return i;
}

} // namespace

const char* Parser::TypeName(Token::Type type) {
    switch (type) {
    case Token::Discard:
        return "Discard";
    case Token::String:
        return "String";
    case Token::Number:
        return "Number";
    case Token::Identifier:
        return "Identifier";
    case Token::Symbol:
        return "Symbol";
    case Token::Eof:
        return "EOF";
    }
    return "<unknown>";
}

// Returns 2 so that Parse neither stops nor skips the rest of the line; done then makes it remove
// the context.
int Parser::Context::Finish(Parser&, Context* context) {
    context->done = true;
    return 2;
}

// Classifies by the first character and returns the length taken, which is 0 only at the end of
// the text. A string's text keeps its quotes and backslashes.
size_t Parser::DefaultTokenizer(Parser&, std::string_view text, Token& token) {
    token = Token{};
    if (text.empty()) {
        token.type = Token::Eof;
        return 0;
    }
    const unsigned char first = text[0];
    size_t length = 1;
    if (IsBlank(first)) {
        token.type = Token::Discard;
        while (length < text.size() && IsBlank(text[length]))
            ++length;
    } else if (first == '"' || first == '\'') {
        token.type = Token::String;
        token.symbol = first;
        length = ScanString(text);
    } else if (IsAlpha(first) || first == '_') {
        token.type = Token::Identifier;
        while (length < text.size() && IsNameChar(text[length]))
            ++length;
    } else if (IsDigit(first) || (first == '-' && text.size() > 1 && IsDigit(text[1]))) {
        const fast_float::parse_options options(fast_float::chars_format::general, '.');
        float value = 0.0f;
        const auto result =
            fast_float::from_chars_advanced(text.data(), text.data() + text.size(), value, options);
        if (result.ec == std::errc() && result.ptr > text.data()) {
            token.type = Token::Number;
            token.number = value;
            length = size_t(result.ptr - text.data());
        } else { // not expected after a digit; a Symbol keeps the scan going
            token.type = Token::Symbol;
            token.symbol = first;
        }
    } else {
        token.type = Token::Symbol;
        token.symbol = first;
    }
    token.text = text.substr(0, length);
    return length;
}

void Parser::Init(std::string_view text, Tokenizer tokenizer) {
    m_tokenizer = tokenizer ? tokenizer : &DefaultTokenizer;
    lastLine = lastColumn = line = column = 1;
    // With an empty current token of length 0, the first Advance passes over nothing but leading
    // white space.
    m_current = Token{};
    m_currentLength = 0;
    m_rest = text;
    Advance();
}

// Reads the token after the current one (and the white space between) and
// moves the line and column over the characters passed.
void Parser::Advance() {
    size_t passed = std::min(m_currentLength, m_rest.size());
    Token token;
    size_t length = 0;
    for (;;) {
        // The length is cut to what remains, so a custom tokenizer that reports too much cannot
        // push the position past the end.
        length = std::min(m_tokenizer(*this, m_rest.substr(passed), token), m_rest.size() - passed);
        if (token.type != Token::Discard)
            break;
        if (length == 0) { // a tokenizer that makes no progress ends the text
            token = Token{};
            break;
        }
        passed += length;
    }

    const std::string_view skipped = m_rest.substr(0, passed);
    const size_t lastFeed = skipped.rfind('\n');
    if (lastFeed == std::string_view::npos) {
        column += uint32_t(passed);
    } else {
        for (char c : skipped)
            if (c == '\n')
                ++line;
        // Columns count from 1 after the last line feed: with 5 characters passed and the feed at
        // index 2, two follow it and the next token is at column 3.
        column = uint32_t(1 + passed - lastFeed - 1);
    }

    m_rest.remove_prefix(passed);
    m_current = token;
    m_currentLength = length;

    if (token.type == Token::Number && !std::isfinite(token.number))
        Log::Warning("{}:{}:{} Number '{}' is out of range\n", fileName, line, column, token.text);
}

bool Parser::IsComment(const Token& token) const {
    return commentChar != 0 && token.type == Token::Symbol &&
           token.symbol == char16_t((unsigned char)commentChar);
}

// From the current token to the line feed (which stays, as white space).
void Parser::SkipRestOfLine() {
    const size_t feed = m_rest.find('\n');
    // Stretching the current token up to the line feed makes Advance pass over the whole rest as
    // if it were one token.
    m_currentLength = feed == std::string_view::npos ? m_rest.size() : feed;
    Advance();
}

void Parser::SkipComments() {
    while (IsComment(m_current))
        SkipRestOfLine();
}

// The reference is to the read-ahead token itself, so its contents change with the next call that
// advances.
const Parser::Token& Parser::Peek() {
    SkipComments();
    return m_current;
}

Parser::Token Parser::Next() {
    SkipComments();
    const Token token = m_current;
    // Recorded before advancing, so lastLine is where the returned token starts and line is where
    // the following one does.
    lastLine = line;
    lastColumn = column;
    Advance();
    return token;
}

// A symbol of 0 means that only the type has to match. Nothing is consumed here, so after a failed
// expectation the token is still there for the caller.
bool Parser::CheckToken(Token::Type type, char symbol, const Token& token) {
    if (symbol != 0) {
        if (token.type == type && token.symbol == char16_t((unsigned char)symbol))
            return true;
        Log::Warning("{} Unknown token '{}', expected '{}'\n", Location(), token.text, symbol);
        return false;
    }
    if (token.type == type)
        return true;
    Log::Warning("{} Unknown token '{}', expected a {}\n", Location(), token.text, TypeName(type));
    return false;
}

bool Parser::Expect(Token::Type type, Token* out) {
    if (!CheckToken(type, 0, Peek()))
        return false;
    const Token token = Next();
    if (out)
        *out = token;
    return true;
}

bool Parser::ExpectSymbol(char symbol, Token* out) {
    if (!CheckToken(Token::Symbol, symbol, Peek()))
        return false;
    const Token token = Next();
    if (out)
        *out = token;
    return true;
}

bool Parser::ExpectIdentifier(std::string_view name) {
    const Token& token = Peek();
    if (token.type == Token::Identifier && token.text == name) {
        Next();
        return true;
    }
    Log::Warning("{} Unknown token '{}', expected '{}'\n", Location(), token.text, name);
    return false;
}

// The end of the text is no token on the line: a statement that reads optional
// arguments while this holds would otherwise never finish on a last line
// without a line feed.
bool Parser::HasTokenOnLine() const {
    // Looks at m_current directly, because Peek would skip a comment and move on to a later line.
    return m_current.type != Token::Eof && !IsComment(m_current) && line == lastLine;
}

std::string Parser::Location() const {
    return fmt::format("{}:{}:{}", fileName, lastLine, lastColumn);
}

// The stack takes ownership of the context. The result 2 lets a handler return this call directly
// and carry on parsing.
int Parser::PushContext(Context* context) {
    m_contexts.emplace_back(context);
    return 2;
}

// A handler's 1 stops parsing at once, 0 drops the rest of the line, and other values just go on.
// The result is 0 when tokens remain but no context does, 1 when a handler stopped, and 2 at the
// end of the text.
int Parser::Parse() {
    while (m_current.type != Token::Eof) {
        if (m_contexts.empty())
            return 0;
        const size_t index = m_contexts.size() - 1;
        Context* context = m_contexts[index].get();
        // When only a comment was left, Next skips it and the handler receives the Eof token.
        const Token token = Next();
        const int result = context->HandleToken(*this, token);
        if (result == 1)
            return 1;
        // If the next token is already on a later line there is nothing left to drop, and skipping
        // would lose that line.
        if (result == 0 && line == lastLine) {
            lastLine = line;
            lastColumn = column;
            SkipRestOfLine();
        }
        // Contexts pushed during the call sit above it and move down a place.
        if (context->done)
            m_contexts.erase(m_contexts.begin() + index);
    }
    return 2;
}

} // namespace Config
