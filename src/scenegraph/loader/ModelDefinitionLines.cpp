/*
 * Reads the grammar with one instruction per line into a ModelDefinition. Parse splits the text
 * and hands each line to ParseLine, where the first word picks the instruction and the following
 * words are its arguments. State carries over between lines: a material instruction opens a
 * material that later lines fill, and a lod opens a level that takes the meshes after it.
 * ParseLine and the helpers report problems by throwing, and Parse adds the line number and text.
 */
#include "scenegraph/loader/ModelDefinitionParser.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace SceneGraph {

namespace {

// The next word a statement needs: a name or a file name, not a comment.
std::string NeedWord(std::istringstream& in, const char* what) {
    std::string word;
    if (!(in >> word))
        throw ParseError(std::string("Expected ") + what + ", got nothing");
    // A successful extraction never yields an empty word, so the first character exists.
    if (word[0] == '#')
        throw ParseError(std::string("Expected ") + what + ", got comment");
    return word;
}

// Three channels clamped to [0, 1]; a missing channel reads as 0.
Color4ub ReadColour(std::istringstream& in) {
    // Once a read fails the stream stays failed, so the remaining channels become 0 as well: "1
    // 0.5" gives 255, 127, 0. NaN is replaced before the clamp, which would let it through to an
    // undefined conversion.
    uint8_t channel[3];
    for (uint8_t& c : channel) {
        float value = 0.0f;
        if (!(in >> value))
            value = 0.0f;
        if (std::isnan(value))
            value = 0.0f;
        c = uint8_t(std::clamp(value, 0.0f, 1.0f) * 255.0f);
    }
    return Color4ub(channel[0], channel[1], channel[2], 255);
}

// A whole number clamped to [0, limit]; a missing one reads as the default.
float ReadWhole(std::istringstream& in, int limit, float fallback) {
    // Reading stops at the first character that is no digit, so "12.7" gives 12. A number too
    // large for long fails the read and gives the fallback, while 200 with a limit of 128 gives
    // 128.
    long value = 0;
    if (!(in >> value))
        return fallback;
    return float(std::clamp(value, 0L, long(limit)));
}

} // namespace

LineParser::LineParser(FileSystem::FileSource& source, const std::string& path,
                       const std::string& baseDirectory)
    : m_file(source.ReadFile(path)), m_baseDirectory(baseDirectory) {
    if (!m_file)
        throw ParseError("Could not open");
}

void LineParser::Parse(ModelDefinition& def) {
    m_def = &def;
    std::string_view text = m_file->AsStringView();
    // A UTF-8 byte order mark would otherwise stick to the first word and make it an unknown
    // instruction.
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);

    int lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        // A line ends at LF, CR or the pair CR LF. With one letter before such a pair, end is 1
        // and next is 3, so the pair counts as a single break and the line numbers stay right.
        size_t end = text.find_first_of("\r\n");
        size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end != std::string_view::npos && text[end] == '\r' && end + 1 < text.size() &&
            text[end + 1] == '\n')
            ++next;
        const std::string_view line = text.substr(0, end == std::string_view::npos ? text.size() : end);
        text.remove_prefix(next);
        try {
            ParseLine(line);
        } catch (const ParseError& e) {
            // The reason on the first line, where a log reader looks; the
            // line's text after it.
            std::ostringstream message;
            message << "Error parsing line " << lineNumber << ": " << e.what() << "\n" << line;
            throw ParseError(message.str());
        }
    }

    // Runs before the sort, while back() is still the level opened last in the file.
    if (def.lodDefs.empty() || def.lodDefs.back().meshNames.empty())
        throw ParseError("No meshes defined");
    // Guarantees at least one material, which ConvertMesh relies on when it falls back to an
    // index.
    if (def.matDefs.empty()) {
        def.matDefs.emplace_back("Default");
        def.matDefs.back().shader = "multi";
    }
    std::sort(def.lodDefs.begin(), def.lodDefs.end(),
              [](const LodDefinition& a, const LodDefinition& b) { return a.size < b.size; });
}

