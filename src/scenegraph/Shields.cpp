/*
 * Shows recent hits on the meshes of a shield model. Init makes a template material, and
 * CollectShieldNodes gives the meshes clones of it, one per vertex layout, so Init has to run
 * first. AddHit queues hits; Update drops the ended ones, writes the rest into the clones' uniform
 * block and shows or hides the meshes through their node masks. Saving and loading cover the
 * switch and the mesh colours, not the hits.
 */
#include "scenegraph/Shields.h"

#include "core/SavedGameCorruptException.h"
#include "graphics/Material.h"
#include "graphics/NameHash.h"
#include "graphics/Renderer.h"
#include "scenegraph/Model.h"
#include "scenegraph/NodeVisitor.h"
#include "scenegraph/StaticGeometry.h"

#include <SDL.h>
#include <nlohmann/json.hpp>

#include <cstring>

namespace {

RefCountedPtr<Graphics::Material> s_shieldMaterial;
RefCountedPtr<Graphics::UniformBuffer> s_shieldBuffer;

const uint32_t ATTRIBS_TANGENT =
    Graphics::POSITION | Graphics::NORMAL | Graphics::UV0 | Graphics::TANGENT; // 0x2B

// Collects every StaticGeometry of a tree, depth first.
class ShieldNodeAccumulator : public SceneGraph::NodeVisitor {
public:
    // Does not pass the node on to ApplyNode, so the walk stops here. The pointers carry no
    // reference; CollectShieldNodes takes one while the model still holds its tree.
    void ApplyStaticGeometry(SceneGraph::StaticGeometry& geometry) override { nodes.push_back(&geometry); }
    std::vector<SceneGraph::StaticGeometry*> nodes;
};

// Ticks are 32-bit and wrap: a hit has ended when now lies past its end.
bool Expired(uint32_t end, uint32_t now) {
    // The signed difference stays right across the wrap while the two times lie less than 2^31 ms
    // apart: with end 5 and now 0xFFFFFFF0 it is -21, not expired. A hit whose end equals now is
    // kept, so its progress can reach exactly 1.
    return int32_t(now - end) > 0;
}

} // namespace

uint32_t Shields::Now() {
    return ticks ? ticks() : SDL_GetTicks();
}

void Shields::Init(Graphics::Renderer* renderer) {
    Graphics::MaterialDescriptor descriptor;
    descriptor.lighting = true;
    const Graphics::RenderStateDesc state =
        Graphics::DepthTestedState(Graphics::BLEND_ALPHA, Graphics::PRIMITIVE_TRIANGLES, Graphics::CULL_NONE);

    s_shieldBuffer.Reset(renderer->CreateUniformBuffer(HIT_BLOCK_SIZE, Graphics::BUFFER_USAGE_STATIC));
    const uint8_t zeros[HIT_BLOCK_SIZE] = {};
    // Gives the block defined contents for a shield drawn before its first Update; hitCount starts
    // at 0 to match.
    s_shieldBuffer->BufferData(HIT_BLOCK_SIZE, zeros);

    s_shieldMaterial.Reset(renderer->CreateMaterial(
        "shield", descriptor, state, Graphics::VertexFormatDesc::FromAttribSet(ATTRIBS_TANGENT)));
    s_shieldMaterial->diffuse = Color4ub(1, 1, 1, 1);
    s_shieldMaterial->SetPushConstant(Graphics::NameHash("hitCount"), int32_t(0));
    s_shieldMaterial->SetBuffer(Graphics::NameHash("ShieldHitBlock"),
                                Graphics::BufferBinding{s_shieldBuffer.Get(), 0, HIT_BLOCK_SIZE});
}

void Shields::Uninit() {
    // The material goes first, as its ShieldHitBlock binding names the buffer.
    s_shieldMaterial.Reset();
    s_shieldBuffer.Reset();
}

// Defined here, where the mesh and material types are complete; the header only declares them, and
// the members release references to them.
Shields::~Shields() = default;

void Shields::CollectShieldNodes(SceneGraph::Model* shieldModel) {
    ShieldNodeAccumulator accumulator;
    shieldModel->GetRoot()->Accept(accumulator);
    // Drops the meshes of an earlier model but keeps the material clones, which are found again by
    // layout.
    m_shields.clear();
    for (SceneGraph::StaticGeometry* node : accumulator.nodes) {
        node->SetNodeMask(SceneGraph::MASK_TRANSPARENT);
        for (unsigned i = 0; i < node->GetNumMeshes(); i++) {
            SceneGraph::StaticGeometry::Mesh& mesh = node->GetMeshAt(i);
            // Changes this node's own mesh list. A cloned StaticGeometry has a list of its own, so
            // its materials are not touched by this.
            mesh.material = GetShieldMaterial(shieldModel->GetRenderer(), mesh.meshObject->GetFormat());
        }
        m_shields.push_back({Color3ub(255, 255, 255), RefCountedPtr<SceneGraph::StaticGeometry>(node)});
    }
}

