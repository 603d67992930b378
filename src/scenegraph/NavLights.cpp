/*
 * Blinking lights for a model, drawn as billboards from one shared texture atlas. Init fills the
 * shared texture, material and atlas offsets and should run before lights are constructed, since a
 * constructor copies the offsets into its billboards. The constructor hangs a billboard under each
 * matching group node and files it by group number. In each frame Update decides which billboards
 * are visible, drawing the model lets them add their points to this object's vertex array, and
 * Render then draws that array and empties it.
 */
#include "scenegraph/NavLights.h"

#include "core/FileSystem.h"
#include "core/IniConfig.h"
#include "core/SavedGameCorruptException.h"
#include "graphics/Material.h"
#include "graphics/NameHash.h"
#include "graphics/Renderer.h"
#include "graphics/TextureBuilder.h"
#include "scenegraph/Billboard.h"
#include "scenegraph/FindNodeVisitor.h"
#include "scenegraph/Group.h"
#include "scenegraph/Model.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace SceneGraph {

namespace {

constexpr float BILLBOARD_SIZE = 2.5f;

// One set for all NavLights objects. The offsets are indexed by light colour, and the initial
// values are the four quarters of the atlas.
struct Shared {
    RefCountedPtr<Graphics::Texture> texture;
    RefCountedPtr<Graphics::Material> material;
    bool initialised = false;
    vector2f uvOffsets[4] = {{0.0f, 0.0f}, {0.5f, 0.0f}, {0.0f, 0.5f}, {0.5f, 0.5f}};
};

Shared& GetShared() {
    static Shared shared;
    return shared;
}

// "x,y" read with atof; missing pieces are 0, pieces past the second ignored.
vector2f ParseOffset(const std::string& text) {
    // So "0.5" gives (0.5, 0) and an empty string gives (0, 0).
    float values[2] = {0.0f, 0.0f};
    std::stringstream in(text);
    std::string piece;
    for (int i = 0; i < 2 && std::getline(in, piece, ','); i++)
        values[i] = float(std::atof(piece.c_str()));
    return vector2f(values[0], values[1]);
}

// The nodes named "navlight_*", depth-first. A subtree every instance of the
// model shares holds none, and a billboard hung there would show in every
// instance: it is not searched.
class NavLightHolders : public FindNodeVisitor {
public:
    NavLightHolders() : FindNodeVisitor(NAME_PREFIX, "navlight_") {}
    void ApplyNode(Node& node) override {
        if (!node.IsSharedWithCopies())
            FindNodeVisitor::ApplyNode(node);
    }
};

} // namespace

void NavLights::Init(Graphics::Renderer* renderer) {
    Shared& shared = GetShared();
    IniConfig cfg;
    // Defaults go in before the file is read, so entries in the file replace them and absent ones
    // keep these values.
    cfg.SetString("", "LeftOrOccupiedUVOffset", "0,0");
    cfg.SetString("", "RightOrFreeUVOffset", "0.5,0");
    cfg.SetString("", "StaticUVOffset", "0,0.5");
    cfg.SetString("", "DockingUVOffset", "0.5,0.5");
    cfg.Read(FileSystem::gameDataFiles, "textures/NavLights.ini");
    static const char* const keys[4] = {"LeftOrOccupiedUVOffset", "RightOrFreeUVOffset", "StaticUVOffset",
                                        "DockingUVOffset"};
    for (int i = 0; i < 4; i++)
        shared.uvOffsets[i] = ParseOffset(cfg.String(keys[i], ""));

    const std::string textureName = cfg.String("NavLightsTexture", "");
    shared.texture.Reset(
        Graphics::TextureBuilder(textureName, Graphics::LINEAR_CLAMP, true, false, false, true, false)
            .GetOrCreateTexture(renderer, "billboard"));

    Graphics::MaterialDescriptor descriptor;
    descriptor.effect = 16; // sprite-atlas billboards
    descriptor.textures = 1;
    const Graphics::RenderStateDesc state =
        Graphics::DepthTestedState(Graphics::BLEND_ADDITIVE, Graphics::PRIMITIVE_POINTS);
    shared.material.Reset(renderer->CreateMaterial(
        "billboards", descriptor, state,
        Graphics::VertexFormatDesc::FromAttribSet(Graphics::POSITION | Graphics::NORMAL)));
    shared.material->SetTexture(Graphics::NameHash("texture0"), shared.texture.Get());
    // A sprite spans half the atlas in both directions, which matches the offsets of 0 and 0.5.
    shared.material->SetPushConstant(Graphics::NameHash("spriteUvScale"), 0.5f);
    shared.initialised = true;
}

