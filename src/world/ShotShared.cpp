/*
 * Builds the meshes and materials of shots, draws them, and holds the mining rule's geometry. A
 * shot is drawn as lengthwise quads seen from the side and crosswise squares seen end-on; Draw
 * places both unit meshes with one matrix and lets Alphas shift the weight between them with the
 * viewing angle. For mining, BelowSurface yields the position in the planet's frame, and
 * SpawnMiningContainer puts a drifting cargo body into the Space.
 */
#include "world/ShotShared.h"

#include <cmath>

#include "core/Random.h"
#include "galaxy/SystemBody.h"
#include "graphics/Material.h"
#include "graphics/NameHash.h"
#include "graphics/Renderer.h"
#include "graphics/TextureBuilder.h"
#include "graphics/VertexArray.h"
#include "graphics/VertexBuffer.h"
#include "world/Body.h"
#include "world/CargoBody.h"
#include "world/Frame.h"
#include "world/Space.h"
#include "world/TerrainBody.h"
#include "world/WorldGame.h"

namespace Shot {

Graphics::Material* MakeMaterial(Graphics::Renderer* r, const char* texture) {
    Graphics::MaterialDescriptor desc;
    desc.textures = 1;
    const Graphics::RenderStateDesc state = Graphics::DepthTestedState(
        Graphics::BLEND_ALPHA_ONE, Graphics::PRIMITIVE_TRIANGLES, Graphics::CULL_NONE);
    Graphics::Material* m = r->CreateMaterial(
        "unlit", desc, state, Graphics::VertexFormatDesc::FromAttribSet(Graphics::POSITION | Graphics::UV0));
    // Takes the reference that Release later drops; the material would otherwise not be held by
    // the caller.
    m->IncRefCount();
    Graphics::Texture* t = Graphics::TextureBuilder(texture, Graphics::LINEAR_CLAMP, true, false, false, true,
                                                    false, Graphics::TEXTURE_2D, 1)
                               .GetOrCreateTexture(r, "billboard");
    // "unlit" offers its texture under the material name "diffuse".
    if (!m->SetTexture(Graphics::NameHash("texture0"), t))
        m->SetTexture(Graphics::NameHash("diffuse"), t);
    return m;
}

namespace {

Graphics::MeshObject* Upload(Graphics::Renderer* r, const Graphics::VertexArray& va) {
    Graphics::MeshObject* mesh = r->CreateMeshObjectFromArray(&va, nullptr, Graphics::BUFFER_USAGE_STATIC);
    mesh->IncRefCount();
    return mesh;
}

// One textured quad as the triangles p1 p2 p3 and p3 p4 p1, the texture's
// corners (0, 1), (1, 1), (1, 0), (0, 0) in that order.
void AddShotQuad(Graphics::VertexArray& va, const vector3f& p1, const vector3f& p2, const vector3f& p3,
                 const vector3f& p4) {
    va.Add(p1, vector2f(0, 1));
    va.Add(p2, vector2f(1, 1));
    va.Add(p3, vector2f(1, 0));
    va.Add(p3, vector2f(1, 0));
    va.Add(p4, vector2f(0, 0));
    va.Add(p1, vector2f(0, 1));
}

} // namespace

Graphics::MeshObject* MakeLengthMesh(Graphics::Renderer* r) {
    Graphics::VertexArray va(Graphics::POSITION | Graphics::UV0, 24);
    // The quad is one unit wide, centred on the z axis, and one unit long, so Draw's scale factors
    // are directly the width and length.
    vector3f a(0, -0.5f, 0), b(0, 0.5f, 0), c(0, 0.5f, -1), d(0, -0.5f, -1);
    const float cosA = std::cos(float(M_PI / 4)), sinA = std::sin(float(M_PI / 4));
    const auto turn = [&](const vector3f& p) {
        return vector3f(p.x * cosA - p.y * sinA, p.x * sinA + p.y * cosA, p.z);
    };
    for (int i = 0; i < 4; i++) {
        AddShotQuad(va, a, b, c, d);
        // A 45 degree turn each time. As each quad spans both sides of the axis, four of them
        // cover the full circle, and the material culls no faces, so both sides show.
        a = turn(a), b = turn(b), c = turn(c), d = turn(d);
    }
    return Upload(r, va);
}

Graphics::MeshObject* MakeWidthMesh(Graphics::Renderer* r,
                                    const std::vector<std::pair<float, float>>& squares) {
    Graphics::VertexArray va(Graphics::POSITION | Graphics::UV0, int(squares.size() * 6));
    for (const auto& [h, z] : squares)
        AddShotQuad(va, vector3f(-h, -h, z), vector3f(-h, h, z), vector3f(h, h, z), vector3f(h, -h, z));
    return Upload(r, va);
}

void Alphas(float c, float length, float width, float fade, uint8_t& lengthAlpha, uint8_t& widthAlpha) {
    // Expects c and fade within 0 to 1, so the results fit a byte. With c = 0.5, length 2, width 1
    // and fade 1 the alphas are 191 and 127. Looking straight along the axis (c = 1) the
    // lengthwise alpha is 0 and the crosswise one full.
    lengthAlpha = uint8_t((1.0f - std::pow(c, length)) * fade * 255.0f);
    widthAlpha = uint8_t(std::pow(c, width) * fade * 255.0f);
}

void Draw(Graphics::Renderer* r, const Look& look, const vector3d& viewCoords,
          const matrix4x4d& viewTransform, const vector3d& from, const vector3d& towards, float length,
          float width, float fade, Color4ub color) {
    const vector3d p0 = viewTransform * from;
    const vector3d p1 = viewTransform * towards;
    const vector3f axis = vector3f(p1 - p0).Normalized();
    // A side vector across the axis; an axis with three equal components
    // takes another helper vector.
    vector3f side = vector3f(axis.y, axis.z, axis.x).Cross(axis);
    if (side.LengthSqr() < 1e-12f)
        side = vector3f(0, 1, 0).Cross(axis);
    side = side.Normalized();
    const vector3f third = side.Cross(axis);

    // The view looks down negative z, so a shot at z = -1000 gets g = 2, added to both length and
    // width to keep far shots visible.
    const float g = float(viewCoords.z / -500.0);
    const float l = length + g, w = width + g;
    matrix4x4f m = matrix4x4f::Identity;
    // The columns are the images of the mesh's x, y and z axes. The mesh reaches from z = 0 to z =
    // -1, so the shot's tail ends at p0 - axis * l, behind its starting point.
    const vector3f columns[3] = {third * w, side * w, axis * l};
    for (int i = 0; i < 3; i++) {
        m[4 * i] = columns[i].x;
        m[4 * i + 1] = columns[i].y;
        m[4 * i + 2] = columns[i].z;
    }
    m.SetTranslate(vector3f(p0));
    r->SetTransform(m);

    // The absolute value makes a shot look alike whether it approaches or recedes.
    const float c = std::fabs(vector3f(viewCoords.Normalized()).Dot(axis));
    uint8_t lengthAlpha, widthAlpha;
    Alphas(c, l, w, fade, lengthAlpha, widthAlpha);
    if (lengthAlpha > 3) {
        // The material is shared by all shots of a kind, so its colour has to be set right before
        // each draw.
        look.lengthMaterial->diffuse = Color4ub(color.r, color.g, color.b, lengthAlpha);
        r->DrawMesh(look.lengthMesh, look.lengthMaterial);
    }
    if (widthAlpha > 3) {
        look.widthMaterial->diffuse = Color4ub(color.r, color.g, color.b, widthAlpha);
        r->DrawMesh(look.widthMesh, look.widthMaterial);
    }
}

bool BelowSurface(FrameId frame, const vector3d& pos, Body*& planet, vector3d& local, double& d, double& h) {
    const Frame* f = Frame::GetFrame(frame);
    // The output parameters are meaningful only when the function returns true; planet may already
    // hold a body of another type on a false return.
    planet = f ? f->GetBody() : nullptr;
    if (!planet || !planet->IsType(OBJECT_PLANET))
        return false;
    local = f->GetOrientRelTo(planet->GetFrame()) * pos + f->GetPositionRelTo(planet->GetFrame());
    d = local.Length();
    // Rejects the exact centre, where no direction exists to divide out, and a NaN distance as
    // well.
    if (!(d > 0.0))
        return false;
    h = static_cast<TerrainBody*>(planet)->GetTerrainHeight(local / d);
    return h > d;
}

SystemBody* Asteroid(Body* planet) {
    SystemBody* s = planet->GetSystemBody();
    return s && s->type == SystemBodyType::PLANET_ASTEROID ? s : nullptr;
}

} // namespace Shot

