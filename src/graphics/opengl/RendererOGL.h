#pragma once

#include "graphics/Renderer.h"

#include <SDL_video.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Graphics::OGL {
class RenderStateCache;
class Shader;
class UniformLinearBuffer;
} // namespace Graphics::OGL

namespace Graphics {

// The OpenGL 3.2 renderer: its state, lights, per-frame uniform buffers,
// shaders and the factories of its GPU objects.
class RendererOGL : public Renderer {
public:
    static constexpr uint32_t DRAW_UNIFORM_BUFFER_SIZE = 0x100000;

    RendererOGL(SDL_Window* window, const Renderer::Settings& settings, SDL_GLContext context);
    ~RendererOGL() override;

    const char* GetName() const override { return "OpenGL 3.2, with extensions, renderer"; }
    RendererType GetRendererType() const override { return RENDERER_OPENGL_3; }
    bool IsSupported() const override { return true; }
    void OnWindowResized() override;
    int GetMaximumAASamples() const override;
    void SetVSyncEnabled(bool enabled) override;
    bool GetNearFarRange(float& near, float& far) const override;

    bool BeginFrame() override;
    bool EndFrame() override;

    RenderTarget* GetRenderTarget() override { return m_currentRenderTarget; }
    ViewportExtents GetViewport() const override { return m_viewport; }
    bool SetTransform(const matrix4x4f& modelView) override;
    matrix4x4f GetTransform() const override { return m_transform; }
    bool SetProjection(const matrix4x4f& projection) override;
    matrix4x4f GetProjection() const override { return m_projection; }

    bool SetLightIntensity(uint32_t count, const float* intensities) override;
    bool SetLights(uint32_t count, const Light* lights) override;
    uint32_t GetNumLights() const override { return m_numLights; }
    bool SetAmbientColor(Color4ub color) override;

    Material* CreateMaterial(const std::string& shader, const MaterialDescriptor& descriptor,
                             const RenderStateDesc& renderState,
                             const VertexFormatDesc& vertexFormat) override;
    Material* CloneMaterial(const Material* source, const MaterialDescriptor& descriptor,
                            const RenderStateDesc& renderState,
                            const VertexFormatDesc& vertexFormat) override;
    Texture* CreateTexture(const TextureDescriptor& descriptor) override;
    RenderTarget* CreateRenderTarget(const RenderTargetDesc& desc) override;
    VertexBuffer* CreateVertexBuffer(BufferUsage usage, uint32_t capacity, uint32_t stride) override;
    IndexBuffer* CreateIndexBuffer(uint32_t count, BufferUsage usage, bool is32bit) override;
    UniformBuffer* CreateUniformBuffer(uint32_t size, BufferUsage usage) override;
    MeshObject* CreateMeshObject(const VertexFormatDesc& format, VertexBuffer* vertices,
                                 IndexBuffer* indices) override;
    RenderStateDesc GetMaterialRenderState(const Material* material) override;

    bool ReloadShaders() override;
    void PushState() override {}
    void PopState() override {}

    // The first per-frame uniform buffer with `size` bytes free; a new one when none has.
    OGL::UniformLinearBuffer* GetDrawUniformBuffer(uint32_t size);
    // Where SetLights put the light block this frame (empty before it).
    const BufferBinding& GetLightUniformBuffer() const { return m_lightBinding; }
    uint32_t GetNumDirLights() const { return m_numDirLights; }
    OGL::RenderStateCache* GetStateCache() { return m_renderStateCache.get(); }
    size_t GetNumDrawUniformBuffers() const { return m_drawUniformBuffers.size(); }

protected:
    OGL::Shader* GetOrLoadShader(const std::string& name);

    uint32_t m_numLights = 0;
    uint32_t m_numDirLights = 0;
    float m_near = 0.001f;
    float m_far = 1e8f;
    bool m_useCompressedTextures;
    bool m_useAnisotropicFiltering;
    std::vector<std::pair<std::string, std::unique_ptr<OGL::Shader>>> m_shaders;
    std::vector<std::unique_ptr<OGL::UniformLinearBuffer>> m_drawUniformBuffers;
    std::unique_ptr<OGL::RenderStateCache> m_renderStateCache;
    BufferBinding m_lightBinding;
    RenderTarget* m_currentRenderTarget = nullptr;
    matrix4x4f m_transform = matrix4x4f::Identity;
    matrix4x4f m_projection = matrix4x4f::Identity;
    ViewportExtents m_viewport;
    SDL_GLContext m_glContext;
};

} // namespace Graphics
