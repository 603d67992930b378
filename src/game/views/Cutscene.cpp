/*
 * Draws two scenes outside normal play: playable ships that fly up one after another in front of a
 * starfield, and a slowly turning tombstone that comes closer. The intro prepares its ship models,
 * their shuffled order and the background on construction; after that Draw runs the show from the
 * global clock, taking a new model whenever m_needModel is set. The tombstone has no such state
 * and works out its picture from the time passed to Draw. Both place their models with negative z,
 * in front of the camera.
 */
#include "game/views/Cutscene.h"

#include "app/CvGlobals.h"
#include "core/Lang.h"
#include "core/Random.h"
#include "galaxy/GalaxyGenerator.h"
#include "galaxy/SystemPath.h"
#include "game/views/Background.h"
#include "graphics/Renderer.h"
#include "scenegraph/FindModel.h"
#include "scenegraph/Model.h"
#include "scenegraph/ModelSkin.h"
#include "ship/ShipType.h"

#include <algorithm>
#include <cmath>

namespace Cv {
Intro* intro = nullptr;
}

namespace {
matrix4x4d Rot(int axis, double a) {
    matrix4x4d m = matrix4x4d::Identity;
    const double c = std::cos(a), s = std::sin(a);
    // Taking the next two axes in cyclic order gives one formula for all three axes with the same
    // sense of rotation. The matrix is stored by columns, so 4 * i + j is column i, row j.
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;
    m[4 * i + i] = c, m[4 * j + i] = -s, m[4 * i + j] = s, m[4 * j + j] = c;
    return m;
}
matrix4x4d Translate(double x, double y, double z) {
    matrix4x4d m = matrix4x4d::Identity;
    m.SetTranslate(vector3d(x, y, z));
    return m;
}
} // namespace

Cutscene::Cutscene(Graphics::Renderer* renderer, int width, int height)
    : m_aspectRatio(float(width) / float(std::max(height, 1))), m_renderer(renderer) {}

Cutscene::~Cutscene() = default;

Intro::Intro(Graphics::Renderer* renderer, int width, int height) : Cutscene(renderer, width, height) {
    m_ambientColor = Color4ub(0, 0, 0, 255);
    FillBackground();
    m_ambientColor = Color4ub(0, 0, 0, 0);
    m_lights.emplace_back(Graphics::Light::LIGHT_DIRECTIONAL, vector3f(0, 0.3f, 1),
                          Color4ub(255, 255, 255, 255), Color4ub(255, 255, 255, 255));
    m_lights.emplace_back(Graphics::Light::LIGHT_DIRECTIONAL, vector3f(0, -1, 0), Color4ub(77, 77, 204, 0),
                          Color4ub(0, 0, 0, 255));
    m_skin = std::make_unique<SceneGraph::ModelSkin>();
    m_skin->SetDecal("corvane", 0);
    m_skin->SetLabel(Lang::CORVANE);
    for (const ShipType::Id& id : ShipType::playableIds) {
        const ShipType* type = ShipType::FindDefinition(id);
        SceneGraph::Model* found = type ? Cv::FindModel(type->modelName) : nullptr;
        if (!found)
            continue;
        // The scene draws its own instance, which the destructor deletes; the model that FindModel
        // returned is left alone.
        SceneGraph::Model* model = found->MakeInstance();
        model->SetThrust(vector3f(0, 0, -0.6f), vector3f(0.0f));
        type->ApplyThrusterColors(*model);
        m_models.push_back(model);
    }
    // Shuffles the ships in place: each entry in turn changes places with itself or an earlier
    // one.
    for (size_t i = 1; i < m_models.size(); i++)
        std::swap(m_models[i], m_models[Cv::rng.Int32(uint32_t(i + 1))]);
    // The viewport is twice as wide as the window and starts left of it, which puts its centre at
    // a third of the window. For a width of 1200 it starts at -800 and spans 2400, so the centre
    // is at 400. The doubled aspect ratio keeps the ship from being stretched.
    m_shipViewportX = int(-0.5 * width - width / 6.0);
    m_shipViewportWidth = 2 * width;
    m_shipAspectRatio = 2.0f * float(width) / float(std::max(height, 1));
}

Intro::~Intro() {
    for (SceneGraph::Model* m : m_models)
        delete m;
    m_background.reset();
    m_skin.reset();
}

void Intro::FillBackground() {
    m_background = std::make_unique<Background::Container>(m_renderer, Cv::rng);
    RefCountedPtr<Galaxy> galaxy = GalaxyGenerator::CreateGalaxy(
        GalaxyGenerator::GetDefaultGeneratorName(), GalaxyGenerator::GetDefaultGeneratorVersion());
    const SystemPath origin(0, 0, 0);
    m_background->GetStarfield().Fill(Cv::rng, &origin, galaxy);
}

