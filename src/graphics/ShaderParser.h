#pragma once

#include "core/ConfigParser.h"
#include "graphics/ShaderDef.h"

namespace Graphics::ShaderParser {

// Reads the statements of one shader definition file into a ShaderDef.
class ParserContext : public Config::Parser::Context {
public:
    explicit ParserContext(ShaderDef* def) : m_def(def) {}

    int HandleToken(Config::Parser& parser, const Config::Parser::Token& token) override;

    // Binding points handed to declarations without an explicit binding.
    uint32_t nextTextureBinding = 0;
    uint32_t nextBufferBinding = 0;
    uint32_t nextConstantBinding = 0;

private:
    int ParseTexture(Config::Parser& parser);
    int ParseBuffer(Config::Parser& parser);
    int ParsePushConstant(Config::Parser& parser);

    ShaderDef* m_def;
};

// Parses a whole definition text; false when the parse was aborted. The
// context's next free bindings are handed back through `context`.
bool Parse(std::string_view text, const std::string& fileName, ShaderDef& def, uint32_t* nextBufferBinding);

} // namespace Graphics::ShaderParser
