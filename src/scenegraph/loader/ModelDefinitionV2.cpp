/*
 * Reads the version-2 grammar, where materials and levels of detail are blocks in braces.
 * ParseModelDefinitionV2 runs a Config::Parser with a TopLevelCtx, which handles plain statements
 * itself and pushes a further context for each block. Handlers return 2 for a statement taken in,
 * 1 for one that failed part way and 0 for an unknown token, or pass on what Finish or PushContext
 * returns. Block contexts write through pointers into the ModelDefinition, so its vectors must not
 * grow while a block pointing into them is open.
 */
#include "core/ConfigParser.h"
#include "core/Log.h"
#include "scenegraph/loader/ModelDefinitionParser.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

namespace SceneGraph {

using Token = Config::Parser::Token;

namespace {

// Drops the first and last characters without checking that they are quotes, and leaves escapes as
// they are. A token shorter than two characters gives an empty string.
std::string Unquote(std::string_view text) {
    if (text.size() >= 2)
        return std::string(text.substr(1, text.size() - 2));
    return std::string();
}

// The low 8 bits of value × 255 truncated; values past the int range are
// clamped first so the conversion stays defined (1.5 still gives 126).
uint8_t ColourChannel(float value) {
    // Works in double, where both int limits are exact. Values outside 0 to 1 wrap here, while the
    // line grammar clamps them: 1.0 gives 255, and -1.0 gives -255, whose low byte is 1.
    double scaled = std::trunc(double(value) * 255.0);
    if (std::isnan(scaled))
        scaled = 0.0;
    scaled = std::clamp(scaled, -2147483648.0, 2147483647.0);
    return uint8_t(uint32_t(int32_t(scaled)) & 0xFF);
}

// Reads three numbers into a colour with alpha 255; false when one is missing.
bool ReadColourTokens(Config::Parser& parser, Color4ub& out) {
    Token r, g, b;
    if (!parser.Expect(Token::Number, &r) || !parser.Expect(Token::Number, &g) ||
        !parser.Expect(Token::Number, &b))
        return false;
    // Written only after all three reads succeed, so a failed statement keeps the old colour.
    out = Color4ub(ColourChannel(r.number), ColourChannel(g.number), ColourChannel(b.number), 255);
    return true;
}

// A path statement's argument resolved against the definition's folder; a
// warning and false for a name that climbs above the data root.
bool ReadPath(Config::Parser& parser, const std::string& base, std::string& out) {
    Token file;
    if (!parser.Expect(Token::String, &file))
        return false;
    // The resolver is shared with the line grammar and throws. This grammar reports through the
    // log and return values, so the exception ends here and out keeps its value.
    try {
        out = ResolveDefinitionPath(base, Unquote(file.text));
    } catch (const ParseError& e) {
        Log::Warning("{} {}", parser.Location(), e.what());
        return false;
    }
    return true;
}

// Handles the inside of a render_state block and writes straight into the material's state.
// Settings that are not named keep their values, and a repeated one overwrites the earlier.
class RenderStateCtx : public Config::Parser::Context {
public:
    explicit RenderStateCtx(Graphics::RenderStateDesc* state) : m_state(state) {}

