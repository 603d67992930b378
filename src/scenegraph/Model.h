#pragma once

#include "core/DeleteEmitter.h"
#include "core/Matrix4x4.h"
#include "core/RefCounted.h"
#include "graphics/Material.h"
#include "graphics/Texture.h"
#include "graphics/VertexArray.h"
#include "graphics/VertexBuffer.h"
#include "scenegraph/Animation.h"
#include "scenegraph/ColorMap.h"
#include "scenegraph/Group.h"
#include "scenegraph/RenderData.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

class CollMesh;

namespace SceneGraph {

class Tag;
class Thruster;

// A selectable paint pattern, made by the loader.
struct Pattern {
    bool smoothColor = false;   // the colour map is sampled linearly while selected
    bool smoothPattern = false; // the pattern texture itself samples linearly
    RefCountedPtr<Graphics::Texture> texture;
    std::string name;
};

// The bits of a model's debug drawing (the script enum "ModelDebugFlags").
enum ModelDebugFlags : uint32_t {
    DEBUG_NONE = 0,
    DEBUG_BBOX = 1,      // the collision box and three circles of the draw clip radius
    DEBUG_COLLMESH = 2,  // every collision triangle's edges
    DEBUG_WIREFRAME = 4, // the model in wire-frame
    DEBUG_TAGS = 8,      // axes of the tags named "tag_*"
    DEBUG_DOCKING = 16,  // axes of the tags named "entrance_*", "loc_*", "exit_*"
    DEBUG_GEOMBBOX = 32, // every static geometry's box
};

// One drawable model: a node tree and the per-model state its nodes read
// while drawing. A template is built by a loader and kept by the model
// cache; MakeInstance copies it for each object that shows it. Instances
// share materials, pattern textures, decal materials, meshes, the collision
// mesh and any subtree marked shared with copies (the thrusters) with the
// template and own the rest of their tree, animations, colour map, decal,
// label and thruster state. Tags, pattern and decal textures are borrowed.
// Main thread only.
class Model : public DeleteEmitter {
public:
    using RenderData = SceneGraph::RenderData;
    using MaterialList = std::vector<std::pair<std::string, RefCountedPtr<Graphics::Material>>>;

    // A named collision bound between two tags.
    struct Bound {
        int32_t kind = 0; // 0 is a capsule
        std::string startTagName;
        std::string endTagName;
        double radius = 0.0;
        std::string name;
        Tag* startTag = nullptr; // resolved among the model's tags; null when none has the name
        Tag* endTag = nullptr;
    };

    Model(Graphics::Renderer* renderer, const std::string& name);
    // An instance of `model`.
    Model(const Model& model);
    Model& operator=(const Model&) = delete;
    ~Model() override;

    // A new instance the caller owns.
    Model* MakeInstance() const { return new Model(*this); }

    // Draws the opaque pass, then the transparent pass, with the model's own
    // render data when `rd` is null; one pass with the caller's mask when it
    // holds the value 4. Then the debug geometry.
    void Render(const matrix4x4f& transform, const RenderData* rd = nullptr);
    // The same, instanced: one instance per transform; no debug geometry.
    void Render(const matrix4x4f& transform, const std::vector<matrix4x4f>& instances,
                const RenderData* rd = nullptr);

    // Builds and keeps the collision mesh and takes its radius as the draw
    // clip radius.
    RefCountedPtr<CollMesh> CreateCollisionMesh();
    void SetDebugFlags(uint32_t flags);
    // Distance from a point to the nearest bound of that name; +infinity
    // when none has it.
    float DistanceFromPointToBound(const std::string& name, const vector3f& point) const;

    bool SupportsPatterns() const;
    // Out-of-range indices change nothing.
    void SetPattern(uint32_t index);
    // Fewer than three colours change nothing.
    void SetColors(const std::vector<Color4ub>& colors);
    // The slot is clamped to 3; only a slot with a decal material changes.
    void SetDecalTexture(Graphics::Texture* texture, unsigned slot);
    void ClearDecal(unsigned slot);
    void SetLabel(const std::string& text);
    void SetThrust(const vector3f& linear, const vector3f& angular);
    // A colour for the thrusters pointing along a direction.
    struct DirectedThrusterColor {
        vector3f direction;
        Color4ub color;
    };
    // The colour of every thruster under the node named "thrusters"; the
    // second form only of those pointing along the direction.
    void SetThrusterColor(Color4ub color);
    void SetThrusterColor(const vector3f& direction, Color4ub color);
    // Both forms in one search of the tree: every thruster `all` when it
    // has a value, then each directed colour in order.
    void SetThrusterColors(std::optional<Color4ub> all, std::span<const DirectedThrusterColor> directed);
    // The colour and brightness of each thruster of the tree, by the
    // thruster's index. An instance numbers its thrusters when made, a model
    // built by hand on its first draw or colour change.
    std::span<const ThrusterState> GetThrusterStates() const { return m_thrusterStates; }
    // Lets every instance share the node named "thrusters" with this model
    // when nothing under it holds what an instance changes: only groups,
    // placements and thrusters, none a tag, an animated node or a navigation
    // light's holder. Loaders call it once the tree and animations are made.
    void ShareStaticThrusters();

    Tag* FindTagByName(const std::string& name) const;
    void FindTagsByStartOfName(const std::string& prefix, std::vector<Tag*>& out) const;
    // Names the node, marks it a tag, adds it under the parent and lists it;
    // false, nothing changed and the node still the caller's, when a tag of
    // that name is listed already or the parent refuses the node.
    bool AddTag(const std::string& name, Group* parent, Tag* node);
    void UpdateTagTransforms();

