// What the ship adds to its model's drawing: the hull's glow where the air
// heats it, and the ECM's burst of light while the ECM recharges.

#include <algorithm>

#include "core/Random.h"
#include "graphics/Material.h"
#include "graphics/NameHash.h"
#include "graphics/Renderer.h"
#include "graphics/TextureBuilder.h"
#include "graphics/VertexArray.h"
#include "scenegraph/Model.h"
#include "ship/Ship.h"
#include "world/Sfx.h"

void Ship::InitMaterials() {
    SceneGraph::Model* model = GetModel();
    if (!model)
        return;
    Graphics::Texture* gradient = Graphics::TextureBuilder::Model("textures/heat_gradient.dds")
                                      .GetOrCreateTexture(model->GetRenderer(), "model");
    static const uint64_t slot = Graphics::NameHash("heatGradient");
    for (unsigned i = 0; i < model->GetNumMaterials(); ++i)
        model->GetMaterialByIndex(int(i))->SetTexture(slot, gradient);
}

void Ship::SetHeatingOnMaterials() {
    SceneGraph::Model* model = GetModel();
    if (!model)
        return;
    // The hull shader compares this direction with the model's own surface
    // normals: the direction of flight goes into the model's axes, so the
    // side that meets the air glows whatever way the camera looks.
    const vector3d velocity = GetVelocity();
    const vector3f direction =
        velocity.LengthSqr() > 0 ? vector3f(velocity.Normalized() * GetInterpOrient()) : vector3f(0.0f);
    const float amount = float(std::clamp(GetHullTemperature(), 0.0, 1.0));
    static const uint64_t heating = Graphics::NameHash("heatingNormal");
    for (unsigned i = 0; i < model->GetNumMaterials(); ++i)
        model->GetMaterialByIndex(int(i))->SetPushConstant(heating, direction, amount);
}

void Ship::RenderECM(Graphics::Renderer* renderer, const vector3d& viewCoords,
                     const matrix4x4d& viewTransform) {
    if (m_ecmRecharge <= 0 || !Sfx::s_ecmMaterial)
        return;
    constexpr int kPoints = 100;
    const double radius = GetPhysRadius();
    Graphics::VertexArray points(Graphics::POSITION | Graphics::NORMAL, kPoints);
    for (int i = 0; i < kPoints; ++i) {
        vector3d d;
        d.x = Cv::rng.Double(-0.5, 0.5);
        d.y = Cv::rng.Double(-0.5, 0.5);
        d.z = Cv::rng.Double(-0.5, 0.5);
        d = d.LengthSqr() < 1e-18 ? vector3d(1, 0, 0) : d.Normalized();
        // The billboard shader takes the normal's z as the point's size in pixels.
        points.Add(vector3f(d * radius), vector3f(0.0f, 0.0f, 50.0f));
    }
    // Fades as the ECM recharges; a recharge time of 0 or less (a script's
    // setting changed after the use) shows it whole instead of dividing by it.
    Color4ub colour(128, 128, 255, 255);
    const float rechargeTime = GetECMRechargeTime();
    if (rechargeTime > 0)
        colour.a = uint8_t(std::clamp(m_ecmRecharge / rechargeTime * 255.0f, 0.0f, 255.0f));
    Sfx::s_ecmMaterial->diffuse = colour;
    matrix4x4d placed = viewTransform;
    placed.SetTranslate(viewCoords);
    renderer->SetTransform(matrix4x4f::FromMatrix4x4d(placed));
    renderer->DrawBuffer(&points, Sfx::s_ecmMaterial);
}
