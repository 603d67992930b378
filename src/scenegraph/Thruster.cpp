/*
 * Draws an engine flame as two meshes, a long flare and a stack of glow squares, that fade into
 * each other with the viewing angle. Render first smooths the brightness kept in the render data
 * at the node's index, and stops there if the result is too dim. Otherwise it writes brightness,
 * flicker, colour and fade into the two materials and draws at once, because copies of the node
 * share those materials and overwrite each other's values. The meshes are built on the first draw
 * that needs them.
 */
#include "scenegraph/Thruster.h"

#include "core/Serializer.h"
#include "graphics/NameHash.h"
#include "graphics/Renderer.h"
#include "graphics/TextureBuilder.h"
#include "graphics/VertexArray.h"
#include "scenegraph/NodeDatabase.h"
#include "scenegraph/NodeVisitor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace SceneGraph {

namespace {
// The materials and the shared meshes are both made with this layout, so a change here has to suit
// both.
constexpr uint32_t MESH_ATTRIBS = Graphics::POSITION | Graphics::NORMAL | Graphics::UV0;

// Culling is off because the flare's flat quads are seen from either side. The colour set here is
// a starting value: Render replaces it before each draw.
RefCountedPtr<Graphics::Material> MakeMaterial(Graphics::Renderer* renderer, const char* textureFile) {
    Graphics::MaterialDescriptor descriptor;
    descriptor.textures = 1;
    const Graphics::RenderStateDesc state = Graphics::DepthTestedState(
        Graphics::BLEND_ALPHA_ONE, Graphics::PRIMITIVE_TRIANGLES, Graphics::CULL_NONE);
    RefCountedPtr<Graphics::Material> material(renderer->CreateMaterial(
        "thruster", descriptor, state, Graphics::VertexFormatDesc::FromAttribSet(MESH_ATTRIBS)));
    Graphics::Texture* texture = Graphics::TextureBuilder(textureFile, Graphics::LINEAR_CLAMP, true, false,
                                                          false, true, false, Graphics::TEXTURE_2D, 1)
                                     .GetOrCreateTexture(renderer, "billboard");
    material->SetTexture(Graphics::NameHash("texture0"), texture);
    material->diffuse = Thruster::DEFAULT_COLOR;
    return material;
}

// The integer part of a value from 0 to 1 times 255, in the value's own
// precision; values outside are clamped.
uint8_t ToByte(float value) {
    // Clamping comes before the cast, since converting a float outside the range of uint8_t is
    // undefined. 0.5 gives 127.5 and so 127; 1.2 gives 306 and so 255.
    return uint8_t(std::clamp(value * 255.0f, 0.0f, 255.0f));
}
uint8_t ToByte(double value) {
    return uint8_t(std::clamp(value * 255.0, 0.0, 255.0));
}
} // namespace

Thruster::Thruster(Graphics::Renderer* renderer, bool linear, const vector3f& position,
                   const vector3f& direction)
    : Node(renderer, MASK_TRANSPARENT), m_flareMaterial(MakeMaterial(renderer, "textures/thruster.dds")),
      m_glowMaterial(MakeMaterial(renderer, "textures/halo.dds")), m_linear(linear), m_direction(direction),
      m_position(position) {}

// The copy keeps the index, so it uses the same slot in whichever render data it is drawn with.
Thruster::Thruster(const Thruster& source, CloneCache* cache)
    : Node(source, cache), m_flareMaterial(source.m_flareMaterial), m_glowMaterial(source.m_glowMaterial),
      m_linear(source.m_linear), m_direction(source.m_direction), m_position(source.m_position),
      m_index(source.m_index) {}

Thruster::~Thruster() = default;

Node* Thruster::Clone(CloneCache* cache) {
    return new Thruster(*this, cache);
}

void Thruster::Accept(NodeVisitor& visitor) {
    visitor.ApplyThruster(*this);
}

float Thruster::Power(const RenderData& rd) const {
    // A thruster pointing against the thrust gets positive power: direction (0, 0, 1) with thrust
    // (0, 0, -1) gives 1. The value is negative when the two point the same way and isn't clamped
    // here.
    float power = -m_direction.Dot(rd.linearThrust);
    if (m_linear)
        return power;
    const vector3f& a = rd.angularThrust;
    // The cross product serves to choose the axis; the power is the angular thrust on that axis,
    // not scaled by the lever arm. Position (2, 0, 0) and direction (0, 1, 0) give c = (0, 0, 2),
    // so angular thrust (0, 0, 0.5) makes zp 1 and raises the power to at least 0.5. If the two
    // largest products are equal, no branch is taken and the linear power stands.
    const vector3f c = m_position.Cross(m_direction);
    const float xp = c.x * a.x, yp = c.y * a.y, zp = c.z * a.z;
    if (xp + yp + zp > 0.0f) {
        if (xp > yp && xp > zp)
            power = std::max(power, std::fabs(a.x));
        else if (yp > xp && yp > zp)
            power = std::max(power, std::fabs(a.y));
        else if (zp > xp && zp > yp)
            power = std::max(power, std::fabs(a.z));
    }
    return power;
}

