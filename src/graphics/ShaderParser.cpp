/*
 * Turns shader definition text into a ShaderDef. Parse sets up a config parser with a
 * ParserContext on it; HandleToken gets a token that starts a statement and sends declarations on
 * to the Parse methods, which read the rest from the parser and append to the definition only once
 * the declaration has been read. Three counters in the context give binding points to declarations
 * without one, so the order of statements in the text matters.
 */
#include "graphics/ShaderParser.h"

#include "core/Log.h"

namespace Graphics::ShaderParser {

using Token = Config::Parser::Token;

namespace {
// The text between the quotes of a String token.
std::string Unquote(std::string_view text) {
    if (text.empty())
        return {};
    // The closing character is removed only if it matches the opening one, so "abc" and the
    // unterminated "abc both give abc.
    const char quote = text.front();
    text.remove_prefix(1);
    // An unterminated string runs to the end of the text without a closing quote.
    if (!text.empty() && text.back() == quote)
        text.remove_suffix(1);
    return std::string(text);
}

// A binding read as a number, truncated toward zero; false (with a warning)
// for a value no 32-bit integer can hold.
bool ReadBinding(Config::Parser& parser, int32_t& out) {
    Token value;
    if (!parser.Expect(Token::Number, &value))
        return false;
    // Checked before the cast, because converting a float outside the int32_t range is undefined;
    // the negated form also catches NaN, which fails both comparisons.
    if (!(value.number > -2147483649.0f && value.number < 2147483648.0f)) {
        Log::Warning("{} Binding '{}' is out of range", parser.Location(), value.text);
        return false;
    }
    out = int32_t(value.number);
    return true;
}
} // namespace

// Returns 2 at the end of the text or after a complete statement, 1 for a bad Texture, Buffer or
// PushConstant, and 0 for other errors. Parse reports failure only when the parser's final result
// is 1.
int ParserContext::HandleToken(Config::Parser& parser, const Token& token) {
    if (token.type == Token::Eof)
        return 2;
    const bool isShader = token.type == Token::Identifier && token.text == "Shader";
    if (m_def->name.empty() && !isShader) {
        Log::Warning("{} Expected Shader \"<name>\" directive as first statement in file.",
                     parser.Location());
        // A placeholder name keeps the warning to one per file; the statement itself is still
        // processed below.
        m_def->name = "<unknown>";
    }

    if (token.type == Token::Identifier) {
        Token value;
        if (isShader) {
            if (!parser.Expect(Token::Identifier, &value))
                return 0;
            m_def->name = std::string(value.text);
            return 2;
        }
        if (token.text == "Vertex" || token.text == "Fragment") {
            if (!parser.Expect(Token::String, &value))
                return 0;
            (token.text == "Vertex" ? m_def->vertexShader : m_def->fragmentShader) = Unquote(value.text);
            return 2;
        }
        if (token.text == "Texture")
            return ParseTexture(parser);
        if (token.text == "Buffer")
            return ParseBuffer(parser);
        if (token.text == "PushConstant")
            return ParsePushConstant(parser);
    }
    Log::Warning(
        "{} Expected one of 'Shader', 'Texture', 'Buffer', 'PushConstant', 'Fragment', 'Vertex'; got '{}'\n",
        parser.Location(), token.text);
    return 0;
}

int ParserContext::ParseTexture(Config::Parser& parser) {
    Token type, name;
    if (!parser.Expect(Token::Identifier, &type) || !parser.Expect(Token::Identifier, &name))
        return 1;

    ShaderDef::TextureDecl decl;
    if (type.text == "sampler2D")
        decl.type = TEXTURE_2D;
    else if (type.text == "samplerCube")
        decl.type = TEXTURE_CUBE_MAP;
    else if (type.text == "sampler2DArray")
        decl.type = TEXTURE_2D_ARRAY;
    else {
        Log::Warning("{} Expected one of 'sampler2D, sampler2DArray, samplerCube', got '{}'\n",
                     parser.Location(), type.text);
        return 1;
    }
    decl.name = std::string(name.text);
    // -1 means no binding has been given yet.
    decl.binding = -1;

    // Attributes end with the line and may come in either order; a repeated one overwrites the
    // earlier value.
    while (parser.HasTokenOnLine()) {
        Token key;
        if (!parser.Expect(Token::Identifier, &key))
            return 1;
        if (key.text != "name" && key.text != "binding") {
            Log::Warning("{} Unexpected attribute {} in texture binding.", parser.Location(), key.text);
            return 1;
        }
        if (!parser.ExpectSymbol('='))
            return 1;
        if (key.text == "name") {
            Token alias;
            if (!parser.Expect(Token::Identifier, &alias))
                return 1;
            decl.alias = std::string(alias.text);
        } else {
            if (!ReadBinding(parser, decl.binding))
                return 1;
            // Later textures count on from an explicit binding: after binding=5 the next one
            // without a binding gets 6.
            nextTextureBinding = uint32_t(decl.binding) + 1;
        }
    }
    if (decl.binding == -1)
        decl.binding = int32_t(nextTextureBinding++);
    m_def->textures.push_back(std::move(decl));
    return 2;
}

int ParserContext::ParseBuffer(Config::Parser& parser) {
    Token name;
    if (!parser.Expect(Token::Identifier, &name))
        return 1;
    // The counter moves only after the declaration has been read in full, so a bad one uses up no
    // binding.
    int32_t binding = int32_t(nextBufferBinding);
    if (parser.HasTokenOnLine()) {
        if (!parser.ExpectIdentifier("binding") || !parser.ExpectSymbol('=') || !ReadBinding(parser, binding))
            return 1;
    }
    nextBufferBinding = uint32_t(binding) + 1;
    m_def->buffers.push_back({std::string(name.text), binding});
    return 2;
}

int ParserContext::ParsePushConstant(Config::Parser& parser) {
    static constexpr std::pair<std::string_view, ConstantType> types[] = {
        {"int", CONSTANT_INT},   {"float", CONSTANT_FLOAT}, {"vec3", CONSTANT_VEC3},
        {"vec4", CONSTANT_VEC4}, {"mat3", CONSTANT_MAT3},   {"mat4", CONSTANT_MAT4},
    };
    Token typeToken, name;
    if (!parser.Expect(Token::Identifier, &typeToken))
        return 1;
    ConstantType type = CONSTANT_NONE;
    // No match leaves CONSTANT_NONE, which the list does not contain, so it can stand for an
    // unknown type.
    for (const auto& [text, value] : types)
        if (typeToken.text == text)
            type = value;
    if (type == CONSTANT_NONE) {
        Log::Warning("{} Expected one of 'int', 'float', 'vec3', 'vec4', 'mat3', 'mat4'; got '{}'\n",
                     parser.Location(), typeToken.text);
        return 1;
    }
    if (!parser.Expect(Token::Identifier, &name))
        return 1;

    uint32_t index = nextConstantBinding;
    if (parser.HasTokenOnLine()) {
        int32_t given = 0;
        if (!parser.ExpectIdentifier("binding") || !parser.ExpectSymbol('=') || !ReadBinding(parser, given))
            return 1;
        index = uint32_t(given);
        // An index below the next free one is raised to it, unlike texture and buffer bindings:
        // with 3 as the next free index, binding=1 warns and becomes 3, and the counter moves to
        // 4.
        if (index < nextConstantBinding) {
            Log::Warning(
                "{} PushConstant binding '{}' index {} is before next-free index {}. Assigning that index.\n",
                parser.Location(), name.text, index, nextConstantBinding);
            index = nextConstantBinding;
        }
    }
    nextConstantBinding = index + 1;
    m_def->pushConstants.push_back({type, std::string(name.text), index});
    return 2;
}

bool Parse(std::string_view text, const std::string& fileName, ShaderDef& def, uint32_t* nextBufferBinding) {
    Config::Parser parser;
    parser.fileName = fileName;
    parser.commentChar = '#';
    auto* context = new ParserContext(&def);
    parser.PushContext(context);
    parser.Init(text);
    const int result = parser.Parse();
    // Read after parsing, so the context must still be alive here; the value is handed back even
    // when the parse failed.
    if (nextBufferBinding)
        *nextBufferBinding = context->nextBufferBinding;
    return result != 1;
}

} // namespace Graphics::ShaderParser
