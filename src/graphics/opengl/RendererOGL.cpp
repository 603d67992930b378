/*
 * Implements the renderer on OpenGL: it creates materials, textures, buffers and targets, keeps
 * light and matrix state, and does the bookkeeping at the end of a frame. Program and target
 * bindings go through the state cache, while the command list is told of render passes, so the
 * target the renderer considers current is tracked apart from the one bound. Light data is
 * suballocated from linear uniform buffers that EndFrame resets, so it lasts one frame. Deleting a
 * render target comes back through the cache's listener into ForgetRenderTarget.
 */
#include "graphics/opengl/RendererOGL.h"

#include "core/Log.h"
#include "graphics/opengl/GLStartup.h"
#include "graphics/opengl/MaterialGL.h"
#include "graphics/opengl/MeshObjectGL.h"
#include "graphics/opengl/Program.h"
#include "graphics/opengl/RenderStateCache.h"
#include "graphics/opengl/RenderTargetGL.h"
#include "graphics/opengl/Shader.h"
#include "graphics/opengl/TextureGL.h"
#include "graphics/opengl/UniformBufferGL.h"
#include "graphics/opengl/VertexBufferGL.h"

#include <GL/glew.h>

#include <algorithm>

namespace Graphics {

namespace {
// Light block layout: per light the diffuse and specular colours and the
// position (w = 0 for a direction), 48 bytes.
struct LightRecord {
    // The members sit at offsets 0, 16 and 32 without padding, so record i starts at byte 48 * i;
    // light 2 starts at 96.
    float diffuse[4];
    float specular[4];
    float position[4];
};
static_assert(sizeof(LightRecord) == 48, "a light record is 48 bytes");
} // namespace

RendererOGL::RendererOGL(SDL_Window* window, const Renderer::Settings& settings, SDL_GLContext context)
    : Renderer(window, settings.width, settings.height),
      m_useCompressedTextures(settings.useTextureCompression),
      m_useAnisotropicFiltering(settings.useAnisotropicFiltering),
      m_renderStateCache(std::make_unique<OGL::RenderStateCache>()),
      m_commandList(std::make_unique<OGL::CommandList>(this)), m_glContext(context) {
    m_viewport = {0, 0, m_width, m_height};
    m_renderStateCache->SetForgetTargetListener(
        [this](OGL::RenderTarget* target, bool wasBound) { ForgetRenderTarget(target, wasBound); });
    RendererOGL::SetRenderTarget(nullptr);
    m_drawUniformBuffers.reserve(8);
    m_drawUniformBuffers.push_back(std::make_unique<OGL::UniformLinearBuffer>(DRAW_UNIFORM_BUFFER_SIZE));
}

RendererOGL::~RendererOGL() {
    // Deleting a texture tells the state cache, which goes below.
    ClearTextureCache();
    // Targets deleted from here on must not reach ForgetRenderTarget, which uses the command list
    // freed next.
    m_renderStateCache->SetForgetTargetListener(nullptr);
    m_commandList.reset();
    m_dynamicBuffers.clear();
    m_drawUniformBuffers.clear();
    m_lightBinding = {};
    while (!m_shaders.empty())
        m_shaders.pop_back();
    // Its destructor deletes vertex arrays and so needs the context, which goes last.
    m_renderStateCache.reset();
    if (m_glContext)
        SDL_GL_DeleteContext(m_glContext);
}

void RendererOGL::ForgetRenderTarget(RenderTarget* target, bool wasBound) {
    // wasBound says whether OpenGL had the target bound; the check below concerns the renderer's
    // own current target, which may be a different one.
    m_commandList->ForgetRenderTarget(target, wasBound);
    if (m_currentRenderTarget == target) {
        m_currentRenderTarget = nullptr;
        // Sends what follows to the window, with the viewport left as it was.
        m_commandList->AddRenderPassCmd(nullptr, m_viewport);
    }
}

void RendererOGL::OnWindowResized() {
    // The drawable size is in pixels and can exceed the window size on a high-density display.
    SDL_GL_GetDrawableSize(m_window, &m_width, &m_height);
}

int RendererOGL::GetMaximumAASamples() const {
    GLint samples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &samples);
    return samples;
}

void RendererOGL::SetVSyncEnabled(bool enabled) {
    OGL::SetSwapInterval(enabled);
}

bool RendererOGL::GetNearFarRange(float& near, float& far) const {
    near = m_near;
    far = m_far;
    return true;
}

