#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Config {

// The small tokenizer and block parser shared by the text definition formats
// (shader and model definitions). A format defines contexts, one per kind of
// block; the top context of the stack receives every token, pushes a child
// when a nested block opens and marks itself done when its block closes.
class Parser {
public:
    struct Token {
        // The values are fixed; 4 is unused.
        enum Type : uint8_t {
            Discard = 0, // white space, never handed out
            String = 1,
            Number = 2,
            Identifier = 3,
            Symbol = 5,
            Eof = 26,
        };

        Type type = Eof;
        // The character of a Symbol, the opening quote of a String, else 0.
        // Bytes are taken as unsigned, so a byte 0x80..0xFF keeps its value.
        char16_t symbol = 0;
        float number = 0.0f;
        // The token's characters in the parsed text, exactly as written (a
        // String keeps its quotes and backslashes); empty at the end.
        std::string_view text;
    };

    // The text of a type in messages: "Identifier", "EOF", or "<unknown>".
    static const char* TypeName(Token::Type type);

    class Context {
    public:
        virtual ~Context() = default;
        // 0: the token was wrong (the context reported it), 1: stop parsing
        // at once, 2: handled.
        virtual int HandleToken(Parser& parser, const Token& token) = 0;

        // Marks the context done; the result is what HandleToken returns for
        // the token that closes its block.
        static int Finish(Parser& parser, Context* context);

        bool done = false;
    };

    // (parser, rest of the text, token to fill) -> characters consumed.
    using Tokenizer = size_t (*)(Parser& parser, std::string_view text, Token& token);
    static size_t DefaultTokenizer(Parser& parser, std::string_view text, Token& token);

    Parser() = default;
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // Starts over on `text` (which must outlive the parser: tokens point into
    // it) and reads the first token. A null tokenizer means the default one.
    // The file name, comment character and contexts are kept.
    void Init(std::string_view text, Tokenizer tokenizer = nullptr);

    const Token& Peek();
    Token Next();

    // True when the token has the type (and the symbol, unless it is 0);
    // otherwise logs a warning and answers false.
    bool CheckToken(Token::Type type, char symbol, const Token& token);
    // Take the current token when it matches; on failure nothing is consumed.
    bool Expect(Token::Type type, Token* out = nullptr);
    bool ExpectSymbol(char symbol, Token* out = nullptr);
    bool ExpectIdentifier(std::string_view name);

    // The current token starts on the line of the token handed out last and
    // is neither a comment nor the end: optional arguments of a statement follow.
    bool HasTokenOnLine() const;
    // "file:line:column" of the token handed out last.
    std::string Location() const;

    // The parser owns the context from now on. Returns 2 (handled).
    int PushContext(Context* context);

    // 2 at the end of the text, 1 when a context stopped the parse, 0 when
    // the context stack ran empty before the end.
    int Parse();

    std::string fileName;
    char commentChar = 0; // 0: no comments
    uint32_t lastLine = 1, lastColumn = 1;
    uint32_t line = 1, column = 1;

private:
    void Advance();
    void SkipComments();
    void SkipRestOfLine();
    bool IsComment(const Token& token) const;

    Tokenizer m_tokenizer = &DefaultTokenizer;
    Token m_current;
    std::string_view m_rest; // starts at the current token
    size_t m_currentLength = 0;
    std::vector<std::unique_ptr<Context>> m_contexts; // back is the top
};

} // namespace Config
