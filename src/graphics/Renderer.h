/*
 * Defines the abstract renderer that drawing code calls and back ends implement, plus the registry
 * that finds a back end's factory by type. The factory receives Settings and returns a renderer,
 * whose base class owns the window, the statistics and a cache of reference-counted textures.
 * Drawing, state and resource creation are pure virtual, while a few optional hooks have defaults
 * that do nothing or report no support. Code that changes state for a while holds a StateTicket or
 * MatrixTicket, which reads the old values through the virtual getters and puts them back in its
 * destructor.
 */
#pragma once

#include "core/Color.h"
#include "core/Matrix4x4.h"
#include "core/RefCounted.h"
#include "graphics/Light.h"
#include "graphics/Material.h"
#include "graphics/RenderState.h"
#include "graphics/RenderTarget.h"
#include "graphics/Stats.h"
#include "graphics/Texture.h"
#include "graphics/UniformBuffer.h"
#include "graphics/VertexBuffer.h"

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct SDL_Window;

namespace Graphics {

class VertexArray;

// The values index the factory and name tables, so a new type goes before MAX_RENDERER_TYPE and
// needs a name at the same position in rendererNames.
enum RendererType : int32_t { RENDERER_DUMMY = 0, RENDERER_OPENGL_3 = 1, MAX_RENDERER_TYPE };

struct ScreendumpState {
    std::unique_ptr<uint8_t[]> pixels; // RGB rows, bottom row first
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
    int32_t bpp = 0;
};

// The one drawing interface of the program; nothing else touches the graphics API.
class Renderer {
public:
    struct Settings {
        RendererType rendererType = RENDERER_OPENGL_3;
        bool fullscreen = false;
        bool hidden = false;
        bool useTextureCompression = false;
        bool useAnisotropicFiltering = false;
        bool enableDebugMessages = false;
        bool gl3ForwardCompatible = false;
        bool canBeResized = false;
        bool vsync = false;
        int32_t requestedSamples = 0;
        int32_t height = 0;
        int32_t width = 0;
        std::string iconFile;
        std::string title;
    };

    // Also the length of m_lights, so GetLight takes indices 0 to 3.
    static constexpr uint32_t MAX_LIGHTS = 4;

    // Takes ownership of the window, which the destructor destroys; it may be null.
    Renderer(SDL_Window* window, int width, int height);
    virtual ~Renderer();
    // A copy would destroy the same window twice.
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    virtual const char* GetName() const = 0;
    virtual RendererType GetRendererType() const = 0;
    virtual void WriteRendererInfo(std::ostream&) const {}
    virtual void CheckRenderErrors(const char* /*function*/, int /*line*/) {}
    virtual bool IsSupported() const = 0;
    virtual void OnWindowResized() {}
    virtual int GetMaximumAASamples() const = 0;
    virtual void SetVSyncEnabled(bool enabled) = 0;
    virtual bool GetNearFarRange(float& near, float& far) const = 0;

    virtual bool BeginFrame() = 0;
    virtual bool EndFrame() = 0;
    virtual bool SwapBuffers() = 0;

    virtual RenderTarget* GetRenderTarget() = 0;
    virtual bool SetRenderTarget(RenderTarget* target) = 0;
    virtual void CopyRenderTarget(RenderTarget* source, RenderTarget* destination,
                                  const ViewportExtents& sourceExtents, const ViewportExtents& destExtents,
                                  bool linearFilter) = 0;
    virtual void ResolveRenderTarget(RenderTarget* source, RenderTarget* destination,
                                     const ViewportExtents& extents) = 0;

    virtual bool SetScissor(const ViewportExtents& extents) = 0;
    virtual bool ClearScreen(Color4ub color, bool alsoDepth) = 0;
    virtual bool ClearDepthBuffer() = 0;
    virtual bool SetViewport(const ViewportExtents& extents) = 0;
    virtual ViewportExtents GetViewport() const = 0;

    virtual bool SetTransform(const matrix4x4f& modelView) = 0;
    // Both tickets pass this result back to SetTransform, so an implementation must return a
    // matrix that SetTransform turns into the same state again.
    virtual matrix4x4f GetTransform() const = 0;
    virtual bool SetPerspectiveProjection(float fov, float aspect, float near, float far) = 0;
    virtual bool SetOrthographicProjection(float xmin, float xmax, float ymin, float ymax, float zmin,
                                           float zmax) = 0;
    virtual bool SetProjection(const matrix4x4f& projection) = 0;
    virtual matrix4x4f GetProjection() const = 0;

    virtual bool SetWireFrameMode(bool enabled) = 0;
    virtual bool SetLightIntensity(uint32_t count, const float* intensities) = 0;
    virtual bool SetLights(uint32_t count, const Light* lights) = 0;
    // Stays 0 unless a back end overrides it, whatever SetLights was given.
    virtual uint32_t GetNumLights() const { return 0; }
    virtual bool SetAmbientColor(Color4ub color) = 0;

    virtual bool FlushCommandBuffers() = 0;
    virtual bool DrawBuffer(const VertexArray* vertices, Material* material) = 0;
    virtual bool DrawBufferDynamic(VertexBuffer* vertices, uint32_t firstVertex, IndexBuffer* indices,
                                   uint32_t firstIndex, uint32_t count, Material* material) = 0;
    virtual bool DrawMesh(MeshObject* mesh, Material* material) = 0;
    virtual void DrawMesh2(const std::vector<VertexBuffer*>& vertexBuffers, IndexBuffer* indices,
                           Material* material, uint32_t elementCount, uint32_t instanceCount) = 0;