bool RendererOGL::BeginFrame() {
    m_renderStateCache->SetProgram(nullptr);
    return true;
}

bool RendererOGL::EndFrame() {
    // Indexed by texture type, which relies on TEXTURE_2D, TEXTURE_CUBE_MAP and TEXTURE_2D_ARRAY
    // being below 3; the check in the loop keeps other types out.
    struct TextureTotals {
        int32_t count = 0;
        int32_t memory = 0;
    } totals[3];
    // Only textures in the texture cache are counted, not ones a caller holds by itself.
    for (const auto& [key, texture] : GetTextureCache()) {
        const uint32_t type = texture->GetDescriptor().type;
        if (type < 3) {
            totals[type].count++;
            totals[type].memory += int32_t(texture->GetTextureMemSize());
        }
    }
    m_stats->SetStatCount(Stats::STAT_NUM_TEXTURE2D, totals[TEXTURE_2D].count);
    m_stats->SetStatCount(Stats::STAT_MEM_TEXTURE2D, totals[TEXTURE_2D].memory);
    m_stats->SetStatCount(Stats::STAT_NUM_TEXTURECUBE, totals[TEXTURE_CUBE_MAP].count);
    m_stats->SetStatCount(Stats::STAT_MEM_TEXTURECUBE, totals[TEXTURE_CUBE_MAP].memory);
    m_stats->SetStatCount(Stats::STAT_NUM_TEXTUREARRAY2D, totals[TEXTURE_2D_ARRAY].count);
    m_stats->SetStatCount(Stats::STAT_MEM_TEXTUREARRAY2D, totals[TEXTURE_2D_ARRAY].memory);

    int32_t suballocs = 0;
    for (auto& buffer : m_drawUniformBuffers) {
        // Counted before the reset, so the figure belongs to the frame that is ending.
        suballocs += int32_t(buffer->GetNumAllocs());
        buffer->Reset();
    }
    // Only a buffer written this frame is orphaned: re-specifying one that
    // no draw used costs a whole new allocation (a software driver also
    // zeroes it) and frees nothing a draw could still be reading.
    for (DynamicBufferData& pool : m_dynamicBuffers) {
        if (pool.buffer->GetSize() == 0)
            continue;
        pool.buffer->Reset();
        pool.buffer->SetVertexCount(0);
        pool.uploaded = 0;
    }
    m_stats->SetStatCount(Stats::STAT_DYNAMIC_DRAW_BUFFER_INUSE, int32_t(m_dynamicBuffers.size()));
    size_t programs = 0;
    for (const auto& shader : m_shaders)
        programs += shader.second->GetNumPrograms();
    m_stats->SetStatCount(Stats::STAT_NUM_UNIFORM_BUFFERS, int32_t(m_drawUniformBuffers.size()));
    m_stats->SetStatCount(Stats::STAT_NUM_UNIFORM_SUBALLOCS, suballocs);
    m_stats->SetStatCount(Stats::STAT_NUM_RENDER_STATES, int32_t(m_renderStateCache->GetNumRenderStates()));
    m_stats->SetStatCount(Stats::STAT_NUM_SHADER_PROGRAMS, int32_t(programs));
    // Its range lay in a buffer that has just been reset. SetLights has to run again in the next
    // frame to get a new one.
    m_lightBinding = {};
    return true;
}

bool RendererOGL::SetTransform(const matrix4x4f& modelView) {
    m_transform = modelView;
    return true;
}

bool RendererOGL::SetProjection(const matrix4x4f& projection) {
    m_projection = projection;
    return true;
}

bool RendererOGL::SetLightIntensity(uint32_t count, const float* intensities) {
    // Values beyond the lights last set are ignored: four intensities with two lights change two.
    // The uniform records carry no intensity, so nothing is uploaded.
    for (uint32_t i = 0; i < std::min(count, m_numLights); i++)
        m_lights[i].intensity = intensities[i];
    return true;
}