    int HandleToken(Config::Parser& parser, const Token& token) override {
        if (token.type == Token::Symbol && token.symbol == '}')
            return Finish(parser, this);
        if (token.type == Token::Identifier) {
            Token value;
            if (token.text == "blend") {
                if (!parser.Expect(Token::Identifier, &value))
                    return 1;
                // The position in the array is cast to Graphics::BlendMode, so the words must stay
                // in the enum's order: "alpha" at position 2 becomes BlendMode(2). Adding a word
                // also means raising the loop limit.
                static const char* const modes[] = {"solid", "additive", "alpha", "alpha_one",
                                                    "alpha_premult"};
                for (int i = 0; i < 5; ++i)
                    if (value.text == modes[i]) {
                        m_state->blendMode = Graphics::BlendMode(i);
                        return 2;
                    }
                Log::Warning("{} Unknown blend mode '{}'", parser.Location(), value.text);
                return 1;
            }
            if (token.text == "cull") {
                if (!parser.Expect(Token::Identifier, &value))
                    return 1;
                // Works like the blend modes: "none" at position 2 becomes FaceCullMode(2).
                static const char* const modes[] = {"back", "front", "none"};
                for (int i = 0; i < 3; ++i)
                    if (value.text == modes[i]) {
                        m_state->cullMode = Graphics::FaceCullMode(i);
                        return 2;
                    }
                Log::Warning("{} Unknown cull mode '{}'", parser.Location(), value.text);
                return 1;
            }
            // The three switches share one path. flag points at the setting named, or is null for
            // an unknown word, which then falls through to the warning at the end.
            bool* flag = token.text == "depth_test"     ? &m_state->depthTest
                         : token.text == "depth_write"  ? &m_state->depthWrite
                         : token.text == "scissor_test" ? &m_state->scissorTest
                                                        : nullptr;
            if (flag) {
                if (!parser.Expect(Token::Identifier, &value))
                    return 1;
                // Tested before the assignment, so a misspelt word changes nothing instead of
                // reading as off.
                if (value.text != "on" && value.text != "off") {
                    Log::Warning("{} Expected one of 'on' or 'off', got '{}'", parser.Location(), value.text);
                    return 1;
                }
                *flag = value.text == "on";
                return 2;
            }
        }
        Log::Warning("{} Unknown token '{}' while parsing material render state definition.",
                     parser.Location(), token.text);
        return 0;
    }

private:
    Graphics::RenderStateDesc* m_state;
};

// Fills one material from its block. m_mat points into matDefs, which holds because nothing in
// here adds a material; m_base points at the folder string that lives in ParseModelDefinitionV2.
class MaterialCtx : public Config::Parser::Context {
public:
    MaterialCtx(MaterialDefinition* mat, const std::string* base) : m_mat(mat), m_base(base) {}

    int HandleToken(Config::Parser& parser, const Token& token) override {
        if (token.type == Token::Symbol && token.symbol == '}')
            return Finish(parser, this);
        if (token.type == Token::Identifier) {
            const std::string_view word = token.text;
            Token value;
            if (word == "shader") {
                if (!parser.Expect(Token::String, &value))
                    return 1;
                m_mat->shader = Unquote(value.text);
                return 2;
            }
            // Null when the word names no colour, and the tests further down then get their turn.
            Color4ub* colour = word == "diffuse"    ? &m_mat->diffuse
                               : word == "specular" ? &m_mat->specular
                               : word == "ambient"  ? &m_mat->ambient
                               : word == "emissive" ? &m_mat->emissive
                                                    : nullptr;
            if (colour)
                return ReadColourTokens(parser, *colour) ? 2 : 1;
            // Fractions survive here, where the line grammar reads whole numbers. Opacity leaves
            // the render state alone, so a translucent material has to ask for blending in a
            // render_state block, which the line grammar does by itself.
            if (word == "shininess" || word == "opacity") {
                if (!parser.Expect(Token::Number, &value))
                    return 1;
                if (word == "shininess")
                    m_mat->shininess = std::clamp(value.number, 0.0f, 128.0f);
                else
                    m_mat->opacity = std::clamp(value.number, 0.0f, 100.0f);
                return 2;
            }
            // The comma operator sets the flag first and then yields 2 as the return value.
            if (word == "use_patterns")
                return m_mat->usePatterns = true, 2;
            if (word == "unlit")
                return m_mat->unlit = true, 2;
            if (word == "alpha_test")
                return m_mat->alphaTest = true, 2;
            // The slot is stored as written and not checked against a list, whereas the line
            // grammar maps words such as tex_diff to the slot "diffuse". The pair is added only
            // when both slot and path were read.
            if (word == "texture") {
                Token slot;
                std::string path;
                if (!parser.Expect(Token::Identifier, &slot) || !ReadPath(parser, *m_base, path))
                    return 1;
                m_mat->textures.emplace_back(std::string(slot.text), path);
                return 2;
            }
            if (word == "render_state") {
                // The opening brace is consumed here, so RenderStateCtx starts inside the block
                // and its first closing brace ends it.
                if (!parser.ExpectSymbol('{'))
                    return 1;
                return parser.PushContext(new RenderStateCtx(&m_mat->renderState));
            }
        }
        Log::Warning("{} unexpected token '{}' while parsing material definition.", parser.Location(),
                     token.text);
        return 0;
    }

private:
    MaterialDefinition* m_mat;
    const std::string* m_base;
};

// Collects the mesh paths of one level in file order. m_lod stays valid while the block is open
// because nothing in here adds a level.
class LodCtx : public Config::Parser::Context {
public:
    LodCtx(LodDefinition* lod, const std::string* base) : m_lod(lod), m_base(base) {}

