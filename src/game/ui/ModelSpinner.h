#pragma once

// A model drawn every frame into an off-screen multisampled target, resolved
// into a plain one and shown as an ImGui image. The user turns it by dragging
// and zooms it with the wheel; it spins slowly on its own. Scripts can place
// labels over the model's tags with GetTagPos.
//
// Shared through reference counts (Lua holds one). Main thread only, inside
// an ImGui frame and window; needs the renderer and the model cache.

#include "core/Matrix4x4.h"
#include "core/RefCounted.h"
#include "graphics/Light.h"
#include "scenegraph/ModelSkin.h"

#include <imgui.h>

#include <memory>
#include <string>

namespace Graphics {
class RenderTarget;
class Renderer;
} // namespace Graphics

namespace SceneGraph {
class Model;
}

namespace CvGui {

class ModelSpinner : public RefCounted {
public:
    explicit ModelSpinner(Graphics::Renderer* renderer);
    ~ModelSpinner() override;

    // Sizes a render target cannot have (not finite, below one pixel or over
    // 65535) build no target: the spinner then draws an empty item.
    void SetSize(ImVec2 size);
    ImVec2 GetSize() const { return m_size; }
    // A missing model falls back to the placeholder model. pattern is 0-based.
    void SetModel(const std::string& name, const SceneGraph::ModelSkin& skin, unsigned pattern);
    // The tag's pixel position in the image as of the last frame; (0, 0)
    // without a model or such a tag.
    ImVec2 GetTagPos(const std::string& tag) const;
    void Draw();

    bool spinning = true;
    float GetZoom() const { return m_zoom; }
    float GetZoomTarget() const { return m_zoomTarget; }
    float GetRotY() const { return m_rotY; }

private:
    void Render();
    void CreateTargets();
    matrix4x4f ModelMatrix() const;
    bool HasValidSize() const;

    Graphics::Renderer* m_renderer;
    std::unique_ptr<Graphics::RenderTarget> m_renderTarget;
    std::unique_ptr<Graphics::RenderTarget> m_resolveTarget;
    std::unique_ptr<SceneGraph::Model> m_model;
    SceneGraph::ModelSkin m_skin;
    Graphics::Light m_light;
    ImVec2 m_size{0, 0};
    bool m_sizeChanged = false;
    float m_pauseTime = 0.0f;
    float m_rotX = -0.2617994f;
    float m_rotY = 2.0943952f;
    float m_zoom = 1.0f;
    float m_zoomTarget = 1.0f;
};

} // namespace CvGui