void Intro::RefreshBackground(Graphics::Renderer* renderer) {
    // Must be set before the refill, because FillBackground passes m_renderer to the new
    // container.
    m_renderer = renderer;
    FillBackground();
}

// Eases in for 2 seconds, holds for 10 and speeds away for 2. Both distances are negative and far
// must not exceed near, as clamp needs its limits in order. From -10000 to -100, t = 1 and t = 13
// both give -2575.
float Intro::DistanceAt(float t, float far, float near) {
    if (t < 2) {
        const float u = t / 2;
        return std::clamp(far + (near - far) * u * (2 - u), far, near);
    }
    if (t < 12)
        return near;
    const float u = std::min((t - 12) / 2, 1.0f);
    return std::clamp(near + (far - near) * u * u, far, near);
}

void Intro::Draw(float) {
    const float T = float(Cv::elapsedTime);
    if (m_needModel && !m_models.empty()) {
        m_model = m_models[m_modelIndex];
        m_modelIndex = (m_modelIndex + 1) % uint32_t(m_models.size());
        m_skin->SetRandomColors(Cv::rng);
        m_skin->Apply(m_model);
        if (m_model->SupportsPatterns() && m_model->GetNumPatterns() > 0)
            m_model->SetPattern(Cv::rng.Int32() % m_model->GetNumPatterns());
        m_zoomBegin = -10000.0f;
        // Scaled by the model's radius, so small and large ships appear at a similar size.
        m_zoomEnd = -1.7f * m_model->GetDrawClipRadius();
        m_dist = -10000.0f;
        m_startTime = T;
        m_needModel = false;
    }
    const float t = T - m_startTime;
    if (t < 14)
        m_dist = DistanceAt(t, m_zoomBegin, m_zoomEnd);
    else
        m_needModel = true;

    Graphics::Renderer::StateTicket ticket(m_renderer);
    m_renderer->SetPerspectiveProjection(75, m_aspectRatio, 1, 10000);
    m_renderer->SetTransform(matrix4x4f::Identity);
    m_renderer->SetAmbientColor(m_ambientColor);
    m_renderer->SetLights(uint32_t(m_lights.size()), m_lights.data());
    const float ones[4] = {1, 1, 1, 1};
    m_renderer->SetLightIntensity(4, ones);

    m_renderer->ClearDepthBuffer();
    // Drawn before the viewport is changed, so the stars are not shifted along with the ship.
    m_background->Draw(Rot(0, -0.25 * T) * Rot(2, 0.6));
    // Without any ship models the intro still shows its background.
    if (!m_model)
        return;
    m_renderer->SetViewport({m_shipViewportX, 0, m_shipViewportWidth, m_renderer->GetWindowHeight()});
    m_renderer->SetPerspectiveProjection(75, m_shipAspectRatio, 1, 10000);
    // Read from right to left: the ship spins about its own y axis, is tilted by 15 degrees, then
    // pushed away. t restarts with each model, so each begins at the same angle.
    const matrix4x4d transform = Translate(0, 0, m_dist) * Rot(0, -15 * M_PI / 180) * Rot(1, t);
    m_model->SetThrust(vector3f(0.3f * std::sin(t), 0, -0.6f * std::cos(t)), vector3f(0.0f));
    m_model->Render(matrix4x4f::FromMatrix4x4(transform));
}

Tombstone::Tombstone(Graphics::Renderer* renderer, int width, int height)
    : Cutscene(renderer, width, height) {
    m_ambientColor = Color4ub(13, 13, 26, 255);
    m_lights.emplace_back(Graphics::Light::LIGHT_DIRECTIONAL, vector3f(0, 0.6246950f, 0.7808688f),
                          Color4ub(255, 255, 255, 0), Color4ub(255, 255, 255, 0));
    m_model = Cv::FindModel("tombstone");
    if (m_model)
        m_model->SetLabel(Lang::TOMBSTONE_EPITAPH);
}

float Tombstone::DistanceAt(float t) {
    // Closes in at 30 units per second and stops at 30: t = 2 gives 90, and from t = 4 on the
    // distance stays the same.
    return std::max(30.0f, 150.0f - 30.0f * t);
}

void Tombstone::Draw(float t) {
    m_renderer->ClearScreen(Color4ub(0, 0, 0, 255), true);
    m_renderer->SetPerspectiveProjection(75, m_aspectRatio, 1, 10000);
    m_renderer->SetTransform(matrix4x4f::Identity);
    m_renderer->SetAmbientColor(m_ambientColor);
    m_renderer->SetLights(uint32_t(m_lights.size()), m_lights.data());
    // The screen has been cleared by now, so a missing model leaves plain black and not the
    // previous picture.
    if (!m_model)
        return;
    const matrix4x4d transform = Translate(0, 0, -DistanceAt(t)) * Rot(1, 2 * t);
    m_model->Render(matrix4x4f::FromMatrix4x4(transform));
}