bool RendererOGL::SetLights(uint32_t count, const Light* lights) {
    m_numDirLights = 0;
    const uint32_t n = std::min(count, MAX_LIGHTS);
    // With no lights the answer is false, and the light binding stays as it was.
    if (n == 0) {
        m_numLights = 0;
        return false;
    }
    m_numLights = n;

    // Space for MAX_LIGHTS is taken whatever n is, so the bound range has a constant size; records
    // from n on are not written.
    OGL::UniformLinearBuffer* buffer = GetDrawUniformBuffer(sizeof(LightRecord) * MAX_LIGHTS);
    OGL::ScopedUniformAllocation allocation(buffer, sizeof(LightRecord) * MAX_LIGHTS);
    m_lightBinding = allocation.Binding();
    LightRecord* records = reinterpret_cast<LightRecord*>(allocation.Data());
    for (uint32_t i = 0; i < n; i++) {
        const Light& light = lights[i];
        // Intensity is not copied here; SetLightIntensity sets it.
        m_lights[i].type = light.type;
        m_lights[i].position = light.position;
        m_lights[i].diffuse = light.diffuse;
        m_lights[i].specular = light.specular;
        if (light.type == Light::LIGHT_DIRECTIONAL)
            m_numDirLights++;
        // Without memory to write to, m_lights and the directional count are still brought up to
        // date.
        if (!records)
            continue;
        LightRecord& record = records[i];
        const Color4ub colors[2] = {light.diffuse, light.specular};
        float* targets[2] = {record.diffuse, record.specular};
        for (int c = 0; c < 2; c++) {
            // Bytes become floats from 0 to 1: 255 gives 1.0 and 51 gives 0.2.
            targets[c][0] = colors[c].r / 255.0f;
            targets[c][1] = colors[c].g / 255.0f;
            targets[c][2] = colors[c].b / 255.0f;
            targets[c][3] = colors[c].a / 255.0f;
        }
        record.position[0] = light.position.x;
        record.position[1] = light.position.y;
        record.position[2] = light.position.z;
        record.position[3] = light.type == Light::LIGHT_DIRECTIONAL ? 0.0f : 1.0f;
    }
    return true;
}

bool RendererOGL::SetAmbientColor(Color4ub color) {
    m_ambient = color;
    return true;
}

// Takes the first buffer with enough room, or adds one that stays until the renderer is destroyed.
// A size is rounded up to a multiple of 256, so 1000 becomes (1000 + 255) / 256 * 256 = 1024, and
// the larger of that and DRAW_UNIFORM_BUFFER_SIZE is used. The returned pointer survives growth of
// the vector, which holds owning pointers and not the buffers themselves.
OGL::UniformLinearBuffer* RendererOGL::GetDrawUniformBuffer(uint32_t size) {
    for (auto& buffer : m_drawUniformBuffers)
        if (buffer->GetFreeSize() >= size)
            return buffer.get();
    // A request larger than the usual buffer gets a buffer of its own size.
    const uint32_t capacity = std::max(DRAW_UNIFORM_BUFFER_SIZE, (size + 255u) / 256u * 256u);
    m_drawUniformBuffers.push_back(std::make_unique<OGL::UniformLinearBuffer>(capacity));
    return m_drawUniformBuffers.back().get();
}

// Loads a shader on first use and shares it by name from then on; m_shaders keeps ownership of
// what is returned.
OGL::Shader* RendererOGL::GetOrLoadShader(const std::string& name) {
    for (auto& [shaderName, shader] : m_shaders)
        if (shaderName == name)
            return shader.get();
    try {
        m_shaders.emplace_back(name, std::make_unique<OGL::Shader>(name));
    } catch (const OGL::ShaderException& e) {
        Log::Fatal("Could not load shader '{}' from shader definition file {}", name, e.file);
    }
    Log::Info("Created shader {} (address={})\n", name, static_cast<void*>(m_shaders.back().second.get()));
    return m_shaders.back().second.get();
}

Material* RendererOGL::CreateMaterial(const std::string& shader, const MaterialDescriptor& descriptor,
                                      const RenderStateDesc& renderState,
                                      const VertexFormatDesc& vertexFormat) {
    // Held by a unique_ptr so that an exception during setup does not leak it; on return the
    // caller owns it.
    auto material = std::make_unique<OGL::Material>(this);
    material->m_vertexFormatHash = m_renderStateCache->CacheVertexDesc(vertexFormat);
    material->m_vertexArray = m_renderStateCache->GetVertexArrayObject(material->m_vertexFormatHash);
    glBindVertexArray(material->m_vertexArray);
    material->descriptor = descriptor;
    // A lit material takes the directional light count of the last SetLights, whatever the
    // descriptor says, so the lights have to be set before the material is made.
    if (descriptor.lighting)
        material->descriptor.numLights = m_numDirLights;
    material->renderState = m_renderStateCache->InternRenderState(renderState);
    material->SetShader(GetOrLoadShader(shader));
    // A vertex array left bound would pick up later index buffer and attribute changes.
    glBindVertexArray(0);
    return material.release();
}

