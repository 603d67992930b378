/*
 * Packs draws, pass changes and blits into a list of tagged entries and later replays them against
 * OpenGL. Queuing a draw copies the material's push constants, buffer bindings and texture
 * pointers into a block carved from reusable data buffers, and the entry keeps a bare pointer to
 * it. Replay walks the entries in order, reads each block back with the same layout arithmetic,
 * and sends state through the renderer's cache before the renderer draws. AllocDrawData,
 * ApplyDrawData and DrawDataSize share that layout and must change together. Blocks stay valid
 * until Reset, so Execute has to come before it.
 */
#include "graphics/opengl/CommandList.h"

#include "core/Log.h"
#include "core/TerminateSignal.h"
#include "graphics/opengl/GLErrors.h"
#include "graphics/opengl/MaterialGL.h"
#include "graphics/opengl/Program.h"
#include "graphics/opengl/RenderStateCache.h"
#include "graphics/opengl/RenderTargetGL.h"
#include "graphics/opengl/RendererOGL.h"
#include "graphics/opengl/Shader.h"
#include "graphics/opengl/Uniform.h"

#include <GL/glew.h>

#include <cstring>

namespace Graphics::OGL {

namespace {
// Rounds up to a multiple of 8, so that what follows the push constants stays 8-byte aligned
// within the block: 20 becomes 24, 24 stays 24 and 0 stays 0.
uint32_t RoundUp8(uint32_t n) {
    return (n + 7u) & ~7u;
}
} // namespace

// The layout is push constants padded to 8 bytes, then 16 bytes per buffer binding, then 8 bytes
// per texture pointer. With 20 bytes of constants, 2 buffers and 3 textures that is 24 + 32 + 24 =
// 80. The sizes come from the shader, not the material, so ApplyDrawData can find each part again
// from the shader alone.
uint32_t DrawDataSize(const Shader* shader) {
    return RoundUp8(shader->GetPushConstantBlockSize()) + 16u * uint32_t(shader->GetBufferBindings().size()) +
           8u * uint32_t(shader->GetTextureBindings().size());
}

CommandList::CommandList(RendererOGL* renderer) : m_renderer(renderer) {
    m_commands.reserve(32);
}

CommandList::~CommandList() = default;

// Takes the block from the first data buffer with enough room, adding a buffer when none has it.
// Each buffer's bytes are a separate heap allocation, so growing m_dataBuffers moves only the
// owning pointers, and blocks handed out earlier keep their address. Block sizes are multiples of
// 8, which keeps `used` one too.
uint8_t* CommandList::AllocDrawData(Material* material, uint32_t pointerSlots) {
    // Runs before the constants, bindings and textures are copied below, so any change it makes to
    // them is captured in the block.
    material->UpdateDrawData();
    const Shader* shader = material->GetShader();
    const uint64_t size = uint64_t(pointerSlots) * 8 + DrawDataSize(shader);
    // A block is never split across buffers, which makes DATA_BUFFER_SIZE the hard limit; exactly
    // 16384 bytes still fits.
    if (size > DATA_BUFFER_SIZE) {
        Log::Warning("Draw data of {} bytes does not fit a command-list block of {} bytes; draw skipped",
                     size, DATA_BUFFER_SIZE);
        return nullptr;
    }
    DataBuffer* target = nullptr;
    for (DataBuffer& buffer : m_dataBuffers) {
        if (buffer.capacity - buffer.used >= size) {
            target = &buffer;
            break;
        }
    }
    if (!target) {
        m_dataBuffers.push_back({std::make_unique<uint8_t[]>(DATA_BUFFER_SIZE), 0, DATA_BUFFER_SIZE});
        target = &m_dataBuffers.back();
    }
    uint8_t* block = target->data.get() + target->used;
    target->used += uint32_t(size);
    // Buffers are reused after Reset and still hold old bytes. Zeroing also defines the slots that
    // the copies below leave out when the material has fewer entries than the shader; a texture
    // pointer there reads back as null.
    std::memset(block, 0, size);

    uint8_t* constants = block + pointerSlots * 8;
    const std::vector<uint8_t>& pushConstants = material->GetPushConstantData();
    // The copy is cut to the shader's block size, so a longer vector cannot run into the buffer
    // bindings behind it.
    if (!pushConstants.empty())
        std::memcpy(constants, pushConstants.data(),
                    std::min<size_t>(pushConstants.size(), shader->GetPushConstantBlockSize()));
    uint8_t* buffers = constants + RoundUp8(shader->GetPushConstantBlockSize());
    const std::vector<BufferBinding>& bindings = material->GetBufferBindings();
    // Each binding is copied as 16 raw bytes. The same number is used in DrawDataSize and
    // ApplyDrawData, so a change to the size of BufferBinding has to reach all of them.
    for (size_t i = 0; i < shader->GetBufferBindings().size() && i < bindings.size(); i++)
        std::memcpy(buffers + i * 16, &bindings[i], 16);
    uint8_t* textures = buffers + 16 * shader->GetBufferBindings().size();
    const std::vector<Graphics::Texture*>& materialTextures = material->GetTextures();
    for (size_t i = 0; i < shader->GetTextureBindings().size() && i < materialTextures.size(); i++)
        std::memcpy(textures + i * 8, &materialTextures[i], sizeof(Graphics::Texture*));
    return block;
}

// The mesh pointer sits in the entry itself, so no pointer slots are needed and the material data
// starts at the block's first byte, where ExecuteDrawCmd expects it.
bool CommandList::AddDrawCmd(Graphics::MeshObject* mesh, Material* material) {
    Program* program = material->EvaluateProgram();
    uint8_t* data = AllocDrawData(material, 0);
    if (!data)
        return false;
    m_commands.emplace_back(DrawCmd{mesh, program, material->GetShader(), material->renderState, data});
    return true;
}

// Stores the vertex buffer pointers, then the optional index buffer pointer, in slots ahead of the
// material data, which keeps the entry a fixed size however many buffers there are.
bool CommandList::AddDrawCmd2(const std::vector<Graphics::VertexBuffer*>& vertexBuffers,
                              Graphics::IndexBuffer* indices, Material* material, uint32_t elementCount,
                              uint32_t instanceCount) {
    // Four is the most that the two count bits in `packed` can express, since the count is stored
    // minus one; an empty list has no encoding at all.
    if (vertexBuffers.empty() || vertexBuffers.size() > 4)
        return false;
    const uint32_t numBuffers = uint32_t(vertexBuffers.size());
    Program* program = material->EvaluateProgram();
    uint8_t* data = AllocDrawData(material, numBuffers + (indices ? 1 : 0));
    if (!data)
        return false;
    std::memcpy(data, vertexBuffers.data(), numBuffers * sizeof(Graphics::VertexBuffer*));
    if (indices)
        std::memcpy(data + numBuffers * 8, &indices, sizeof(Graphics::IndexBuffer*));
    // Two vertex buffers, an index buffer and 5 instances give 1 | (1 << 1) | (5 << 3) = 43. The
    // instance count has 29 bits to itself and must fit them.
    const uint32_t packed = (indices ? 1u : 0u) | ((numBuffers - 1) << 1) | (instanceCount << 3);
    m_commands.emplace_back(DrawCmd2{packed, elementCount, material->GetVertexArray(), material->renderState,
                                     program, material->GetShader(), data});
    return true;
}

// Both ranges are copied into the entry by value, so the caller may reuse its own, but the buffers
// they point to must outlive the flush.
bool CommandList::AddDynamicDrawCmd(const VertexRange& vertices, const IndexRange& indices,
                                    Material* material) {
    Program* program = material->EvaluateProgram();
    uint8_t* data = AllocDrawData(material, 0);
    if (!data)
        return false;
    m_commands.emplace_back(DynamicDrawCmd{vertices, indices, program, material->GetShader(),
                                           material->renderState, material->GetVertexArray(), data});
    return true;
}

// Folds only into a directly preceding pass that already sets this same target, and then replaces
// its extents. Another target needs its own entry, because the clears already folded belong to the
// earlier one.
void CommandList::AddRenderPassCmd(Graphics::RenderTarget* target, const ViewportExtents& extents) {
    if (!m_commands.empty()) {
        if (auto* last = std::get_if<RenderPassCmd>(&m_commands.back());
            last && last->setRenderTarget && last->target == target) {
            last->extents = extents;
            return;
        }
    }
    RenderPassCmd cmd;
    cmd.target = target;
    cmd.extents = extents;
    cmd.setRenderTarget = true;
    m_commands.emplace_back(cmd);
}

// Joins a directly preceding pass entry whether or not that entry sets a target, and replaces a
// scissor already there. Otherwise the new entry keeps setRenderTarget false, so playback leaves
// the bound target alone.
void CommandList::AddScissorCmd(const ViewportExtents& extents) {
    if (!m_commands.empty()) {
        if (auto* last = std::get_if<RenderPassCmd>(&m_commands.back())) {
            last->scissor = extents;
            last->setScissor = true;
            return;
        }
    }
    RenderPassCmd cmd;
    cmd.scissor = extents;
    cmd.setScissor = true;
    m_commands.emplace_back(cmd);
}

void CommandList::AddClearCmd(bool clearColors, bool clearDepth, Color4ub color) {
    if (!m_commands.empty()) {
        if (auto* last = std::get_if<RenderPassCmd>(&m_commands.back())) {
            last->clearDepth = last->clearDepth || clearDepth;
            // The stored colour changes only when colours are cleared: a red colour clear followed
            // by a depth-only clear becomes one entry that clears both, still with red.
            if (clearColors) {
                last->clearColors = true;
                last->clearColor = color;
            }
            return;
        }
    }
    RenderPassCmd cmd;
    cmd.clearColors = clearColors;
    cmd.clearDepth = clearDepth;
    cmd.clearColor = color;
    m_commands.emplace_back(cmd);
}

// As this is not a pass entry, it also ends folding: the next state change starts a new entry and
// so runs after the blit.
void CommandList::AddBlitRenderTargetCmd(Graphics::RenderTarget* source, Graphics::RenderTarget* destination,
                                         const ViewportExtents& sourceExtents,
                                         const ViewportExtents& destExtents, bool resolveMSAA, bool blitDepth,
                                         bool linearFilter) {
    m_commands.emplace_back(BlitRenderTargetCmd{source, destination, sourceExtents, destExtents, resolveMSAA,
                                                blitDepth, linearFilter});
}

// Reads back what AllocDrawData wrote after the pointer slots; a caller whose block has slots must
// pass a pointer already moved past them.
void CommandList::ApplyDrawData(Program* program, Shader* shader, const uint8_t* block) {
    RenderStateCache* cache = m_renderer->GetStateCache();
    // Set first because each Uniform below is built from a location alone, and OpenGL applies
    // uniform values to the program in use.
    cache->SetProgram(program);
    const uint8_t* buffers = block + RoundUp8(shader->GetPushConstantBlockSize());
    const uint8_t* textures = buffers + 16 * shader->GetBufferBindings().size();
    const auto& bufferInfo = shader->GetBufferBindings();
    for (size_t i = 0; i < bufferInfo.size(); i++) {
        BufferBinding binding;
        std::memcpy(&binding, buffers + i * 16, 16);
        // An entry with a negative binding is not sent to the cache but still occupies its 16
        // bytes, so index i keeps matching what was written.
        if (bufferInfo[i].binding >= 0)
            cache->SetBufferBinding(uint32_t(bufferInfo[i].binding), binding);
    }
    const auto& textureInfo = shader->GetTextureBindings();
    for (size_t i = 0; i < textureInfo.size(); i++) {
        Graphics::Texture* texture;
        std::memcpy(&texture, textures + i * 8, sizeof(Graphics::Texture*));
        if (textureInfo[i].binding >= 0)
            cache->SetTexture(uint32_t(textureInfo[i].binding), texture);
    }
    const std::vector<int32_t>& locations = program->GetPushConstantLocations();
    for (const Shader::PushConstantInfo& info : shader->GetPushConstants()) {
        // Constants are listed by the shader but located by the program, so one may have no usable
        // location here; -1 is OpenGL's answer for a uniform that is not active.
        if (info.index >= locations.size() || locations[info.index] == -1)
            continue;
        const Uniform uniform{locations[info.index]};
        const uint8_t* value = block + info.offset;
        // Sized for the largest constant, a 4x4 matrix of 64 bytes.
        float floats[16];
        switch (info.type) {
        case CONSTANT_INT: {
            int32_t i;
            std::memcpy(&i, value, 4);
            uniform.Set(int(i));
            break;
        }
        case CONSTANT_FLOAT:
            std::memcpy(floats, value, 4);
            uniform.Set(floats[0]);
            break;
        case CONSTANT_VEC3:
            std::memcpy(floats, value, 12);
            uniform.Set3(floats);
            break;
        case CONSTANT_VEC4:
            std::memcpy(floats, value, 16);
            uniform.Set4(floats);
            break;
        // Nine tightly packed floats, with no padding after each group of three.
        case CONSTANT_MAT3:
            std::memcpy(floats, value, 36);
            uniform.SetMatrix3(floats);
            break;
        case CONSTANT_MAT4:
            std::memcpy(floats, value, 64);
            uniform.SetMatrix4(floats);
            break;
        default:
            break;
        }
    }
}

// The render state must be set before the draw, because the primitive type is read back from the
// cache's active state and not from the entry.
void CommandList::ExecuteDrawCmd(const DrawCmd& cmd) {
    RenderStateCache* cache = m_renderer->GetStateCache();
    cache->SetRenderState(cmd.renderState);
    CheckGLErrors("Graphics::OGL::CommandList::ExecuteDrawCmd", 317);
    ApplyDrawData(cmd.program, cmd.shader, cmd.drawData);
    CheckGLErrors("Graphics::OGL::CommandList::ExecuteDrawCmd", 320);
    m_renderer->DrawMeshInternal(cmd.mesh, cache->GetActiveRenderState().primitiveType);
    CheckGLErrors("Graphics::OGL::CommandList::ExecuteDrawCmd", 325);
}

// Undoes the packing of AddDrawCmd2. For a `packed` of 43, bit 0 reports an index buffer, (43 >>
// 1) & 3 is 1 and means 2 vertex buffers, and 43 >> 3 gives 5 instances. The material data then
// starts 8 * 3 = 24 bytes into the block.
void CommandList::ExecuteDrawCmd2(const DrawCmd2& cmd) {
    RenderStateCache* cache = m_renderer->GetStateCache();
    cache->SetRenderState(cmd.renderState);
    CheckGLErrors("Graphics::OGL::CommandList::ExecuteDrawCmd2", 332);
    const uint32_t numBuffers = ((cmd.packed >> 1) & 3u) + 1;
    const bool hasIndices = cmd.packed & 1u;
    ApplyDrawData(cmd.program, cmd.shader, cmd.drawData + 8 * (numBuffers + (hasIndices ? 1 : 0)));
    CheckGLErrors("Graphics::OGL::CommandList::ExecuteDrawCmd2", 337);
    std::vector<Graphics::VertexBuffer*> buffers(numBuffers);
    std::memcpy(buffers.data(), cmd.drawData, numBuffers * sizeof(Graphics::VertexBuffer*));
    Graphics::IndexBuffer* indices = nullptr;
    if (hasIndices)
        std::memcpy(&indices, cmd.drawData + numBuffers * 8, sizeof(Graphics::IndexBuffer*));
    m_renderer->DrawMesh2Internal(buffers, indices, cmd.elementCount, cmd.packed >> 3, cmd.vertexArray,
                                  cache->GetActiveRenderState().primitiveType);
    CheckGLErrors("Graphics::OGL::CommandList::ExecuteDrawCmd2", 345);
}

void CommandList::ExecuteDynamicDrawCmd(const DynamicDrawCmd& cmd) {
    RenderStateCache* cache = m_renderer->GetStateCache();
    cache->SetRenderState(cmd.renderState);
    CheckGLErrors("Graphics::OGL::CommandList::ExecuteDynamicDrawCmd", 352);
    ApplyDrawData(cmd.program, cmd.shader, cmd.drawData);
    CheckGLErrors("Graphics::OGL::CommandList::ExecuteDynamicDrawCmd", 355);
    m_renderer->DrawMeshDynamicInternal(cmd.vertices, cmd.indices, cmd.vertexArray,
                                        cache->GetActiveRenderState().primitiveType);
    CheckGLErrors("Graphics::OGL::CommandList::ExecuteDynamicDrawCmd", 360);
}

// Applies target, scissor and clear in this fixed order, whatever order they were folded in. A
// part whose flag is unset leaves the current state as it is.
void CommandList::ExecuteRenderPassCmd(const RenderPassCmd& cmd) {
    RenderStateCache* cache = m_renderer->GetStateCache();
    cache->SetProgram(nullptr);
    if (cmd.setRenderTarget)
        cache->SetRenderTargetAndViewport(static_cast<OGL::RenderTarget*>(cmd.target), cmd.extents);
    if (cmd.setScissor)
        cache->SetScissor(cmd.scissor);
    if (cmd.clearColors || cmd.clearDepth)
        cache->ClearBuffers(cmd.clearColors, cmd.clearDepth, cmd.clearColor);
    CheckGLErrors("Graphics::OGL::CommandList::ExecuteRenderPassCmd", 377);
}

void CommandList::ExecuteBlitRenderTargetCmd(const BlitRenderTargetCmd& cmd) {
    RenderStateCache* cache = m_renderer->GetStateCache();
    cache->SetProgram(nullptr);
    // The Bind calls below go to the targets directly, past the cache. Moving the cache to the
    // window first, and unbinding afterwards, leaves the window bound as the cache recorded. A
    // null source or destination skips its Bind and so means the window.
    cache->SetRenderTarget(nullptr);
    auto* source = static_cast<OGL::RenderTarget*>(cmd.source);
    auto* destination = static_cast<OGL::RenderTarget*>(cmd.destination);
    if (source)
        source->Bind(FRAMEBUFFER_READ);
    if (destination)
        destination->Bind(FRAMEBUFFER_DRAW);
    // glBlitFramebuffer takes two corners, not a size, so an x of 10 with a w of 100 is passed as
    // 10 and 110.
    const ViewportExtents& s = cmd.sourceExtents;
    const ViewportExtents& d = cmd.destExtents;
    // Depth can only be copied with nearest filtering.
    glBlitFramebuffer(s.x, s.y, s.x + s.w, s.y + s.h, d.x, d.y, d.x + d.w, d.y + d.h,
                      GL_COLOR_BUFFER_BIT | (cmd.blitDepth ? GL_DEPTH_BUFFER_BIT : 0),
                      cmd.linearFilter && !cmd.blitDepth ? GL_LINEAR : GL_NEAREST);
    if (source)
        source->Unbind(FRAMEBUFFER_READ);
    if (destination)
        destination->Unbind(FRAMEBUFFER_DRAW);
    CheckGLErrors("Graphics::OGL::CommandList::ExecuteBlitRenderTargetCmd", 409);
}

// Leaves the list filled, also on the early return; without a Reset the same entries would run
// again next time.
void CommandList::Execute() {
    for (const Command& command : m_commands) {
        // Tested before each entry, so a signal arriving midway stops playback after the entry in
        // progress.
        if (TerminateSignal::Requested().load(std::memory_order_relaxed))
            return;
        std::visit(
            [this](const auto& cmd) {
                using T = std::decay_t<decltype(cmd)>;
                // The last branch takes blits only: a new type added to Command without a branch
                // of its own would land there and fail to compile.
                if constexpr (std::is_same_v<T, DrawCmd>)
                    ExecuteDrawCmd(cmd);
                else if constexpr (std::is_same_v<T, DrawCmd2>)
                    ExecuteDrawCmd2(cmd);
                else if constexpr (std::is_same_v<T, DynamicDrawCmd>)
                    ExecuteDynamicDrawCmd(cmd);
                else if constexpr (std::is_same_v<T, RenderPassCmd>)
                    ExecuteRenderPassCmd(cmd);
                else
                    ExecuteBlitRenderTargetCmd(cmd);
            },
            command);
    }
}

// Follows the bindings as playback would make them, with `into` telling whether the target is
// bound at the current entry. For a pass on the target, a draw, a blit between other targets and
// another draw, the first draw is dropped and the second kept.
void CommandList::ForgetRenderTarget(Graphics::RenderTarget* target, bool boundAtStart) {
    bool into = boundAtStart;
    std::vector<Command> kept;
    kept.reserve(m_commands.size());
    for (Command& command : m_commands) {
        if (auto* pass = std::get_if<RenderPassCmd>(&command)) {
            if (pass->setRenderTarget)
                into = pass->target == target;
            if (into) {
                // A scissor or clear without a target of its own would act on the target being
                // forgotten, so the whole entry goes.
                if (!pass->setRenderTarget)
                    continue;
                // The entry itself stays, with its extents and scissor, so that playback still
                // leaves whichever target came before and moves to the window.
                pass->target = nullptr;
                pass->clearColors = pass->clearDepth = false;
            }
        } else if (auto* blit = std::get_if<BlitRenderTargetCmd>(&command)) {
            // A blit leaves the window bound until the next pass.
            into = false;
            if (blit->source == target || blit->destination == target)
                continue;
        } else if (into) {
            continue;
        }
        kept.push_back(std::move(command));
    }
    m_commands.swap(kept);
}

// Rewinding hands the same bytes out again, so the draw data pointers in old entries die here; the
// commands are cleared in the same call so that none can be replayed.
void CommandList::Reset() {
    for (DataBuffer& buffer : m_dataBuffers)
        buffer.used = 0;
    m_commands.clear();
}

} // namespace Graphics::OGL
