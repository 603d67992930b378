#pragma once

#include "graphics/NameHash.h"

#include <imgui.h>

#include <cstdint>
#include <map>
#include <vector>

namespace Graphics {
class Renderer;
class Material;
class VertexBuffer;
class IndexBuffer;
class Texture;
} // namespace Graphics

namespace CvGui {

// Draws ImGui's draw data through the program's renderer: one material, one
// dynamic vertex buffer and one index buffer refilled each frame, and the
// texture of ImGui's font atlas. Every ImTextureID is a Graphics::Texture*.
class ImGuiRenderer {
public:
    // The name under which the "ui" shader takes each command's depth.
    static constexpr uint64_t COMMAND_PARAMETER_NAME = Graphics::NameHash("commandDepth");
    // Depths of draw commands by list and command index, filled by the owner
    // of a draw list beside it; commands without an entry are drawn at 0.
    using CommandDepths = std::map<const ImDrawList*, std::vector<float>>;

    explicit ImGuiRenderer(Graphics::Renderer* renderer) : m_renderer(renderer) {}
    ~ImGuiRenderer();
    ImGuiRenderer(const ImGuiRenderer&) = delete;
    ImGuiRenderer& operator=(const ImGuiRenderer&) = delete;

    void Init();
    void Shutdown();
    // Uploads the current atlas pixels; re-creates the texture only when the size changed.
    void UpdateFontTexture();
    void RenderDrawData(ImDrawData* data);
    // The same with another material (one with the "ui" shader and this
    // vertex layout) and the depths of the commands.
    void RenderDrawData(ImDrawData* data, Graphics::Material* material, const CommandDepths* depths);
    // The draw itself, with transform and projection already set.
    void RenderDrawLists(ImDrawData* data, Graphics::Material* material,
                         const CommandDepths* depths = nullptr);

    // Draws the bridge's material once with the texture on a triangle of no
    // area, which shows nothing, into the current render target: the
    // graphics driver builds its code for the texture's format and sampling
    // in this draw rather than in the first frame that shows the texture.
    // Flushes the draw. Main thread.
    void PrimeTexture(Graphics::Texture* texture);

    Graphics::Material* GetMaterial() const { return m_material; }
    Graphics::Texture* GetFontTexture() const { return m_fontTexture; }

private:
    Graphics::Renderer* m_renderer;
    Graphics::Material* m_material = nullptr;
    Graphics::VertexBuffer* m_vertexBuffer = nullptr;
    Graphics::IndexBuffer* m_indexBuffer = nullptr;
    Graphics::Texture* m_fontTexture = nullptr;
    std::vector<ImDrawVert> m_vertices;
    std::vector<ImDrawIdx> m_indices;
};

} // namespace CvGui
