#pragma once

#include "graphics/Renderer.h"
#include "graphics/opengl/CommandList.h"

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

    // Registers CreateWindowAndRenderer as the factory of RENDERER_OPENGL_3.
    static void RegisterRenderer();
    // Opens the window with its OpenGL 3.2 core context, brings OpenGL up
    // and makes the renderer; a missing requirement is fatal.
    static Renderer* CreateWindowAndRenderer(const Renderer::Settings& settings);
    // Logs the pending OpenGL errors with the operation that raised them.
    static void CheckGLErrors(const char* function, int line);

    void WriteRendererInfo(std::ostream& out) const override;
    void CheckRenderErrors(const char* function, int line) override { CheckGLErrors(function, line); }
    bool SwapBuffers() override;
    bool SetRenderTarget(RenderTarget* target) override;
    void CopyRenderTarget(RenderTarget* source, RenderTarget* destination,
                          const ViewportExtents& sourceExtents, const ViewportExtents& destExtents,
                          bool linearFilter) override;
    void ResolveRenderTarget(RenderTarget* source, RenderTarget* destination,
                             const ViewportExtents& extents) override;
    bool SetScissor(const ViewportExtents& extents) override;
    bool ClearScreen(Color4ub color, bool alsoDepth) override;
    bool ClearDepthBuffer() override;
    bool SetViewport(const ViewportExtents& extents) override;
    bool SetPerspectiveProjection(float fov, float aspect, float near, float far) override;
    bool SetOrthographicProjection(float xmin, float xmax, float ymin, float ymax, float zmin,
                                   float zmax) override;
    bool SetWireFrameMode(bool enabled) override;
    bool FlushCommandBuffers() override;
    bool DrawBuffer(const VertexArray* vertices, Material* material) override;
    bool DrawBufferDynamic(VertexBuffer* vertices, uint32_t firstVertex, IndexBuffer* indices,
                           uint32_t firstIndex, uint32_t count, Material* material) override;
    bool DrawMesh(MeshObject* mesh, Material* material) override;
    void DrawMesh2(const std::vector<VertexBuffer*>& vertexBuffers, IndexBuffer* indices, Material* material,
                   uint32_t elementCount, uint32_t instanceCount) override;
    MeshObject* CreateMeshObjectFromArray(const VertexArray* vertices, IndexBuffer* indices,
                                          BufferUsage usage) override;
    bool Screendump(ScreendumpState& state) override;
    void RequestScreendump(std::function<void(const ScreendumpState*)> receiver) override {
        m_screendumpReceiver = std::move(receiver);
    }

    // Run by the command list when it executes a draw.
    void DrawMeshInternal(MeshObject* mesh, PrimitiveType type);
    void DrawMeshDynamicInternal(const OGL::CommandList::VertexRange& vertices,
                                 const OGL::CommandList::IndexRange& indices, uint32_t vertexArray,
                                 PrimitiveType type);
    void DrawMesh2Internal(const std::vector<VertexBuffer*>& vertexBuffers, IndexBuffer* indices,
                           uint32_t elementCount, uint32_t instanceCount, uint32_t vertexArray,
                           PrimitiveType type);
    OGL::CommandList* GetCommandList() { return m_commandList.get(); }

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
    // A target being deleted: no queued command may reach it any more, and
    // when it was current the window becomes current.
    void ForgetRenderTarget(RenderTarget* target, bool wasBound);
    OGL::Shader* GetOrLoadShader(const std::string& name);
    void AddPrimitiveStats(PrimitiveType type, uint32_t count);
    // The window's pixels from its front or back buffer (GL_FRONT, GL_BACK).
    void ReadWindowPixels(ScreendumpState& state, unsigned buffer);

    // One pooled dynamic vertex buffer behind DrawBuffer, for one attribute set.
    struct DynamicBufferData {
        uint32_t attribs;
        VertexFormatDesc format;
        uint64_t uploaded; // bytes already sent to OpenGL this frame
        RefCountedPtr<VertexBuffer> buffer;
    };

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
    std::vector<DynamicBufferData> m_dynamicBuffers;
    std::unique_ptr<OGL::CommandList> m_commandList;
    SDL_GLContext m_glContext;
    // Called by the next SwapBuffers with the frame it shows.
    std::function<void(const ScreendumpState*)> m_screendumpReceiver;
};

} // namespace Graphics