// Drops the shared references explicitly; the static object itself would otherwise hold them until
// the program exits.
void NavLights::Uninit() {
    Shared& shared = GetShared();
    shared.material.Reset();
    shared.texture.Reset();
    shared.initialised = false;
}

NavLights::NavLights(Model* model, float period)
    : m_period(period), m_billboardTris(Graphics::POSITION | Graphics::NORMAL) {
    if (!model)
        return;
    const Shared& shared = GetShared();
    // The nodes are collected first and the billboards added afterwards, so the tree does not
    // change while it is being walked.
    NavLightHolders finder;
    model->GetRoot()->Accept(finder);
    for (Node* node : finder.GetResults()) {
        // A light hangs its billboard under its node: only a group can hold it.
        auto* holder = dynamic_cast<Group*>(node);
        if (!holder)
            continue;
        const std::string& name = node->GetName();
        // 9 is the length of "navlight_".
        const std::string rest = name.substr(9);
        // A mask has one bit for each eighth of the period. Names that match none of the cases
        // below get the static colour and 0xFF, which is lit all the time.
        uint8_t color = NAVLIGHT_STATIC, mask = 0xFF;
        uint32_t group = 0;
        // Red takes the first four eighths (bits 0 to 3) and green the last four, so the two
        // alternate.
        if (rest.compare(0, 3, "red") == 0)
            color = NAVLIGHT_LEFT_OR_OCCUPIED, mask = 0x0F;
        else if (rest.compare(0, 5, "green") == 0)
            color = NAVLIGHT_RIGHT_OR_FREE, mask = 0xF0;
        else if (rest.compare(0, 3, "pad") == 0) {
            // Pad lights are lit for the last five eighths, bits 3 to 7. The number in the name
            // becomes the group: "navlight_pad12" goes to group 12, and a name without a number to
            // group 0. Red, green and plain lights are in group 0 as well.
            mask = 0xF8;
            if (std::sscanf(name.c_str(), "navlight_pad%u", &group) != 1)
                group = 0;
        }
        // Both the light's entry and the parent group refer to the billboard, and the billboard is
        // given the address of this object's vertex array.
        RefCountedPtr<Billboard> billboard(
            new Billboard(&m_billboardTris, model->GetRenderer(), BILLBOARD_SIZE));
        billboard->SetUVOffset(shared.uvOffsets[color]);
        m_groupLights[group].push_back({uint8_t(group & 0xFF), mask, color, billboard});
        holder->SetNodeMask(MASK_TRANSPARENT);
        holder->AddChild(billboard.Get());
    }
}

// The billboards must leave the tree here: they were given a pointer to m_billboardTris, which
// ends with this object while the model may live on. One that no longer has a parent needs no
// removal.
NavLights::~NavLights() {
    for (auto& [group, lights] : m_groupLights)
        for (LightBulb& light : lights)
            if (Group* parent = light.billboard->GetParent())
                parent->RemoveChild(light.billboard.Get());
}

