/*
 * Turns shader source files into linked GL programs. Two ShaderStage objects assemble and compile
 * the text, Build links them, and InitUniforms ties the program's names to the binding numbers in
 * the shader's tables. A compile or link error is logged and yields id 0, while an object that GL
 * cannot create throws. A current GL context is needed throughout.
 */
#include "graphics/opengl/Program.h"

#include "core/FileSystem.h"
#include "core/Log.h"
#include "graphics/opengl/RendererInfo.h"
#include "graphics/opengl/Shader.h"

#include <GL/glew.h>

namespace Graphics::OGL {

namespace {
std::string ReadSource(const std::string& path) {
    RefCountedPtr<FileSystem::FileData> data = FileSystem::gameDataFiles.ReadFile(path);
    if (!data)
        Log::FatalPrintf("Could not load %s", path.c_str());
    return std::string(data->AsStringView());
}
} // namespace

// Shaders and programs share one set of GL names, so glIsShader tells which query applies. The
// status starts at 0, so a query that writes nothing counts as failure, and a log longer than the
// buffer is cut.
bool CheckShaderErrors(const std::string& name, uint32_t object) {
    char log[1024] = {};
    GLint status = 0;
    if (glIsShader(object)) {
        glGetShaderInfoLog(object, sizeof(log), nullptr, log);
        glGetShaderiv(object, GL_COMPILE_STATUS, &status);
    } else {
        glGetProgramInfoLog(object, sizeof(log), nullptr, log);
        glGetProgramiv(object, GL_LINK_STATUS, &status);
    }
    if (status == GL_TRUE)
        return true;
    Log::Error("Error compiling shader: {}:\n {}\n OpenGL vendor: {}\nOpenGL renderer string: {}", name, log,
               GLString(GL_VENDOR), GLString(GL_RENDERER));
    return false;
}

ShaderStage::ShaderStage(uint32_t type, const std::string& path, const std::string& defines) {
    std::string text = ReadSource(path);

    // Expand includes until none is left; each name at most once per stage.
    for (size_t pos = text.find("#include"); pos != std::string::npos; pos = text.find("#include")) {
        // Skips the eight characters of the directive to find the quotes. The search then restarts
        // at the beginning of the expanded text, which is how includes inside included files get
        // resolved.
        const size_t open = text.find('"', pos + 8);
        const size_t close = open == std::string::npos ? open : text.find('"', open + 2);
        if (close == std::string::npos)
            break; // not a quoted include: the compiler reports the line
        const std::string name = text.substr(open + 1, close - open - 1);
        // Without this check a file that includes itself would be expanded forever.
        if (!m_included.insert(name).second)
            Log::FatalPrintf("Circular, or multiple, include of %s\n", name.c_str());
        const std::string includePath = "shaders/opengl/" + name;
        RefCountedPtr<FileSystem::FileData> data = FileSystem::gameDataFiles.ReadFile(includePath);
        if (!data)
            Log::FatalPrintf("Could not load shader #include %s for shader %s\n", includePath.c_str(),
                             path.c_str());
        text.replace(pos, close + 1 - pos, data->AsStringView());
    }

    // A UTF-8 byte order mark at the start of the text is skipped, as it would otherwise end up in
    // the middle of the joined source.
    size_t start = 0;
    if (text.size() > 2 && text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        start = 3;

    // GLSL wants the version line before all else, so it is prepended here and the files must not
    // carry their own. The defines must end with a newline, or the stage define would run on from
    // their last line.
    const std::string version = "#version 140\n";
    const std::string stage =
        type == GL_VERTEX_SHADER ? "#define VERTEX_SHADER\n" : "#define FRAGMENT_SHADER\n";
    const char* pieces[4] = {version.c_str(), defines.c_str(), stage.c_str(), text.c_str() + start};
    const GLint lengths[4] = {GLint(version.size()), GLint(defines.size()), GLint(stage.size()),
                              GLint(text.size() - start)};

    m_shader = glCreateShader(type);
    if (!glIsShader(m_shader))
        throw ShaderCompileException();
    glShaderSource(m_shader, 4, pieces, lengths);
    glCompileShader(m_shader);
    // Id 0 marks the failed stage: Build tests for it and the destructor skips it.
    if (!CheckShaderErrors(path, m_shader)) {
        glDeleteShader(m_shader);
        m_shader = 0;
    }
}

ShaderStage::~ShaderStage() {
    if (m_shader)
        glDeleteShader(m_shader);
}

Program::Program(Shader* shader, const ProgramDef& def) : m_shader(shader) {
    m_program = Build(def);
    if (m_loaded)
        InitUniforms(shader);
}

Program::~Program() {
    if (m_program)
        glDeleteProgram(m_program);
}

// Both stages are locals and delete their shaders on return. GL keeps an attached shader alive
// until its program is deleted, so the linked program is unaffected.
uint32_t Program::Build(const ProgramDef& def) {
    ShaderStage vertex(GL_VERTEX_SHADER, def.vertexPath, def.defines);
    ShaderStage fragment(GL_FRAGMENT_SHADER, def.fragmentPath, def.defines);
    if (!vertex.GetShader() || !fragment.GetShader()) {
        Log::Warning("Error loading GLSL shaders for program {}\n", def.name);
        m_loaded = false;
        return 0;
    }

    const GLuint program = glCreateProgram();
    if (!glIsProgram(program))
        throw ProgramException();
    glAttachShader(program, vertex.GetShader());
    glAttachShader(program, fragment.GetShader());
    static const char* const attributes[] = {"a_vertex", "a_normal",  "a_color",    "a_uv0",
                                             "a_uv1",    "a_tangent", "a_transform"};
    // The array index is the location, so a_uv0 is 3, and vertex layouts must use the same
    // numbers. These bindings and the fragment output take effect at linking, so they have to
    // precede it.
    for (GLuint location = 0; location < 7; location++)
        glBindAttribLocation(program, location, attributes[location]);
    glBindFragDataLocation(program, 0, "frag_color");
    glLinkProgram(program);

    m_loaded = CheckShaderErrors(def.name, program);
    if (!m_loaded) {
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

void Program::Reload(Shader* shader, const ProgramDef& def) {
    const uint32_t program = Build(def);
    if (!program)
        return;
    if (m_program)
        glDeleteProgram(m_program);
    m_program = program;
    // A newly linked program has its own locations and default bindings, so those of the old one
    // cannot be reused.
    InitUniforms(shader);
}

void Program::InitUniforms(Shader* shader) {
    // glUniform1i writes to the program in use, so it must be bound before the sampler units are
    // set.
    glUseProgram(m_program);
    for (const Shader::TextureBindingInfo& info : shader->GetTextureBindings()) {
        const GLint location = glGetUniformLocation(m_program, shader->GetNameForHash(info.uniform).c_str());
        // Names the variant does not use are skipped, here and for the blocks below.
        if (location != -1)
            glUniform1i(location, info.binding);
    }
    for (const Shader::BufferBindingInfo& info : shader->GetBufferBindings()) {
        const GLuint block = glGetUniformBlockIndex(m_program, shader->GetNameForHash(info.name).c_str());
        if (block != GL_INVALID_INDEX)
            glUniformBlockBinding(m_program, block, info.binding);
    }
    const auto& constants = shader->GetPushConstants();
    // Stored by the constant's index in the shader's table; a constant absent from this variant
    // has location -1, which GL ignores on upload.
    m_constants.assign(constants.size(), -1);
    for (const Shader::PushConstantInfo& info : constants)
        m_constants[info.index] = glGetUniformLocation(m_program, shader->GetNameForHash(info.name).c_str());
    // Leaves no program in use; the one bound before is not restored.
    glUseProgram(0);
}

} // namespace Graphics::OGL