    int HandleToken(Config::Parser& parser, const Token& token) override {
        if (token.type == Token::Symbol && token.symbol == '}')
            return Finish(parser, this);
        if (token.type == Token::Identifier && token.text == "mesh") {
            std::string path;
            if (!ReadPath(parser, *m_base, path))
                return 1;
            m_lod->meshNames.push_back(path);
            return 2;
        }
        Log::Warning("{} unexpected token '{}' while parsing LOD definition.", parser.Location(), token.text);
        return 0;
    }

private:
    LodDefinition* m_lod;
    const std::string* m_base;
};

// The outermost context. It has no case for a closing brace, so a stray one draws the
// unexpected-token warning.
class TopLevelCtx : public Config::Parser::Context {
public:
    TopLevelCtx(ModelDefinition* def, const std::string* base) : m_def(def), m_base(base) {}

    int HandleToken(Config::Parser& parser, const Token& token) override {
        if (token.type == Token::Identifier) {
            const std::string_view word = token.text;
            if (word == "version")
                return Version(parser);
            if (word == "material")
                return Material(parser);
            if (word == "lod")
                return Lod(parser);
            if (word == "collision") {
                std::string path;
                if (!ReadPath(parser, *m_base, path))
                    return 1;
                m_def->collisionDefs.push_back(path);
                return 2;
            }
            if (word == "anim")
                return Anim(parser);
            if (word == "bound")
                return Bound(parser);
        }
        Log::Warning("{} unexpected token '{}' in model file.", parser.Location(), token.text);
        return 0;
    }

private:
    // The version line that opens the file passes through here as an ordinary statement. "version
    // 20" satisfies IsVersion2Definition, which looks at nine bytes only, and is refused here
    // because 20 is not 2.
    int Version(Config::Parser& parser) {
        Token value;
        if (!parser.Expect(Token::Number, &value))
            return 1;
        if (value.number != 2.0f) {
            Log::Warning("{} Material format version {} not recognized.", parser.Location(), value.number);
            return 1;
        }
        return 2;
    }

    // Names must be non-empty and unique, since meshes find their material by name and ConvertMesh
    // stops at the first match.
    int Material(Config::Parser& parser) {
        Token name;
        if (!parser.Expect(Token::String, &name))
            return 1;
        const std::string text = Unquote(name.text);
        if (text.empty()) {
            Log::Warning("{} Material cannot have an empty name.", parser.Location());
            return 1;
        }
        for (const MaterialDefinition& mat : m_def->matDefs)
            if (mat.name == text) {
                Log::Warning("{} Material '{}' is already defined.", parser.Location(), text);
                return 1;
            }
        // The entry is added once the brace has been read, so a broken header leaves no half-made
        // material behind.
        if (!parser.ExpectSymbol('{'))
            return 1;
        m_def->matDefs.emplace_back(text);
        m_def->matDefs.back().shader = "multi";
        return parser.PushContext(new MaterialCtx(&m_def->matDefs.back(), m_base));
    }

    int Lod(Config::Parser& parser) {
        Token size;
        if (!parser.Expect(Token::Number, &size))
            return 1;
        if (std::fabs(size.number) <= 1e-5f) {
            Log::Warning("{} LOD detail level must be greater than 0", parser.Location());
            return 1;
        }
        if (!parser.ExpectSymbol('{'))
            return 1;
        // Levels are kept in file order until the whole parse is over; sorting now and then in
        // between would pull the element away from under an open LodCtx.
        m_def->lodDefs.emplace_back(size.number);
        return parser.PushContext(new LodCtx(&m_def->lodDefs.back(), m_base));
    }

