#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Graphics::OGL {

class Shader;

// The inputs of one program build.
struct ProgramDef {
    std::string name;
    std::string vertexPath;
    std::string fragmentPath;
    std::string defines;
};

struct ProgramException {};
struct ShaderCompileException {};

// One linked GLSL program: a variant of a shader for one material descriptor.
class Program {
public:
    Program(Shader* shader, const ProgramDef& def);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Rebuilds from the sources; on failure the previous GL program stays in use.
    void Reload(Shader* shader, const ProgramDef& def);

    uint32_t GetProgramID() const { return m_program; }
    bool Loaded() const { return m_loaded; }
    const std::vector<int32_t>& GetPushConstantLocations() const { return m_constants; }

private:
    uint32_t Build(const ProgramDef& def);
    void InitUniforms(Shader* shader);

    Shader* m_shader;
    uint32_t m_program = 0;
    bool m_loaded = false;
    std::vector<int32_t> m_constants;
};

// One shader stage while a program is built; deletes its GL shader when done.
class ShaderStage {
public:
    ShaderStage(uint32_t type, const std::string& path, const std::string& defines);
    ~ShaderStage();
    ShaderStage(const ShaderStage&) = delete;
    ShaderStage& operator=(const ShaderStage&) = delete;

    uint32_t GetShader() const { return m_shader; }

private:
    uint32_t m_shader = 0;
    std::set<std::string> m_included;
};

// Checks a stage's compile or a program's link status and logs the driver's
// message with the name on failure.
bool CheckShaderErrors(const std::string& name, uint32_t object);

} // namespace Graphics::OGL
