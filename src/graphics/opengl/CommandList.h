#pragma once

#include "core/Color.h"
#include "graphics/RenderState.h"
#include "graphics/UniformBuffer.h"

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

namespace Graphics {
class RendererOGL;
class MeshObject;
class VertexBuffer;
class IndexBuffer;
class RenderTarget;
class Texture;
} // namespace Graphics

namespace Graphics::OGL {

class Material;
class Program;
class Shader;

// The queue between the drawing interface and OpenGL. Every draw, clear,
// viewport and scissor change and blit becomes one entry, executed in order
// at the next flush; a draw captures its program, render state and a copy of
// its material's per-draw data when it is queued. Consecutive state changes
// fold into one render-pass entry. Entries refer to meshes, buffers, textures
// and targets without owning them: they must live until the flush.
class CommandList {
public:
    static constexpr uint32_t DATA_BUFFER_SIZE = 16384;

    struct VertexRange {
        Graphics::VertexBuffer* buffer = nullptr;
        uint32_t offset = 0; // bytes
        uint32_t count = 0;  // vertices
    };
    struct IndexRange {
        Graphics::IndexBuffer* buffer = nullptr;
        uint32_t offset = 0; // bytes
        uint32_t count = 0;  // indices
    };

    struct DrawCmd {
        Graphics::MeshObject* mesh;
        Program* program;
        Shader* shader;
        uint64_t renderState;
        uint8_t* drawData;
    };
    struct DrawCmd2 {
        uint32_t packed; // bit 0 index buffer, bits 1-2 vertex buffers - 1, bits 3-31 instances
        uint32_t elementCount;
        uint32_t vertexArray;
        uint64_t renderState;
        Program* program;
        Shader* shader;
        uint8_t* drawData; // leading slots: the vertex buffers, then the index buffer
    };
    struct DynamicDrawCmd {
        VertexRange vertices;
        IndexRange indices;
        Program* program;
        Shader* shader;
        uint64_t renderState;
        uint32_t vertexArray;
        uint8_t* drawData;
    };
    struct RenderPassCmd {
        Graphics::RenderTarget* target = nullptr;
        ViewportExtents extents;
        ViewportExtents scissor;
        bool setRenderTarget = false;
        bool setScissor = false;
        bool clearColors = false;
        bool clearDepth = false;
        Color4ub clearColor = Color4ub(0, 0, 0, 255);
    };
    struct BlitRenderTargetCmd {
        Graphics::RenderTarget* source;
        Graphics::RenderTarget* destination;
        ViewportExtents sourceExtents;
        ViewportExtents destExtents;
        bool resolveMSAA;
        bool blitDepth;
        bool linearFilter;
    };
    using Command = std::variant<DrawCmd, DrawCmd2, DynamicDrawCmd, RenderPassCmd, BlitRenderTargetCmd>;

    explicit CommandList(RendererOGL* renderer);
    ~CommandList();
    CommandList(const CommandList&) = delete;
    CommandList& operator=(const CommandList&) = delete;

    // Each draw answers false, queuing nothing, when its material's data does not fit a data block.
    bool AddDrawCmd(Graphics::MeshObject* mesh, Material* material);
    bool AddDrawCmd2(const std::vector<Graphics::VertexBuffer*>& vertexBuffers,
                     Graphics::IndexBuffer* indices, Material* material, uint32_t elementCount,
                     uint32_t instanceCount);
    bool AddDynamicDrawCmd(const VertexRange& vertices, const IndexRange& indices, Material* material);
    void AddRenderPassCmd(Graphics::RenderTarget* target, const ViewportExtents& extents);
    void AddScissorCmd(const ViewportExtents& extents);
    void AddClearCmd(bool clearColors, bool clearDepth, Color4ub color);
    void AddBlitRenderTargetCmd(Graphics::RenderTarget* source, Graphics::RenderTarget* destination,
                                const ViewportExtents& sourceExtents, const ViewportExtents& destExtents,
                                bool resolveMSAA, bool blitDepth, bool linearFilter);

    // Drops what was queued for a target about to be deleted: blits from or
    // to it, and the clears and draws of its passes, whose target becomes
    // the window. `boundAtStart` tells whether it is bound before the first entry.
    void ForgetRenderTarget(Graphics::RenderTarget* target, bool boundAtStart);

    // Runs every entry in queue order, those left once a terminate signal
    // came excepted: no frame is shown again, and a software renderer builds
    // a shader at its first draw, seconds of the main thread that the
    // signal's grace counts.
    void Execute();
    // Empties the list and rewinds the data blocks, keeping their memory.
    void Reset();

    bool IsEmpty() const { return m_commands.empty(); }
    const std::vector<Command>& GetCommands() const { return m_commands; }
    size_t GetNumDataBuffers() const { return m_dataBuffers.size(); }
    uint32_t GetDataBufferUsed(size_t index) const { return m_dataBuffers[index].used; }

private:
    struct DataBuffer {
        std::unique_ptr<uint8_t[]> data;
        uint32_t used = 0;
        uint32_t capacity = DATA_BUFFER_SIZE;
    };

    // A zeroed block with the material's per-draw data after `pointerSlots`
    // 8-byte slots; null when the block would not fit a data buffer.
    uint8_t* AllocDrawData(Material* material, uint32_t pointerSlots);
    void ApplyDrawData(Program* program, Shader* shader, const uint8_t* block);

    void ExecuteDrawCmd(const DrawCmd& cmd);
    void ExecuteDrawCmd2(const DrawCmd2& cmd);
    void ExecuteDynamicDrawCmd(const DynamicDrawCmd& cmd);
    void ExecuteRenderPassCmd(const RenderPassCmd& cmd);
    void ExecuteBlitRenderTargetCmd(const BlitRenderTargetCmd& cmd);

    RendererOGL* m_renderer;
    std::vector<Command> m_commands;
    std::vector<DataBuffer> m_dataBuffers;
};

// Bytes of a material's data block after its pointer slots.
uint32_t DrawDataSize(const Shader* shader);

} // namespace Graphics::OGL