void NavLights::Update(float step) {
    if (!m_enabled) {
        // Only this class shows or hides the billboards: once hidden they
        // stay so, and a ship with its gear up touches none of them.
        if (m_allHidden)
            return;
        for (auto& [group, lights] : m_groupLights)
            for (LightBulb& light : lights)
                light.billboard->SetNodeMask(0);
        m_allHidden = true;
        return;
    }
    // Cleared so that the next switch-off hides the billboards again. Time does not advance while
    // the lights are off, so the blinking resumes where it stopped.
    m_allHidden = false;
    m_time += step;
    const float phase = std::fmod(m_time, m_period);
    // With a period of 2 and a time of 2.5 the phase is 0.5 and the eighth is 2, so the bit is
    // 0x04: red (0x0F) is lit, green (0xF0) and pads (0xF8) are dark. The & 7 keeps a quotient
    // that rounds up to 8 within the eight bits.
    const int eighth = int(phase / m_period * 8.0f) & 7;
    const uint8_t bit = uint8_t(1u << eighth);
    for (auto& [group, lights] : m_groupLights)
        for (LightBulb& light : lights)
            light.billboard->SetNodeMask(
                (light.mask & bit) && light.color != NAVLIGHT_OFF ? uint32_t(MASK_TRANSPARENT) : 0);
}

void NavLights::Render(Graphics::Renderer* renderer) {
    if (m_billboardTris.IsEmpty())
        return;
    const Shared& shared = GetShared();
    // The collected points are drawn as they stand, without a model transform.
    renderer->SetTransform(matrix4x4f::Identity);
    if (shared.material)
        renderer->DrawBuffer(&m_billboardTris, shared.material.Get());
    renderer->GetStats().AddToStatCount(Graphics::Stats::STAT_BILLBOARD,
                                        int32_t(m_billboardTris.GetNumVerts()));
    // Emptied even when there was no material to draw with; otherwise the points would pile up
    // from frame to frame.
    m_billboardTris.Clear();
}

void NavLights::SetColor(uint32_t group, uint8_t color) {
    auto found = m_groupLights.find(group);
    // Besides the off value, only colours up to NAVLIGHT_DOCKING are accepted, because the colour
    // indexes the four offsets below. An unknown group is ignored.
    if (found == m_groupLights.end() || (color > NAVLIGHT_DOCKING && color != NAVLIGHT_OFF))
        return;
    const Shared& shared = GetShared();
    for (LightBulb& light : found->second) {
        if (light.group != uint8_t(group & 0xFF))
            continue;
        // Off leaves the billboard and its offset alone; Update hides it on its next run. Any
        // later colour differs from off, so the offset is then set afresh.
        if (color == NAVLIGHT_OFF)
            light.color = NAVLIGHT_OFF;
        else if (light.color != color) {
            light.billboard->SetUVOffset(shared.uvOffsets[color]);
            light.color = color;
        }
    }
}

// Replaces the blink pattern of the whole group. It shows from the next Update: 0xFF is steady
// light, 0 keeps the group dark.
void NavLights::SetMask(uint32_t group, uint8_t mask) {
    auto found = m_groupLights.find(group);
    if (found == m_groupLights.end())
        return;
    for (LightBulb& light : found->second)
        light.mask = mask;
}

// Colours and masks are not saved, so after loading they are whatever the constructor or later
// calls have set.
void NavLights::SaveToJson(nlohmann::json& object) const {
    object["nav_lights"] = nlohmann::json{{"time", double(m_time)}, {"enabled", m_enabled}};
}

void NavLights::LoadFromJson(const nlohmann::json& object) {
    if (!object.is_object() || !object.contains("nav_lights"))
        throw SavedGameCorruptException();
    const nlohmann::json& lights = object["nav_lights"];
    // The keys are checked first because operator[] on a const object requires the key to exist.
    if (!lights.is_object() || !lights.contains("time") || !lights.contains("enabled"))
        throw SavedGameCorruptException();
    const nlohmann::json& time = lights["time"];
    const nlohmann::json& enabled = lights["enabled"];
    if (!enabled.is_boolean())
        throw SavedGameCorruptException();
    // A boolean time counts as 1 or 0. Both values have been checked by the time a member is
    // assigned, so a wrong type leaves the lights unchanged.
    if (time.is_boolean())
        m_time = time.get<bool>() ? 1.0f : 0.0f;
    else if (time.is_number())
        m_time = time.get<float>();
    else
        throw SavedGameCorruptException();
    m_enabled = enabled.get<bool>();
}

} // namespace SceneGraph
