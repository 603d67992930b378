/*
 * Draws a model off screen and shows the result as an ImGui item, once per Draw. Draw first
 * renders, then reads the mouse over the item it has just placed, so a drag or a wheel turn shows
 * in the next frame. SetSize only marks the targets as outdated, and the next Render rebuilds
 * them. Render and GetTagPos take the same ModelMatrix, which keeps labels on the model's tags.
 */
#include "game/ui/ModelSpinner.h"

#include "app/CvGlobals.h"
#include "app/GameConfig.h"
#include "core/Log.h"
#include "graphics/Graphics.h"
#include "graphics/RenderTarget.h"
#include "graphics/Renderer.h"
#include "scenegraph/FindModel.h"
#include "scenegraph/MatrixTransform.h"
#include "scenegraph/Model.h"
#include "ui/Instance.h"

#include <algorithm>
#include <cmath>

namespace CvGui {

namespace {

constexpr float SpinnerQuarterPi = 0.7853982f;
constexpr float MaxTargetSize = 65535.0f;

// Within these bounds the cast to uint16_t in CreateTargets neither wraps nor gives zero; NaN and
// infinity fail the first test.
bool ValidExtent(float v) {
    return std::isfinite(v) && v >= 1.0f && v <= MaxTargetSize;
}

// What ImGui gets for an item of a size the spinner refused.
float ItemExtent(float v) {
    // std::clamp would let NaN through, so whatever is not finite becomes 0 first.
    return std::isfinite(v) ? std::clamp(v, 0.0f, MaxTargetSize) : 0.0f;
}

} // namespace

ModelSpinner::ModelSpinner(Graphics::Renderer* renderer)
    : m_renderer(renderer), m_light(Graphics::Light::LIGHT_DIRECTIONAL, vector3f(0.0f, 1.0f, 1.0f),
                                    Color4ub(255, 255, 255, 255), Color4ub(255, 255, 255, 255)) {
    m_light.intensity = 1.0f;
}

ModelSpinner::~ModelSpinner() = default;

void ModelSpinner::SetSize(ImVec2 size) {
    // A NaN component never equals the current one: always a change.
    if (size.x == m_size.x && size.y == m_size.y)
        return;
    m_size = size;
    m_sizeChanged = true;
}

bool ModelSpinner::HasValidSize() const {
    return ValidExtent(m_size.x) && ValidExtent(m_size.y);
}

// The skin and pattern are set on this spinner's own instance. If no model is found at all, the
// previous one is dropped and Render draws nothing.
void ModelSpinner::SetModel(const std::string& name, const SceneGraph::ModelSkin& skin, unsigned pattern) {
    SceneGraph::Model* found = Cv::FindModel(name, true);
    m_model.reset(found ? found->MakeInstance() : nullptr);
    m_skin = skin;
    if (m_model) {
        m_skin.Apply(m_model.get());
        m_model->SetPattern(pattern);
    }
}

void ModelSpinner::CreateTargets() {
    m_renderTarget.reset();
    m_resolveTarget.reset();
    // Cleared even when the size is refused, so that Render does not try again until SetSize
    // brings another. Afterwards both targets exist or neither does: Draw tests one and uses the
    // other.
    m_sizeChanged = false;
    if (!m_renderer || !HasValidSize())
        return;
    Graphics::RenderTargetDesc desc;
    desc.width = uint16_t(m_size.x);
    desc.height = uint16_t(m_size.y);
    desc.colorFormat = Graphics::TEXTURE_RGBA_8888;
    desc.depthFormat = Graphics::TEXTURE_DEPTH;
    desc.allowDepthTexture = true;
    // Limited before the cast, so that a negative or huge setting cannot wrap.
    desc.numSamples = uint16_t(std::clamp(Cv::config ? Cv::config->Int("AntiAliasingMode", 0) : 0, 0, 16));
    m_renderTarget.reset(m_renderer->CreateRenderTarget(desc));
    if (!m_renderTarget)
        Log::Fatal("Error creating render target for model viewer.");
    Graphics::RenderTargetDesc resolve;
    resolve.width = desc.width;
    resolve.height = desc.height;
    resolve.colorFormat = Graphics::TEXTURE_RGBA_8888;
    m_resolveTarget.reset(m_renderer->CreateRenderTarget(resolve));
    if (!m_resolveTarget)
        Log::Fatal("Error creating MSAA resolve render target for model viewer.");
    // A new window shows it a frame after it is made (PrimeImage).
    PrimeImage(m_resolveTarget->GetColorTexture(), "spinning model");
}

// Turns the model about y, then about x, then moves it down the negative z axis. At zoom 1 a
// sphere of the clip radius just touches the sides of the 45-degree view: radius 10 gives 10 /
// sin(22.5 degrees), about 26.1, and zoom 0.5 halves that.
matrix4x4f ModelSpinner::ModelMatrix() const {
    const float radius = m_model ? m_model->GetDrawClipRadius() : 0.0f;
    matrix4x4f t = matrix4x4f::Identity;
    t[14] = -m_zoom * radius / std::sin(SpinnerQuarterPi / 2.0f);
    matrix4x4f rx = matrix4x4f::Identity;
    rx[5] = std::cos(m_rotX);
    rx[6] = -std::sin(m_rotX);
    rx[9] = std::sin(m_rotX);
    rx[10] = std::cos(m_rotX);
    matrix4x4f ry = matrix4x4f::Identity;
    ry[0] = std::cos(m_rotY);
    ry[2] = std::sin(m_rotY);
    ry[8] = -std::sin(m_rotY);
    ry[10] = std::cos(m_rotY);
    return t * rx * ry;
}

void ModelSpinner::Render() {
    if (m_sizeChanged)
        CreateTargets();
    if (!m_renderTarget || !m_model)
        return;
    const int width = int(m_size.x), height = int(m_size.y);
    Graphics::Renderer::StateTicket ticket(m_renderer);
    m_renderer->SetRenderTarget(m_renderTarget.get());
    m_renderer->SetViewport({0, 0, width, height});
    const float intensities[4] = {0.75f, 0.0f, 0.0f, 0.0f};
    m_renderer->SetLightIntensity(4, intensities);
    m_renderer->SetAmbientColor(Color4ub(64, 64, 64, 255));
    m_renderer->ClearScreen(Color4ub(0, 0, 0, 0), true);
    m_renderer->SetProjection(
        Graphics::PerspectiveMatrix(SpinnerQuarterPi, m_size.x / m_size.y, 1.0f, 10000.0f, true));
    m_renderer->SetTransform(matrix4x4f::Identity);
    m_renderer->SetLights(1, &m_light);

    // The speed grows with the distance left, and the constant 0.4 makes the zoom arrive instead
    // of creeping ever closer. From 1 to 0.92 with a frame time of 0.02, the step is (-0.4 - 0.4)
    // * 0.02 = -0.016. A step that reaches or passes the target changes the sign of the distance
    // or makes it zero, and the zoom then takes the target exactly.
    if (m_zoom != m_zoomTarget) {
        const float d = m_zoomTarget - m_zoom;
        const float sign = d > 0.0f ? 1.0f : -1.0f;
        m_zoom += (5.0f * d + 0.4f * sign) * std::min(1.0f, Cv::frameTime);
        const float after = m_zoomTarget - m_zoom;
        if (after * d <= 0.0f)
            m_zoom = m_zoomTarget;
    }
    m_model->Render(ModelMatrix());
    m_renderer->ResolveRenderTarget(m_renderTarget.get(), m_resolveTarget.get(), {0, 0, width, height});
}

void ModelSpinner::Draw() {
    Render();
    // The texture coordinates run from (0, 1) to (1, 0), which flips the image vertically.
    if (m_renderTarget)
        ImGui::Image(m_resolveTarget->GetColorTexture(), m_size, ImVec2(0, 1), ImVec2(1, 0));
    else
        ImGui::Dummy(ImVec2(ItemExtent(m_size.x), ItemExtent(m_size.y)));
    const ImGuiIO& io = ImGui::GetIO();
    // Refers to the last item submitted, so nothing may be drawn between the image or dummy and
    // this call.
    const bool hovered = ImGui::IsItemHovered();
    // A drag of 100 pixels turns the model by 0.5 radians. Each frame of it resets the pause, so
    // the model's own turning, one radian a second, resumes a second after the button is let go.
    if (hovered && ImGui::IsMouseDown(0)) {
        m_rotX = float(m_rotX - double(io.MouseDelta.y) * 0.005);
        m_rotY = float(m_rotY - double(io.MouseDelta.x) * 0.005);
        m_pauseTime = 1.0f;
    } else if (m_pauseTime > 0.0f) {
        m_pauseTime = std::max(0.0f, m_pauseTime - io.DeltaTime);
    } else if (spinning) {
        m_rotY += io.DeltaTime;
    }
    // Only the target moves here; Render brings the zoom to it. A wheel step of 1 takes 0.08 off,
    // so seven steps go from the farthest, 1, to the nearest, 0.5.
    if (hovered && io.MouseWheel != 0.0f)
        m_zoomTarget = float(std::clamp(double(m_zoomTarget) - double(io.MouseWheel) * 0.08, 0.5, 1.0));
}

ImVec2 ModelSpinner::GetTagPos(const std::string& name) const {
    // The height divides below, so a zero height has to be caught here, as does NaN by the
    // comparison's form only when it equals zero.
    if (!m_model || !(m_size.y != 0.0f))
        return ImVec2(0, 0);
    const SceneGraph::Tag* tag = m_model->FindTagByName(name);
    if (!tag)
        return ImVec2(0, 0);
    const matrix4x4f& global = tag->GetGlobalTransform();
    const vector3f p = ModelMatrix() * vector3f(global[12], global[13], global[14]);
    // A tag in the camera's plane has no place in the image.
    if (p.z == 0.0f)
        return ImVec2(0, 0);
    // Repeats the projection Render uses, then maps -1..1 to pixels with y downwards. In a 400 by
    // 200 image, a tag at (1, 1, -10) gives x = (0.121 + 0.5) * 400, about 248, and y = 200 -
    // (0.241 + 0.5) * 200, about 52: 48 pixels from the centre both ways.
    const float f = 1.0f / std::tan(SpinnerQuarterPi / 2.0f);
    const float a = m_size.x / m_size.y;
    const float x = (f * p.x / -p.z * 0.5f + 0.5f) * m_size.x;
    const float y = m_size.y - (a * f * p.y / -p.z * 0.5f + 0.5f) * m_size.y;
    return ImVec2(x, y);
}

} // namespace CvGui
