/*
 * Reads a shaderdef file into tables of textures, uniform buffers and push constants, and builds
 * one OpenGL program for each material variant asked for. The constructor does the reading and
 * checking, and throws ShaderException when the file is missing, can't be parsed or names a
 * binding out of range; it asks OpenGL for limits, so a context must be current. Afterwards a
 * descriptor is turned into a block of defines, which goes with the two source paths into a
 * program that is kept for the next request. Names are looked up by hash, with a table leading
 * back to the text.
 */
#include "graphics/opengl/Shader.h"

#include "core/FileSystem.h"
#include "core/Log.h"
#include "graphics/NameHash.h"
#include "graphics/ShaderParser.h"

#include <GL/glew.h>
#include <fmt/format.h>

namespace Graphics::OGL {

namespace {
const std::string sourceFolder = "shaders/opengl";

// A binding point outside what the driver offers would be handed to OpenGL (and
// grow the state cache's tables) unchecked, so the definition is refused.
void CheckBindingRange(const std::string& file, const std::string& what, int32_t binding, GLenum limitName) {
    // The limit is a count, so 16 allows 0 to 15. It starts at zero, so a query that fails refuses
    // the binding. Negative numbers are refused too, as -1 means "not found" in the lookups below.
    GLint limit = 0;
    glGetIntegerv(limitName, &limit);
    if (binding >= 0 && binding < limit)
        return;
    Log::Warning("Shaderdef file {}: binding {} of '{}' is outside 0..{}", file, binding, what, limit - 1);
    throw ShaderException{file};
}

// A variant's defines on one line, for the log: "NUM_LIGHTS 1, LIGHTING".
std::string VariantSummary(const std::string& defines) {
    std::string summary;
    for (size_t at = defines.find("#define "); at != std::string::npos; at = defines.find("#define ", at)) {
        at += 8;
        const size_t end = defines.find('\n', at);
        const std::string define = defines.substr(at, end - at);
        // PI is in every variant and tells nothing apart. The space in the pattern keeps other
        // names that begin with PI.
        if (define.rfind("PI ", 0) != 0)
            summary += (summary.empty() ? "" : ", ") + define;
    }
    return summary;
}
} // namespace

// Sizes in bytes inside the constant block. A mat3 takes 48 and not 36 because each of its three
// columns fills 16 bytes. An unknown type counts as 0.
uint32_t Shader::ConstantSize(ConstantType type) {
    switch (type) {
    case CONSTANT_INT:
    case CONSTANT_FLOAT:
        return 4;
    case CONSTANT_VEC3:
        return 12;
    case CONSTANT_VEC4:
        return 16;
    case CONSTANT_MAT3:
        return 48;
    case CONSTANT_MAT4:
        return 64;
    default:
        return 0;
    }
}

Shader::Shader(const std::string& requestedName) {
    const std::string fileName = requestedName + ".shaderdef";
    FileSystem::FileInfo info =
        FileSystem::gameDataFiles.Lookup(FileSystem::JoinPathBelow(sourceFolder, fileName));
    // A definition in the OpenGL folder wins over one in the general shaders folder. The vertex
    // and fragment sources are looked for in the OpenGL folder whichever definition was found.
    if (!info.IsFile())
        info = FileSystem::gameDataFiles.Lookup(FileSystem::JoinPathBelow("shaders", fileName));
    if (!info.IsFile()) {
        Log::Error("Cannot find shaderdef file {}\n", fileName);
        throw ShaderException{fileName};
    }

    ShaderDef def;
    uint32_t nextBufferBinding = 0;
    RefCountedPtr<FileSystem::FileData> data = info.GetSource()->ReadFile(info.GetPath());
    if (!data || !ShaderParser::Parse(data->AsStringView(), info.GetPath(), def, &nextBufferBinding)) {
        Log::Warning("Failed to parse shaderdef file {}!", info.GetPath());
        throw ShaderException{info.GetPath()};
    }

    const std::string file = info.GetName();
    if (def.name == "<unknown>") {
        Log::Warning("Shaderdef file {} is missing shader name declaration! Defaulting to {}.\n", file,
                     requestedName);
        def.name = requestedName;
    }
    if (def.vertexShader.empty()) {
        def.vertexShader = requestedName + ".vert";
        Log::Warning("Shaderdef file {} is missing vertex shader path! Defaulting to {}.\n", file,
                     def.vertexShader);
    }
    if (def.fragmentShader.empty()) {
        def.fragmentShader = requestedName + ".frag";
        Log::Warning("Shaderdef file {} is missing fragment shader path! Defaulting to {}.\n", file,
                     def.fragmentShader);
    }

    m_name = def.name;
    m_vertexPath = FileSystem::JoinPathBelow(sourceFolder, def.vertexShader);
    m_fragmentPath = FileSystem::JoinPathBelow(sourceFolder, def.fragmentShader);

    for (const ShaderDef::TextureDecl& decl : def.textures) {
        CheckBindingRange(file, decl.name, decl.binding, GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
        // A texture with an alias is found by the alias alone; the declared name is kept beside it
        // as the second field. The index is the texture's place in the list.
        const uint64_t name = AddName(decl.alias.empty() ? decl.name : decl.alias);
        m_textureBindings.push_back(
            {name, AddName(decl.name), uint32_t(m_textureBindings.size()), decl.binding, decl.type});
    }
    for (const ShaderDef::BufferDecl& decl : def.buffers) {
        CheckBindingRange(file, decl.name, decl.binding, GL_MAX_UNIFORM_BUFFER_BINDINGS);
        m_bufferBindings.push_back({AddName(decl.name), uint32_t(m_bufferBindings.size()), decl.binding});
    }

    uint32_t offset = 0;
    for (const ShaderDef::PushConstantDecl& decl : def.pushConstants) {
        // Each constant starts where the one before ends, and anything but an int or float is
        // moved up to a multiple of 16. For float, vec3, float, mat4 the offsets are 0, 16 (from
        // 4), 28 and 32, and the block ends at 32 + 64 = 96 bytes. A scalar can thus fill the gap
        // after a vec3.
        if (!m_pushConstants.empty()) {
            offset = m_pushConstants.back().offset + ConstantSize(m_pushConstants.back().type);
            if (decl.type != CONSTANT_INT && decl.type != CONSTANT_FLOAT)
                offset = (offset + 15) / 16 * 16;
        }
        m_pushConstants.push_back(
            {AddName(decl.name), uint32_t(m_pushConstants.size()), int32_t(decl.binding), offset, decl.type});
        m_constantBlockSize = offset + ConstantSize(decl.type);
    }

    // A DrawData buffer is guaranteed to be in the table after construction. When the file
    // declares none it gets the binding handed back by the parser, which needs the same range
    // check as a declared one.
    const BufferBindingInfo drawData = GetBufferBindingInfo(NameHash("DrawData"));
    if (drawData.binding == -1) {
        Log::Warning("Shaderdef file {} is missing DrawData buffer assignment! Defaulting to {}.\n", file,
                     nextBufferBinding);
        CheckBindingRange(file, "DrawData", int32_t(nextBufferBinding), GL_MAX_UNIFORM_BUFFER_BINDINGS);
        m_bufferBindings.push_back(
            {AddName("DrawData"), uint32_t(m_bufferBindings.size()), int32_t(nextBufferBinding)});
    }
}

Shader::~Shader() = default;

uint64_t Shader::AddName(const std::string& name) {
    const uint64_t hash = NameHash(name);
    m_nameTable[hash] = name;
    return hash;
}

const std::string& Shader::GetNameForHash(uint64_t hash) const {
    // Static, so the reference returned for an unknown hash stays valid after the call.
    static const std::string none;
    auto it = m_nameTable.find(hash);
    return it != m_nameTable.end() ? it->second : none;
}

// A name that isn't in the table gives a binding of -1, which callers have to test for; the other
// two lookups do the same. With duplicates the first declared wins.
Shader::TextureBindingInfo Shader::GetTextureBindingInfo(uint64_t name) const {
    for (const TextureBindingInfo& info : m_textureBindings)
        if (info.name == name)
            return info;
    return {0, 0, 0, -1, TEXTURE_2D};
}

Shader::BufferBindingInfo Shader::GetBufferBindingInfo(uint64_t name) const {
    for (const BufferBindingInfo& info : m_bufferBindings)
        if (info.name == name)
            return info;
    return {0, 0, -1};
}

Shader::PushConstantInfo Shader::GetPushConstantInfo(uint64_t name) const {
    for (const PushConstantInfo& info : m_pushConstants)
        if (info.name == name)
            return info;
    return {0, 0, -1, 0, CONSTANT_NONE};
}

std::string Shader::BuildDefines(const MaterialDescriptor& desc) {
    std::string defines = "#define PI 3.141592653589793\n";
    defines += fmt::format("#define NUM_LIGHTS {}\n", desc.numLights);
    if (desc.lighting)
        defines += "#define LIGHTING\n";
    // Left out without lights, where the division would be by zero. Four lights give 0.250000.
    if (desc.lighting && desc.numLights > 0)
        defines += fmt::format("#define INV_NUM_LIGHTS {:.6f}\n", 1.0f / float(desc.numLights));
    if (desc.effect == 6)
        defines += "#define TERRAIN_WITH_LAVA\n";
    if (desc.effect == 7)
        defines += "#define TERRAIN_WITH_WATER\n";
    if (desc.effect == 16)
        defines += "#define USE_SPRITE_ATLAS\n";
    if (desc.textures > 0)
        defines += "#define TEXTURE0\n";
    if (desc.vertexColors)
        defines += "#define VERTEXCOLOR\n";
    if (desc.alphaTest)
        defines += "#define ALPHA_TEST\n";
    // A normal map has an effect only on lit materials with lights, so other variants go without
    // the define.
    if (desc.normalMap && desc.lighting && desc.numLights > 0)
        defines += "#define MAP_NORMAL\n";
    if (desc.specularMap)
        defines += "#define MAP_SPECULAR\n";
    if (desc.emissiveMap)
        defines += "#define MAP_EMISSIVE\n";
    if (desc.ambientMap)
        defines += "#define MAP_AMBIENT\n";
    if (desc.colorMap)
        defines += "#define MAP_COLOR\n";
    if (desc.quality & 0x1)
        defines += "#define ATMOSPHERE\n";
    if (desc.quality & 0x4)
        defines += "#define HEAT_COLOURING\n";
    if (desc.quality & 0x2)
        defines += "#define ECLIPSE\n";
    // Bit 0x8000 says that the upper 16 bits hold the octave count: a quality of 0x58000 gives
    // FBM_OCTAVES 5.
    if (desc.quality & 0x8000)
        defines += fmt::format("#define FBM_OCTAVES {}\n", desc.quality >> 16);
    if (desc.instancing)
        defines += "#define USE_INSTANCING\n";
    return defines;
}

ProgramDef Shader::MakeProgramDef(const MaterialDescriptor& desc) const {
    return {m_name, m_vertexPath, m_fragmentPath, BuildDefines(desc)};
}

// Descriptors are compared one by one, and equal ones share a program. The shader owns it through
// a unique_ptr, so the returned pointer stays valid when the list grows.
Program* Shader::GetProgramForDesc(const MaterialDescriptor& desc) {
    for (auto& [key, program] : m_programs)
        if (key == desc)
            return program.get();
    const ProgramDef def = MakeProgramDef(desc);
    m_programs.emplace_back(desc, std::make_unique<Program>(this, def));
    // The driver builds a program's code then or at its first draw: a frame
    // that shows a new variant may take much longer than the frames around it.
    Log::Verbose("Built program {} ({})\n", m_name, VariantSummary(def.defines));
    return m_programs.back().second.get();
}

// Programs are reloaded in place, so pointers handed out earlier still hold. The defines are made
// again from each key, but the shaderdef isn't read again: changed bindings or constants need a
// new Shader.
void Shader::Reload() {
    for (auto& [key, program] : m_programs)
        program->Reload(this, MakeProgramDef(key));
}

} // namespace Graphics::OGL