    // An odd frame range brings a warning but the animation is kept, while the line grammar
    // refuses the file.
    int Anim(Config::Parser& parser) {
        Token name, start, end;
        if (!parser.Expect(Token::String, &name) || !parser.Expect(Token::Number, &start) ||
            !parser.Expect(Token::Number, &end))
            return 1;
        AnimationDefinition anim;
        anim.name = Unquote(name.text);
        anim.start = start.number;
        anim.end = end.number;
        if (start.number < 0.0f || start.number > end.number)
            Log::Warning("{}: Animation frames for anim '{}' seem wrong", parser.Location(), anim.name);
        // Peek does not consume: a token other than "loop" belongs to the next statement and must
        // stay where it is.
        const Token& next = parser.Peek();
        if (next.type == Token::Identifier && next.text == "loop") {
            parser.Next();
            anim.loop = true;
        }
        m_def->animDefs.push_back(anim);
        return 2;
    }

    // All five arguments are read before the kind is judged, so an unknown kind has still used up
    // its whole statement. The name is a bare identifier, while the two tags are quoted strings.
    int Bound(Config::Parser& parser) {
        Token kind, name, startTag, endTag, radius;
        if (!parser.Expect(Token::Identifier, &kind) || !parser.Expect(Token::Identifier, &name) ||
            !parser.Expect(Token::String, &startTag) || !parser.Expect(Token::String, &endTag) ||
            !parser.Expect(Token::Number, &radius))
            return 1;
        if (kind.text != "capsule") {
            Log::Warning("{} Unknown bound type '{}'", parser.Location(), kind.text);
            return 1;
        }
        BoundDefinition bound;
        bound.startTagName = Unquote(startTag.text);
        bound.endTagName = Unquote(endTag.text);
        bound.radius = radius.number;
        bound.name = std::string(name.text);
        m_def->boundDefs.push_back(bound);
        return 2;
    }

    ModelDefinition* m_def;
    const std::string* m_base;
};

// std::sort is not stable, so levels of equal size may end up in either order.
void SortLods(ModelDefinition& def) {
    std::sort(def.lodDefs.begin(), def.lodDefs.end(),
              [](const LodDefinition& a, const LodDefinition& b) { return a.size < b.size; });
}

} // namespace

bool IsVersion2Definition(std::string_view text) {
    // The size test has to come first, since a view need not end in a null byte. A blank or byte
    // order mark before the word makes the answer false.
    return text.size() >= 9 && strncasecmp(text.data(), "version 2", 9) == 0;
}

std::string ResolveDefinitionPath(const std::string& baseDirectory, const std::string& name) {
    try {
        // NormalisePath throws invalid_argument for a path that leaves the root. Both grammars
        // count on ParseError instead: LineParser::Parse adds the line number to it, and ReadPath
        // logs it.
        return FileSystem::NormalisePath(FileSystem::JoinPath(baseDirectory, name));
    } catch (const std::invalid_argument&) {
        throw ParseError("File name '" + name + "' lies outside the data folder");
    }
}

bool ParseModelDefinitionV2(const FileSystem::FileData& file, ModelDefinition& def) {
    const std::string& path = file.GetInfo().GetPath();
    // "models/ship/ship.model" gives "models/ship/". Without a slash find_last_of returns npos,
    // and npos + 1 is 0, so the folder is empty.
    const std::string base = path.substr(0, path.find_last_of('/') + 1);
    const std::string fileName = file.GetInfo().GetName();

    // Declared after base, so it is destroyed first; the contexts keep a pointer to base for as
    // long as the parser runs.
    Config::Parser parser;
    parser.fileName = fileName;
    parser.commentChar = '#';
    parser.Init(file.AsStringView());
    parser.PushContext(new TopLevelCtx(&def, &base));
    const int result = parser.Parse();

    // Judges the definition and not result, so a parse that stopped after some meshes still gets a
    // default material and sorted levels before false is returned. It comes before the sort
    // because back() has to mean the level opened last.
    if (def.lodDefs.empty() || def.lodDefs.back().meshNames.empty()) {
        Log::Warning("{}: no meshes defined!", fileName);
        return false;
    }
    if (def.matDefs.empty()) {
        Log::Warning("{}: no materials defined!", fileName);
        def.matDefs.emplace_back("Default");
        def.matDefs.back().shader = "multi";
    }
    SortLods(def);
    return result == 2;
}

} // namespace SceneGraph