uint8_t Thruster::Flicker(const vector3f& position, double time) {
    // The sum is the whole seed, so (1, 2, 3) and (3, 2, 1) flicker alike. Its bits are hashed to
    // give nearby positions unrelated rates without storing anything in the node.
    const float seed = position.y + position.x + position.z;
    uint32_t h;
    std::memcpy(&h, &seed, 4);
    h ^= h >> 16;
    h *= 0x21f0aaadu;
    h ^= h >> 15;
    h *= 0xd35a2d97u;
    const uint32_t r = ((h >> 15) ^ h) & 0xffffu;
    // Maps the 16 hash bits to a rate from 0.75 to 1.25.
    const float rate = float(r) / 65535.0f * 0.5f + 0.75f;
    const float g = rate * (float(time) * 35.0f);
    // The two sines run at different and drifting speeds, so their product has no short, visible
    // cycle.
    const double flicker = std::fabs(std::sin(std::pow(double(g), 1.1)) * std::sin(g));
    return ToByte(flicker);
}

uint8_t Thruster::GlowAlpha(const matrix4x4f& transform) const {
    const vector3f p = (transform * -m_direction).Normalized();
    const vector3f v = vector3f(transform[2], transform[6], -transform[10]).Normalized();
    // The clamp gives 0 when the flame points away from v, and keeps rounding from pushing s over
    // 1, where the root below would be of a negative number. s = 1 gives 255; s = 0.5 gives k =
    // 0.866 and so 34.
    const float s = std::clamp(p.Dot(v), 0.0f, 1.0f);
    const float k = std::sqrt(1.0f - s * s);
    return ToByte(1.0f - k);
}

void Thruster::Render(const matrix4x4f& transform, const RenderData* rd) {
    if (m_index >= rd->thrusters.size())
        return;
    ThrusterState& state = rd->thrusters[m_index];
    // Runs even when nothing is drawn, so an unlit thruster can light up again. The step is per
    // call, not per second: full power from dark gives 0.2, 0.36, 0.488, and with no power a full
    // flame goes out on the 21st call.
    state.brightness = state.brightness * 0.8f + Power(*rd) * 0.2f;
    if (state.brightness < 0.01f)
        return;

    const uint8_t flicker = Flicker(m_position, rd->time);
    const uint8_t glowAlpha = GlowAlpha(transform);
    for (Graphics::Material* material : {m_flareMaterial.Get(), m_glowMaterial.Get()}) {
        material->emissive.r = ToByte(state.brightness);
        material->emissive.a = flicker;
        material->diffuse = state.color;
    }
    // Must follow the loop, which overwrites alpha with the colour's own. The two alphas add up to
    // 255.
    m_glowMaterial->diffuse.a = glowAlpha;
    m_flareMaterial->diffuse.a = uint8_t(255 - glowAlpha);

    Graphics::Renderer* renderer = GetRenderer();
    if (!s_flareMesh || !s_glowMesh)
        MakeSharedMeshes(renderer);
    renderer->SetTransform(transform);
    renderer->DrawMesh(s_flareMesh.Get(), m_flareMaterial.Get());
    renderer->DrawMesh(s_glowMesh.Get(), m_glowMaterial.Get());
}

void Thruster::MakeSharedMeshes(Graphics::Renderer* renderer) {
    Graphics::VertexArray flare(MESH_ATTRIBS, 24);
    vector3f corners[4] = {{0.0f, -0.5f, 0.0f}, {0.0f, 0.5f, 0.0f}, {0.0f, 0.5f, 1.0f}, {0.0f, -0.5f, 1.0f}};
    const vector2f uvs[4] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
    vector3f normal(1.0f, 0.0f, 0.0f);
    const vector3f axis(0.0f, 0.0f, 1.0f);
    // Each quad runs from z = 0 to 1. Four turns of 45 degrees cover the circle, as a quad turned
    // by 180 degrees would lie on the first. Six vertices a quad make the 24 reserved above.
    for (int quad = 0; quad < 4; quad++) {
        for (int corner : {0, 1, 2, 2, 3, 0})
            flare.Add(corners[corner], normal, uvs[corner]);
        for (vector3f& c : corners)
            c.ArbRotate(axis, float(M_PI / 4));
        normal.ArbRotate(axis, float(M_PI / 4));
    }

    Graphics::VertexArray glow(MESH_ATTRIBS, 30);
    for (int layer = 0; layer < 5; layer++) {
        const float z = 0.1f * float(layer);
        const vector3f square[4] = {{-0.2f, -0.2f, z}, {-0.2f, 0.2f, z}, {0.2f, 0.2f, z}, {0.2f, -0.2f, z}};
        for (int corner : {0, 1, 2, 2, 3, 0})
            glow.Add(square[corner], vector3f(0.0f, 0.0f, 1.0f), uvs[corner]);
    }
    s_flareMesh.Reset(renderer->CreateMeshObjectFromArray(&flare, nullptr, Graphics::BUFFER_USAGE_STATIC));
    s_glowMesh.Reset(renderer->CreateMeshObjectFromArray(&glow, nullptr, Graphics::BUFFER_USAGE_STATIC));
}

void Thruster::ReleaseSharedMeshes() {
    s_flareMesh.Reset();
    s_glowMesh.Reset();
}

void Thruster::Save(NodeDatabase& db) {
    Node::Save(db);
    db.writer->Bool(m_linear);
    db.writer->Vector3f(m_direction);
    db.writer->Vector3f(m_position);
}

// The values are read into locals because the order in which arguments are evaluated isn't fixed,
// and the constructor takes the position first while the record has the direction first. The index
// isn't stored and starts at 0.
Thruster* Thruster::Load(NodeDatabase& db) {
    Serializer::Reader& reader = *db.reader;
    const bool linear = reader.Bool();
    const vector3f direction = reader.Vector3f();
    const vector3f position = reader.Vector3f();
    return new Thruster(db.loader->GetRenderer(), linear, position, direction);
}

} // namespace SceneGraph
