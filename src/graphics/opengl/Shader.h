#pragma once

#include "graphics/Material.h"
#include "graphics/ShaderDef.h"
#include "graphics/opengl/Program.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Graphics::OGL {

// Raised when a shader definition cannot be found or read; carries the file.
struct ShaderException {
    std::string file;
};

// One shader definition and the program variants compiled from it.
class Shader {
public:
    struct TextureBindingInfo {
        uint64_t name = 0;    // the key materials use: the alias, else the sampler name
        uint64_t uniform = 0; // the GLSL sampler
        uint32_t index = 0;
        int32_t binding = -1;
        TextureType type = TEXTURE_2D;
    };

    struct BufferBindingInfo {
        uint64_t name = 0;
        uint32_t index = 0;
        int32_t binding = -1;
    };

    struct PushConstantInfo {
        uint64_t name = 0;
        uint32_t index = 0;
        int32_t binding = -1;
        uint32_t offset = 0;
        ConstantType type = CONSTANT_NONE;
    };

    explicit Shader(const std::string& name);
    virtual ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    // The variant for a descriptor, built on first request; never null. A
    // variant that failed to build is kept (not rebuilt on every request) until
    // Reload tries it again.
    Program* GetProgramForDesc(const MaterialDescriptor& desc);
    void Reload();

    TextureBindingInfo GetTextureBindingInfo(uint64_t name) const;
    BufferBindingInfo GetBufferBindingInfo(uint64_t name) const;
    PushConstantInfo GetPushConstantInfo(uint64_t name) const;
    uint32_t GetPushConstantBlockSize() const { return m_constantBlockSize; }

    const std::vector<TextureBindingInfo>& GetTextureBindings() const { return m_textureBindings; }
    const std::vector<BufferBindingInfo>& GetBufferBindings() const { return m_bufferBindings; }
    const std::vector<PushConstantInfo>& GetPushConstants() const { return m_pushConstants; }
    const std::string& GetName() const { return m_name; }
    const std::string& GetNameForHash(uint64_t hash) const;
    size_t GetNumPrograms() const { return m_programs.size(); }

    static std::string BuildDefines(const MaterialDescriptor& desc);
    static uint32_t ConstantSize(ConstantType type);

private:
    uint64_t AddName(const std::string& name);
    ProgramDef MakeProgramDef(const MaterialDescriptor& desc) const;

    std::string m_name;
    std::string m_vertexPath;
    std::string m_fragmentPath;
    uint32_t m_constantBlockSize = 0;
    std::vector<std::pair<MaterialDescriptor, std::unique_ptr<Program>>> m_programs;
    std::vector<TextureBindingInfo> m_textureBindings;
    std::vector<PushConstantInfo> m_pushConstants;
    std::vector<BufferBindingInfo> m_bufferBindings;
    std::map<uint64_t, std::string> m_nameTable;
};

} // namespace Graphics::OGL