// Shares the source's shader instead of looking one up by name, and copies its parameters. Unlike
// CreateMaterial, it takes numLights from the descriptor unchanged. The source must be an
// OGL::Material, because the cast is unchecked.
Material* RendererOGL::CloneMaterial(const Material* source, const MaterialDescriptor& descriptor,
                                     const RenderStateDesc& renderState,
                                     const VertexFormatDesc& vertexFormat) {
    const OGL::Material* from = static_cast<const OGL::Material*>(source);
    OGL::Material* material = new OGL::Material(this);
    material->m_vertexFormatHash = m_renderStateCache->CacheVertexDesc(vertexFormat);
    material->m_vertexArray = m_renderStateCache->GetVertexArrayObject(material->m_vertexFormatHash);
    glBindVertexArray(material->m_vertexArray);
    material->descriptor = descriptor;
    material->renderState = m_renderStateCache->InternRenderState(renderState);
    material->SetShader(from->GetShader());
    from->CopyParams(material);
    glBindVertexArray(0);
    return material;
}

Texture* RendererOGL::CreateTexture(const TextureDescriptor& descriptor) {
    // A texture tells the state cache when it is deleted, so it must go before the renderer does.
    return new OGL::TextureGL(m_renderStateCache.get(), descriptor, m_useCompressedTextures,
                              m_useAnisotropicFiltering);
}

RenderTarget* RendererOGL::CreateRenderTarget(const RenderTargetDesc& requested) {
    // More samples than the driver offers would leave the target incomplete.
    RenderTargetDesc desc = requested;
    const int maxSamples = GetMaximumAASamples();
    if (desc.numSamples > maxSamples) {
        Log::Info("{} samples asked for, the driver offers {}; using {}", desc.numSamples, maxSamples,
                  maxSamples);
        // A request for 16 samples on a driver offering 8 becomes 8. The floor of 0 keeps a
        // negative answer from wrapping in uint16_t.
        desc.numSamples = uint16_t(std::max(maxSamples, 0));
    }
    OGL::RenderTarget* target = OGL::RenderTarget::Create(m_renderStateCache.get(), desc);
    // Create put back the target the cache had before; this moves the cache to the one the
    // renderer considers current. Null passes through the cast and selects the window.
    m_renderStateCache->SetRenderTarget(static_cast<OGL::RenderTarget*>(m_currentRenderTarget));
    return target;
}

VertexBuffer* RendererOGL::CreateVertexBuffer(BufferUsage usage, uint32_t capacity, uint32_t stride) {
    m_stats->AddToStatCount(Stats::STAT_CREATE_BUFFER, 1);
    return new OGL::VertexBuffer(usage, capacity, stride);
}

IndexBuffer* RendererOGL::CreateIndexBuffer(uint32_t count, BufferUsage usage, bool is32bit) {
    m_stats->AddToStatCount(Stats::STAT_CREATE_BUFFER, 1);
    return new OGL::IndexBuffer(count, usage, is32bit);
}

UniformBuffer* RendererOGL::CreateUniformBuffer(uint32_t size, BufferUsage usage) {
    m_stats->AddToStatCount(Stats::STAT_CREATE_BUFFER, 1);
    return new OGL::UniformBuffer(size, usage);
}

MeshObject* RendererOGL::CreateMeshObject(const VertexFormatDesc& format, VertexBuffer* vertices,
                                          IndexBuffer* indices) {
    // Mesh objects add to the same count as vertex, index and uniform buffers.
    m_stats->AddToStatCount(Stats::STAT_CREATE_BUFFER, 1);
    return new OGL::MeshObject(format, vertices, indices);
}

RenderStateDesc RendererOGL::GetMaterialRenderState(const Material* material) {
    // Returned as a copy, so it stays valid when more states are interned. A handle the cache does
    // not know yields the active state.
    return m_renderStateCache->GetRenderStateDesc(material->renderState);
}

bool RendererOGL::ReloadShaders() {
    // SetProgram skips a name it has recorded as bound, and a rebuilt program may be given an old
    // name again. Clearing the record makes the next use bind it.
    m_renderStateCache->SetProgram(nullptr);
    Log::Info("Reloading {} shaders...\n", m_shaders.size());
    Log::Info(
        "Note: runtime shader reloading does not reload uniform assignments. Restart the program when making "
        "major changes.\n");
    for (auto& shader : m_shaders)
        shader.second->Reload();
    Log::Info("Done.\n");
    return true;
}

} // namespace Graphics