// Instruction words are matched in exact lower case. Words after a complete set of arguments are
// ignored, so a comment may follow them.
void LineParser::ParseLine(std::string_view line) {
    std::istringstream in{std::string(line)};
    std::string word;
    if (!(in >> word) || word[0] == '#')
        return;

    if (word == "material") {
        const std::string name = NeedWord(in, "material name");
        m_def->matDefs.emplace_back(name);
        // Set anew after each emplace_back, because growth may move the elements.
        m_material = &m_def->matDefs.back();
        m_material->shader = "multi";
        m_inMaterial = true;
        return;
    }
    if (word == "lod") {
        float size = 0.0f;
        if (!(in >> size))
            throw ParseError("Detail level must specify a pixel size");
        if (std::fabs(size) <= 1e-5f)
            throw ParseError("Detail level pixel size must be greater than 0");
        m_def->lodDefs.emplace_back(size);
        m_inMaterial = false;
        m_material = nullptr;
        return;
    }
    if (word == "mesh") {
        const std::string path = ResolveDefinitionPath(m_baseDirectory, NeedWord(in, "file name"));
        // A mesh before the first lod gets an implied level of pixel size 100.
        if (m_def->lodDefs.empty())
            m_def->lodDefs.emplace_back(100.0f);
        m_def->lodDefs.back().meshNames.push_back(path);
        // Closes the material: its properties are rejected from here on until another material
        // instruction.
        m_inMaterial = false;
        return;
    }
    if (word == "collision") {
        m_def->collisionDefs.push_back(ResolveDefinitionPath(m_baseDirectory, NeedWord(in, "file name")));
        m_inMaterial = false;
        return;
    }
    if (word == "anim") {
        // The emptiness test has to come before back(), which is undefined on an empty vector.
        if (m_inMaterial || m_def->lodDefs.empty() || m_def->lodDefs.back().meshNames.empty())
            throw ParseError("Animation definition must come after a mesh definition");
        AnimationDefinition anim;
        anim.name = NeedWord(in, "animation name");
        if (!(in >> anim.start))
            throw ParseError("Animation start frame not defined");
        if (!(in >> anim.end))
            throw ParseError("Animation end frame not defined");
        if (anim.start < 0.0 || anim.start > anim.end)
            throw ParseError("Animation start/end frames seem wrong");
        std::string loop;
        // The word is optional; another word in its place leaves the animation unlooped.
        anim.loop = (in >> loop) && loop == "loop";
        m_def->animDefs.push_back(anim);
        return;
    }
    // Leaves m_inMaterial alone, so a boundary may stand between the lines of a material.
    if (word == "bound") {
        BoundDefinition bound;
        std::string kind;
        if (!(in >> kind >> bound.name >> bound.startTagName >> bound.endTagName >> bound.radius))
            throw ParseError("Malformed boundary");
        if (kind != "capsule")
            throw ParseError("Unknown boundary kind");
        m_def->boundDefs.push_back(bound);
        return;
    }
    if (word == "version") {
        // Only a file whose very first bytes read "version 2" is read in
        // that format; any other version line lands here.
        std::string rest;
        std::getline(in >> std::ws, rest);
        throw ParseError("Unknown model file version '" + rest +
                         "': a model file is either the line format or begins with the bytes \"version 2\"");
    }
    // The lines below write through m_material, so this test also keeps them from the null it
    // holds before the first material and after a lod.
    if (!m_inMaterial)
        throw ParseError("Unknown instruction");

    static const std::pair<const char*, const char*> textureSlots[] = {{"tex_diff", "diffuse"},
                                                                       {"tex_spec", "specular"},
                                                                       {"tex_glow", "glow"},
                                                                       {"tex_ambi", "ambient"},
                                                                       {"tex_norm", "normal"}};
    for (const auto& [instruction, slot] : textureSlots)
        if (word == instruction) {
            m_material->textures.emplace_back(
                slot, ResolveDefinitionPath(m_baseDirectory, NeedWord(in, "file name")));
            return;
        }
    if (word == "diffuse")
        m_material->diffuse = ReadColour(in);
    else if (word == "specular")
        m_material->specular = ReadColour(in);
    else if (word == "ambient")
        m_material->ambient = ReadColour(in);
    else if (word == "emissive")
        m_material->emissive = ReadColour(in);
    else if (word == "shininess")
        m_material->shininess = ReadWhole(in, 128, m_material->shininess);
    else if (word == "opacity") {
        // Below 100 the material is blended and stops writing depth, so that surfaces behind it
        // can still be drawn later. "opacity 40" stores 40 and sets both; without a number the
        // current value stays.
        m_material->opacity = ReadWhole(in, 100, m_material->opacity);
        if (m_material->opacity < 100.0f) {
            m_material->renderState.blendMode = Graphics::BLEND_ALPHA;
            m_material->renderState.depthWrite = false;
        }
    } else if (word == "alpha_test")
        m_material->alphaTest = true;
    else if (word == "unlit")
        m_material->unlit = true;
    else if (word == "use_patterns")
        m_material->usePatterns = true;
    else
        throw ParseError("Unknown instruction");
}

} // namespace SceneGraph