RefCountedPtr<Graphics::Material> Shields::GetShieldMaterial(Graphics::Renderer* renderer,
                                                             const Graphics::VertexFormatDesc& format) {
    // Meshes of equal layout share one clone, so Update writes the hit block once per layout
    // instead of once per mesh. The search is linear over the layouts met so far.
    const uint64_t key = format.Hash();
    for (const auto& [hash, material] : m_shieldMaterials)
        if (hash == key)
            return material;
    // Before Init or after Uninit there is no template; the null result is not cached, so a later
    // call can still make the clone.
    if (!s_shieldMaterial)
        return RefCountedPtr<Graphics::Material>();
    RefCountedPtr<Graphics::Material> material(
        renderer->CloneMaterial(s_shieldMaterial.Get(), s_shieldMaterial->GetDescriptor(),
                                renderer->GetMaterialRenderState(s_shieldMaterial.Get()), format));
    m_shieldMaterials.emplace_back(key, material);
    return material;
}

void Shields::ClearShields() {
    m_shields.clear();
    m_shieldMaterials.clear();
}

void Shields::AddHit(const vector3d& pos) {
    const uint32_t now = Now();
    m_hits.push_back({pos, now, now + 1000});
}

void Shields::Update(float coolDown, float strength) {
    const uint32_t now = Now();
    // Runs before the enabled test so that hits do not pile up while the shield is off. erase
    // returns the next element, hence the step only for a kept hit.
    for (auto it = m_hits.begin(); it != m_hits.end();)
        it = Expired(it->end, now) ? m_hits.erase(it) : it + 1;

    if (!m_enabled) {
        // A mask of 0 shares no bit with a pass, so the meshes are not drawn.
        for (Shield& shield : m_shields)
            shield.mesh->SetNodeMask(0);
        return;
    }
    if (strength > 0.0f && !m_shieldMaterials.empty()) {
        // Hits lie in order of arrival, so the oldest eight are sent: with ten live hits, the two
        // newest wait until earlier ones end.
        const unsigned count = unsigned(std::min<size_t>(m_hits.size(), MAX_HITS));
        float block[HIT_BLOCK_SIZE / 4] = {};
        for (unsigned i = 0; i < count; i++) {
            const Hit& hit = m_hits[i];
            block[4 * i + 0] = float(hit.pos.x);
            block[4 * i + 1] = float(hit.pos.y);
            block[4 * i + 2] = float(hit.pos.z);
            // Progress from 0 to 1: a hit 250 ms old gives 0.25. Unsigned subtraction keeps this
            // right when the ticks wrap.
            block[4 * i + 3] = float(now - hit.start) / float(hit.end - hit.start);
        }
        // Eight hits of four floats fill indices 0 to 31, so these two follow at 32 and 33; the
        // remaining two of the 36 floats stay zero.
        block[32] = strength;
        block[33] = coolDown;
        for (const auto& [hash, material] : m_shieldMaterials) {
            material->SetBufferDynamic(Graphics::NameHash("ShieldHitBlock"), block, HIT_BLOCK_SIZE);
            material->SetPushConstant(Graphics::NameHash("hitCount"), int32_t(count));
        }
    }
    for (Shield& shield : m_shields)
        shield.mesh->SetNodeMask(strength > 0.0f ? uint32_t(SceneGraph::MASK_TRANSPARENT) : 0u);
}

void Shields::SaveToJson(nlohmann::json& object) const {
    nlohmann::json array = nlohmann::json::array();
    // The mesh name is the key by which LoadFromJson finds the mesh again.
    for (const Shield& shield : m_shields)
        array.push_back({{"color", {shield.colour.r, shield.colour.g, shield.colour.b}},
                         {"mesh_name", shield.mesh->GetName()}});
    object["enabled"] = m_enabled;
    object["num_shields"] = m_shields.size();
    object["shield_array"] = array;
}

void Shields::LoadFromJson(const nlohmann::json& object) {
    // num_shields is not required, since the length of the array decides.
    if (!object.is_object() || !object.contains("enabled") || !object["enabled"].is_boolean() ||
        !object.contains("shield_array") || !object["shield_array"].is_array())
        throw SavedGameCorruptException();
    m_enabled = object["enabled"].get<bool>();
    for (const nlohmann::json& element : object["shield_array"]) {
        if (!element.is_object() || !element.contains("mesh_name") || !element["mesh_name"].is_string())
            throw SavedGameCorruptException();
        const std::string name = element["mesh_name"].get<std::string>();
        // The shields must have been collected before loading. The first mesh of the name takes
        // the colour; an entry whose name matches no mesh is skipped without a look at its colour.
        for (Shield& shield : m_shields) {
            if (shield.mesh->GetName() != name)
                continue;
            const nlohmann::json* colour = element.contains("color") ? &element["color"] : nullptr;
            if (!colour || !colour->is_array() || colour->size() != 3)
                throw SavedGameCorruptException();
            uint8_t rgb[3];
            for (int i = 0; i < 3; i++) {
                if (!(*colour)[i].is_number_integer())
                    throw SavedGameCorruptException();
                rgb[i] = uint8_t((*colour)[i].get<int64_t>());
            }
            shield.colour = Color3ub(rgb[0], rgb[1], rgb[2]);
            break;
        }
    }
}
