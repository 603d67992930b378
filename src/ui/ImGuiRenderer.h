#pragma once

#include <cstdint>

struct ImDrawData;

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
    // The name under which the "ui" shader takes each command's extra float.
    static constexpr uint64_t COMMAND_PARAMETER_NAME = 0x380b0eb5a1737860ull;

    explicit ImGuiRenderer(Graphics::Renderer* renderer) : m_renderer(renderer) {}
    ~ImGuiRenderer();
    ImGuiRenderer(const ImGuiRenderer&) = delete;
    ImGuiRenderer& operator=(const ImGuiRenderer&) = delete;

    void Init();
    void Shutdown();
    // Uploads the current atlas pixels; re-creates the texture only when the size changed.
    void UpdateFontTexture();
    void RenderDrawData(ImDrawData* data);
    // The draw itself, with transform and projection already set.
    void RenderDrawLists(ImDrawData* data, Graphics::Material* material);

    Graphics::Material* GetMaterial() const { return m_material; }
    Graphics::Texture* GetFontTexture() const { return m_fontTexture; }

private:
    Graphics::Renderer* m_renderer;
    Graphics::Material* m_material = nullptr;
    Graphics::VertexBuffer* m_vertexBuffer = nullptr;
    Graphics::IndexBuffer* m_indexBuffer = nullptr;
    Graphics::Texture* m_fontTexture = nullptr;
};

} // namespace CvGui