    virtual Material* CreateMaterial(const std::string& shader, const MaterialDescriptor& descriptor,
                                     const RenderStateDesc& renderState,
                                     const VertexFormatDesc& vertexFormat) = 0;
    virtual Material* CloneMaterial(const Material* source, const MaterialDescriptor& descriptor,
                                    const RenderStateDesc& renderState,
                                    const VertexFormatDesc& vertexFormat) = 0;
    virtual Texture* CreateTexture(const TextureDescriptor& descriptor) = 0;
    virtual RenderTarget* CreateRenderTarget(const RenderTargetDesc& desc) = 0;
    virtual VertexBuffer* CreateVertexBuffer(BufferUsage usage, uint32_t capacity, uint32_t stride) = 0;
    virtual IndexBuffer* CreateIndexBuffer(uint32_t count, BufferUsage usage, bool is32bit) = 0;
    virtual UniformBuffer* CreateUniformBuffer(uint32_t size, BufferUsage usage) = 0;
    virtual MeshObject* CreateMeshObject(const VertexFormatDesc& format, VertexBuffer* vertices,
                                         IndexBuffer* indices) = 0;
    virtual MeshObject* CreateMeshObjectFromArray(const VertexArray* vertices, IndexBuffer* indices,
                                                  BufferUsage usage) = 0;
    virtual RenderStateDesc GetMaterialRenderState(const Material* material) = 0;

    virtual bool ReloadShaders() = 0;
    // The default makes no dump and leaves the state untouched, so RequestScreendump then hands
    // its receiver null.
    virtual bool Screendump(ScreendumpState&) { return false; }
    // A dump of the frame being drawn, complete as SwapBuffers shows it; the
    // receiver gets null when none can be made. By default the buffer shown
    // now is dumped at once.
    virtual void RequestScreendump(std::function<void(const ScreendumpState*)> receiver) {
        // A local: in this default the pointer is valid only during the call, so a receiver copies
        // whatever pixels it wants to keep.
        ScreendumpState dump;
        receiver(Screendump(dump) ? &dump : nullptr);
    }
    // Calls must pair up; StateTicket makes one push in its constructor and the matching pop in
    // its destructor.
    virtual void PushState() = 0;
    virtual void PopState() = 0;

    SDL_Window* GetSDLWindow() const { return m_window; }
    // The base class sets the size once in its constructor; after a resize it changes only if the
    // back end writes m_width and m_height.
    int GetWindowWidth() const { return m_width; }
    int GetWindowHeight() const { return m_height; }
    Color4ub GetAmbientColor() const { return m_ambient; }
    const Light& GetLight(uint32_t index) const { return m_lights[index]; }
    Stats& GetStats() { return *m_stats; }

    using TextureCacheKey = std::pair<std::string, std::string>; // (type, file name)
    using TextureCache = std::map<TextureCacheKey, RefCountedPtr<Texture>>;

    // The cached texture, without taking a reference; null when absent.
    Texture* GetCachedTexture(const std::string& type, const std::string& name) const;
    // Keeps the latest texture added under a key.
    void AddCachedTexture(const std::string& type, const std::string& name, Texture* texture);
    // Entries are keyed by type and name together, so one file name cached under two types gives
    // two entries.
    const TextureCache& GetTextureCache() const { return m_textureCache; }

    // Saves render target, viewport, transform and projection; restores them when it ends.
    class StateTicket {
    public:
        // The renderer must be non-null and outlive the ticket. Nested tickets have to end in
        // reverse order of creation, as locals do, so that each pop meets its own push.
        explicit StateTicket(Renderer* renderer);
        virtual ~StateTicket();
        // A copy would pop the state a second time for a single push.
        StateTicket(const StateTicket&) = delete;
        StateTicket& operator=(const StateTicket&) = delete;

    private:
        Renderer* m_renderer;
        // Not a counted reference: the target must still exist when the ticket ends.
        RenderTarget* m_renderTarget;
        matrix4x4f m_projection;
        matrix4x4f m_transform;
        ViewportExtents m_viewport;
    };

    // Saves the transform; restores it when it ends.
    class MatrixTicket {
    public:
        // Makes no PushState call, so viewport, projection and render target changes remain after
        // it ends.
        explicit MatrixTicket(Renderer* renderer)
            : m_renderer(renderer), m_transform(renderer->GetTransform()) {}
        virtual ~MatrixTicket() { m_renderer->SetTransform(m_transform); }
        MatrixTicket(const MatrixTicket&) = delete;
        MatrixTicket& operator=(const MatrixTicket&) = delete;

    private:
        Renderer* m_renderer;
        matrix4x4f m_transform;
    };

protected:
    // Releases every cached texture; a renderer does this while its textures
    // can still be deleted, before its own resources go.
    void ClearTextureCache() { m_textureCache.clear(); }

    int m_width;
    int m_height;
    // Opaque black until a back end stores another color; the base class only reads it and
    // m_lights.
    Color4ub m_ambient = Color4ub(0, 0, 0, 255);
    Light m_lights[MAX_LIGHTS];
    std::unique_ptr<Stats> m_stats;
    SDL_Window* m_window;

private:
    // Private, so back ends reach it only through the methods above. As a base member it outlives
    // the derived destructor, which is why a back end calls ClearTextureCache while it can still
    // delete textures.
    TextureCache m_textureCache;
};

using RendererCreateFunc = Renderer* (*)(const Renderer::Settings& settings);

// Stores the back end's factory for its type; returns the type.
RendererType RegisterRenderer(RendererType type, RendererCreateFunc create);
// Null for a type out of range or one nobody has registered, so check before calling it.
RendererCreateFunc GetRendererFactory(RendererType type);
const char* GetRendererName(RendererType type);

} // namespace Graphics