    // Clamped to the list; null without materials.
    RefCountedPtr<Graphics::Material> GetMaterialByIndex(int index) const;
    unsigned GetNumMaterials() const { return unsigned(m_materials.size()); }
    // The name the model knows a material by: its own, "decal_1" to
    // "decal_4", or "unknown".
    std::string GetNameForMaterial(const Graphics::Material* material) const;

    // Adds "model" with the animations' progress and active flags and the pattern.
    void SaveToJson(nlohmann::json& object) const;
    // Reads "model"; raises SavedGameCorruptException for a missing object
    // or a value of the wrong type.
    void LoadFromJson(const nlohmann::json& object);

    Animation* FindAnimation(const std::string& name) const;
    // 0xFFFFFFFF when the animation is not this model's.
    uint32_t GetAnimationIndex(const Animation* animation) const;
    // Animation i uses active flag i mod 32; indices past the list change nothing.
    void SetAnimationActive(uint32_t index, bool active);
    bool IsAnimationActive(uint32_t index) const;
    // Interpolates the active animations, then refreshes the tags when any is active.
    void UpdateAnimations();
    // Interpolates every animation once; the tags are left as they are.
    void InitAnimations();

    const std::string& GetName() const { return m_name; }
    Group* GetRoot() const { return m_root.Get(); }
    // Replaces the tree; loaders only.
    void SetRoot(Group* root) { m_root.Reset(root); }
    Graphics::Renderer* GetRenderer() const { return m_renderer; }
    float GetDrawClipRadius() const { return m_boundingRadius; }
    void SetDrawClipRadius(float radius) { m_boundingRadius = radius; }
    CollMesh* GetCollisionMesh() const { return m_collMesh.Get(); }
    void SetCollisionMesh(RefCountedPtr<CollMesh> mesh);
    MaterialList& GetMaterials() { return m_materials; }
    const MaterialList& GetMaterials() const { return m_materials; }
    std::vector<Pattern>& GetPatterns() { return m_patterns; }
    unsigned GetNumPatterns() const { return unsigned(m_patterns.size()); }
    uint32_t GetPatternIndex() const { return m_curPatternIndex; }
    Graphics::Texture* GetCurrentPattern() const { return m_curPattern; }
    std::array<RefCountedPtr<Graphics::Material>, 4>& GetDecalMaterials() { return m_decalMaterials; }
    Graphics::Texture* GetDecalTexture(unsigned slot) const { return m_curDecals[slot < 4 ? slot : 3]; }
    ColorMap& GetColorMap() { return m_colorMap; }
    std::vector<std::unique_ptr<Animation>>& GetAnimations() { return m_animations; }
    const std::vector<std::unique_ptr<Animation>>& GetAnimations() const { return m_animations; }
    const std::vector<Tag*>& GetTags() const { return m_tags; }
    std::vector<Bound>& GetBounds() { return m_bounds; }
    uint32_t GetDebugFlags() const { return m_debugFlags; }
    Graphics::MeshObject* GetDebugMesh() const { return m_debugMesh.Get(); }
    RenderData& GetRenderData() { return m_renderData; }

private:
    // Material textures the draw depends on: pattern, colour map, decals.
    void BindDrawTextures();
    void AddTagAxes(Graphics::VertexArray& lines, const std::string& prefix) const;
    void AddCollisionLines(Graphics::VertexArray& lines) const;
    void AddBoundingLines(Graphics::VertexArray& lines) const;
    // Gives each thruster of the tree its index, depth-first, and this model
    // a state for each.
    void NumberThrusters();
    // The thrusters under "thrusters", each with a state: numbered first
    // when the model is not, or the tree has grown one since.
    std::vector<Thruster*> NumberedThrusters();

    ColorMap m_colorMap;
    float m_boundingRadius = 10.0f;
    MaterialList m_materials;
    std::vector<Pattern> m_patterns;
    RefCountedPtr<CollMesh> m_collMesh;
    std::array<RefCountedPtr<Graphics::Material>, 4> m_decalMaterials;
    RefCountedPtr<Group> m_root;
    Graphics::Renderer* m_renderer;
    std::string m_name;
    std::vector<std::unique_ptr<Animation>> m_animations;
    uint64_t m_activeAnimations = 0;
    std::vector<Tag*> m_tags;
    RenderData m_renderData;
    std::vector<ThrusterState> m_thrusterStates;
    bool m_thrustersNumbered = false;
    uint32_t m_curPatternIndex = 0;
    Graphics::Texture* m_curPattern = nullptr;
    std::array<Graphics::Texture*, 4> m_curDecals{};
    // What a slot without a decal shows; looked up once per template, as
    // the renderer's cache keeps it for the renderer's life.
    Graphics::Texture* m_transparentTexture = nullptr;
    // The node named "thrusters" that this model and its instances share
    // (held, so that its address names it alone), and the thrusters under it
    // as NumberedThrusters lists them; none while the node is not shared.
    struct SharedThrusters {
        RefCountedPtr<Node> node;
        std::vector<Thruster*> thrusters;
    };
    std::shared_ptr<const SharedThrusters> m_sharedThrusters;
    uint32_t m_debugFlags = 0;
    RefCountedPtr<Graphics::MeshObject> m_debugMesh; // held by this model alone
    RefCountedPtr<Graphics::Material> m_debugMaterial;
    std::vector<Bound> m_bounds;
};

} // namespace SceneGraph
