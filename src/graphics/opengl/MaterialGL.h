#pragma once

#include "graphics/Material.h"
#include "graphics/ShaderDef.h"

#include <vector>

namespace Graphics {
class RendererOGL;
}

namespace Graphics::OGL {

class Program;
class Shader;

class Material final : public Graphics::Material {
public:
    explicit Material(RendererOGL* renderer) : m_renderer(renderer) {}

    bool IsProgramLoaded() const override;
    bool SetTexture(uint64_t name, Texture* texture) override;
    bool SetBufferDynamic(uint64_t name, const void* data, uint32_t size) override;
    bool SetBuffer(uint64_t name, const BufferBinding& binding) override;
    bool SetPushConstant(uint64_t name, const matrix4x4f& value) override;
    bool SetPushConstant(uint64_t name, const matrix3x3f& value) override;
    bool SetPushConstant(uint64_t name, Color4ub value) override;
    bool SetPushConstant(uint64_t name, const vector3f& xyz, float w) override;
    bool SetPushConstant(uint64_t name, const vector3f& value) override;
    bool SetPushConstant(uint64_t name, float value) override;
    bool SetPushConstant(uint64_t name, int32_t value) override;

    // Takes the shader's program variant for the descriptor and sizes the bindings.
    void SetShader(Shader* shader);
    Shader* GetShader() const { return m_shader; }

    // Copies colours, textures, buffers and push constants into a material of the same shader.
    void CopyParams(Material* destination) const;
    void CopyParamsTo(Graphics::Material* destination) const override;
    // The program to draw with now: lit materials follow the renderer's light count.
    Program* EvaluateProgram();
    // Refreshes the lights and the per-draw DrawData block from the renderer's state.
    void UpdateDrawData();

    uint32_t GetVertexArray() const { return m_vertexArray; }
    uint64_t GetVertexFormatHash() const { return m_vertexFormatHash; }
    Program* GetProgram() const { return m_program; }
    const std::vector<uint8_t>& GetPushConstantData() const { return m_pushConstants; }
    const std::vector<Texture*>& GetTextures() const { return m_textures; }
    const std::vector<BufferBinding>& GetBufferBindings() const { return m_buffers; }

private:
    friend class Graphics::RendererOGL;

    bool WriteConstant(uint64_t name, ConstantType type, const void* data, size_t size);

    Shader* m_shader = nullptr;
    Program* m_program = nullptr;
    RendererOGL* m_renderer;
    uint32_t m_vertexArray = 0;
    uint64_t m_vertexFormatHash = 0;
    int32_t m_drawDataBinding = -1;
    std::vector<uint8_t> m_pushConstants;
    std::vector<Texture*> m_textures;
    std::vector<BufferBinding> m_buffers;
};

} // namespace Graphics::OGL