vector3d MiningContainerVelocity(const vector3d& pos, double r1, double r2, double r3) {
    const vector3d v = pos.Normalized();
    const vector3d k(r1, 1.0 - r1, 0.0);
    // The angle lies between -0.5 and 0.5 radians. A draw of r2 = 0.5 leaves the direction
    // unturned; with r3 = 0.5 the result is then 150 m/s straight away from the centre.
    const double angle = r2 - 0.5;
    const double cosA = std::cos(angle), sinA = std::sin(angle);
    const vector3d turned = v * cosA + k.Cross(v) * sinA + k * (k.Dot(v) * (1.0 - cosA));
    return turned * (100.0 + 100.0 * r3);
}

void SpawnMiningContainer(Space& space, FrameId frame, SystemBody* asteroid, const vector3d& pos) {
    // Asked for first, so that a hit without cargo consumes no random draws.
    LuaRef cargo = WorldGame::Get().MiningCargo(asteroid);
    if (!cargo.IsValid())
        return;
    auto* container = new CargoBody(cargo, 86400.0f, 1);
    container->SetFrame(frame);
    container->SetPosition(pos);
    // Separate statements fix the order of the draws; C++ leaves the evaluation order of function
    // arguments open.
    const double r1 = Cv::rng.NextUnit();
    const double r2 = Cv::rng.NextUnit();
    const double r3 = Cv::rng.NextUnit();
    container->SetVelocity(MiningContainerVelocity(pos, r1, r2, r3));
    // From here on the Space owns the container and deletes it when it is killed.
    space.AddBody(container);
}
