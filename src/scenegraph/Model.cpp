/*
 * Makes instances of a model and keeps the state in which they differ: pattern, colours, decals,
 * tags and thruster colours. Copying clones the tree first, because animations, tags and bounds
 * are then resolved against the new nodes. Thruster colours are stored in the model and not in the
 * nodes, which lets instances share thruster nodes; each thruster carries only an index into the
 * states. The colour setters therefore go through NumberedThrusters, which makes sure those
 * indices are valid.
 */
#include "scenegraph/Model.h"

#include "collision/CollMesh.h"
#include "graphics/NameHash.h"
#include "graphics/Renderer.h"
#include "graphics/TextureBuilder.h"
#include "scenegraph/LOD.h"
#include "scenegraph/MatrixTransform.h"
#include "scenegraph/ModelVisitors.h"
#include "scenegraph/Thruster.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_map>

namespace SceneGraph {

namespace {
Graphics::Texture* TransparentTexture(Graphics::Renderer* renderer) {
    return renderer ? Graphics::TextureBuilder::GetTransparentTexture(renderer) : nullptr;
}

// Numbers the thrusters of a tree depth-first. A thruster a tree holds
// twice keeps the later number; both places draw with that state.
class ThrusterNumbering : public NodeVisitor {
public:
    // Each visit takes a number, even a repeated one: for thrusters met as A, B, A the result is A
    // = 2, B = 1 and a count of 3, with state 0 unused.
    void ApplyThruster(Thruster& thruster) override { thruster.SetIndex(count++); }

    uint32_t count = 0;
};

// The first Tag of each name in a tree, depth-first, as a search by name from
// the root finds it: nodes of other classes with the name are passed over,
// and nodes without a name never match; the thrusters numbered on the way.
// One walk answers every tag of a copy, where a search per tag walked the
// whole tree again.
class FirstTagsVisitor : public ThrusterNumbering {
public:
    void ApplyTag(Tag& tag) override {
        // emplace leaves an existing entry alone, so the first tag met keeps the name.
        if (!tag.GetName().empty())
            m_tags.emplace(tag.GetName(), &tag);
        NodeVisitor::ApplyTag(tag);
    }

    Tag* Find(const std::string& name) const {
        auto it = m_tags.find(name);
        return it == m_tags.end() ? nullptr : it->second;
    }

private:
    // Keyed by the tags' own names, which outlive the walk.
    std::unordered_map<std::string_view, Tag*> m_tags;
};

// Whether a subtree holds nothing an instance changes: only groups,
// placements and thrusters, none of them a tag, an animated node or a node a
// navigation light would hang its billboard under.
class StaticThrustersCheck : public NodeVisitor {
public:
    explicit StaticThrustersCheck(const std::vector<std::unique_ptr<Animation>>& animations) {
        for (const auto& animation : animations)
            for (const AnimationChannel& channel : animation->GetChannels())
                m_animated.push_back(channel.node);
    }

    void ApplyNode(Node&) override { isStatic = false; }
    // Tag and LOD derive from Group, so they are refused by their own overrides and not left to
    // the group check.
    void ApplyTag(Tag&) override { isStatic = false; }
    void ApplyLOD(LOD&) override { isStatic = false; }
    void ApplyGroup(Group& group) override {
        if (Allowed(group))
            group.Traverse(*this);
    }
    void ApplyThruster(Thruster& thruster) override { Allowed(thruster); }

    bool isStatic = true;

private:
    // Returns the verdict for the whole walk, not just for this node: after one failure it is
    // false for each later node, and no further group is entered.
    bool Allowed(const Node& node) {
        const bool animated = std::find(m_animated.begin(), m_animated.end(), &node) != m_animated.end();
        if (animated || (node.GetNodeFlags() & NODEFLAG_TAG) || node.GetName().rfind("navlight_", 0) == 0)
            isStatic = false;
        return isStatic;
    }

    std::vector<const Node*> m_animated;
};

// The thruster of each child of a node named "thrusters": the child's own
// first child, when that is a thruster.
std::vector<Thruster*> ThrustersUnder(Node* node) {
    std::vector<Thruster*> thrusters;
    auto* group = dynamic_cast<Group*>(node);
    for (unsigned i = 0; group && i < group->GetNumChildren(); i++) {
        auto* placement = dynamic_cast<Group*>(group->GetChildAt(i));
        if (placement && placement->GetNumChildren() > 0)
            if (auto* thruster = dynamic_cast<Thruster*>(placement->GetChildAt(0)))
                thrusters.push_back(thruster);
    }
    return thrusters;
}
} // namespace

Model::Model(Graphics::Renderer* renderer, const std::string& name)
    : m_root(new Group(renderer)), m_renderer(renderer), m_name(name),
      m_transparentTexture(TransparentTexture(renderer)) {
    m_root->SetName(name);
    m_curDecals.fill(m_transparentTexture);
}

// Active animation flags, thrust and debug settings are not copied; they start at their defaults
// in the new instance.
Model::Model(const Model& model)
    : DeleteEmitter(model), m_boundingRadius(model.m_boundingRadius), m_materials(model.m_materials),
      m_patterns(model.m_patterns), m_collMesh(model.m_collMesh), m_renderer(model.m_renderer),
      m_name(model.m_name), m_curPatternIndex(model.m_curPatternIndex), m_curPattern(model.m_curPattern),
      m_transparentTexture(model.m_transparentTexture), m_sharedThrusters(model.m_sharedThrusters) {
    CloneCache cache;
    m_root.Reset(static_cast<Group*>(model.m_root->Clone(&cache)));

    m_decalMaterials = model.m_decalMaterials;
    m_curDecals.fill(m_transparentTexture);

    // An instance that supports patterns starts with a red, green and blue colour map and pattern
    // 0, whatever the template had selected. SetPattern comes after the copied index and replaces
    // it, unless the pattern list is empty.
    if (SupportsPatterns()) {
        m_colorMap.Generate(m_renderer, Color4ub(255, 0, 0, 255), Color4ub(0, 255, 0, 255),
                            Color4ub(0, 0, 255, 255));
        SetPattern(0);
    }

    // A copied animation has to be pointed at the new tree by UpdateChannelTargets, so this must
    // follow the cloning of the root.
    for (const auto& animation : model.m_animations) {
        m_animations.push_back(std::make_unique<Animation>(*animation));
        m_animations.back()->UpdateChannelTargets(m_root.Get());
    }

    FirstTagsVisitor tags;
    m_root->Accept(tags);
    // The copy numbers its thrusters as the template does, so that the
    // template's states, when it has any, are the copy's first.
    m_thrusterStates = model.m_thrusterStates;
    // A template that was never numbered has no states, so every thruster gets a default one here;
    // otherwise the template's colours carry over by index.
    m_thrusterStates.resize(tags.count);
    m_thrustersNumbered = true;
    for (const Tag* tag : model.m_tags)
        if (Tag* copy = tags.Find(tag->GetName()))
            m_tags.push_back(copy);

    // The copied bound still points at the template's tags until both pointers are replaced.
    // FindTagByName searches m_tags, so the tag list must be filled before this loop. A missing
    // name gives null, which DistanceFromPointToBound skips for capsules.
    for (const Bound& bound : model.m_bounds) {
        Bound copy = bound;
        copy.startTag = FindTagByName(bound.startTagName);
        copy.endTag = FindTagByName(bound.endTagName);
        m_bounds.push_back(copy);
    }

    // The cloned tags still carry the template's stored transforms; this recomputes them in the
    // new tree.
    UpdateTagTransforms();
}

// Removes the animations from last to first while the model still holds the tree.
Model::~Model() {
    while (!m_animations.empty())
        m_animations.pop_back();
}

void Model::SetCollisionMesh(RefCountedPtr<CollMesh> mesh) {
    m_collMesh = std::move(mesh);
}

bool Model::SupportsPatterns() const {
    return std::any_of(m_materials.begin(), m_materials.end(), [](const auto& entry) {
        return entry.second && entry.second->GetDescriptor().colorMap;
    });
}

void Model::SetPattern(uint32_t index) {
    // The empty test must come first: on an empty list size() - 1 wraps to the largest value and
    // would let any index through.
    if (m_patterns.empty() || index > m_patterns.size() - 1)
        return;
    const Pattern& pattern = m_patterns[index];
    m_colorMap.SetSmooth(pattern.smoothColor);
    m_curPatternIndex = index;
    m_curPattern = pattern.texture.Get();
}

void Model::SetColors(const std::vector<Color4ub>& colors) {
    if (colors.size() < 3)
        return;
    m_colorMap.Generate(m_renderer, colors[0], colors[1], colors[2]);
}

// Slot 7, for example, is treated as slot 3. A null texture is stored as given; ClearDecal is what
// puts the transparent one back.
void Model::SetDecalTexture(Graphics::Texture* texture, unsigned slot) {
    slot = std::min(slot, 3u);
    if (m_decalMaterials[slot])
        m_curDecals[slot] = texture;
}

void Model::ClearDecal(unsigned slot) {
    slot = std::min(slot, 3u);
    if (m_decalMaterials[slot])
        m_curDecals[slot] = m_transparentTexture;
}

void Model::SetLabel(const std::string& text) {
    LabelUpdateVisitor visitor(text);
    m_root->Accept(visitor);
}

void Model::SetThrust(const vector3f& linear, const vector3f& angular) {
    m_renderData.linearThrust = linear;
    m_renderData.angularThrust = angular;
}

void Model::SetThrusterColor(Color4ub color) {
    SetThrusterColors(color, {});
}

void Model::SetThrusterColor(const vector3f& direction, Color4ub color) {
    const DirectedThrusterColor directed{direction, color};
    // The span covers one local entry, which outlives the call. Passing nullopt leaves thrusters
    // pointing elsewhere with the colour they had.
    SetThrusterColors(std::nullopt, {&directed, 1});
}

void Model::SetThrusterColors(std::optional<Color4ub> all, std::span<const DirectedThrusterColor> directed) {
    // NumberedThrusters may resize the states, so it has to finish before a reference into them is
    // taken; the loop evaluates it once, up front.
    for (Thruster* thruster : NumberedThrusters()) {
        Color4ub& color = m_thrusterStates[thruster->GetIndex()].color;
        if (all)
            color = *all;
        // Directed colours override the common one, and a later entry overrides an earlier one.
        // With unit vectors the limit is about 8 degrees: 5 degrees gives 0.996 and matches, 10
        // degrees gives 0.985 and does not.
        for (const DirectedThrusterColor& entry : directed)
            if (double(thruster->GetDirection().Dot(entry.direction)) > 0.99)
                color = entry.color;
    }
}

std::vector<Thruster*> Model::NumberedThrusters() {
    // A node every instance shares holds the same thrusters in each: they
    // were listed once when it was marked shared.
    Node* node = m_root->FindNode("thrusters");
    // The stored list is used only while the search still finds the very node that was shared;
    // otherwise the list is gathered afresh.
    std::vector<Thruster*> thrusters = m_sharedThrusters && m_sharedThrusters->node.Get() == node
                                           ? m_sharedThrusters->thrusters
                                           : ThrustersUnder(node);
    const auto unnumbered = [this](const Thruster* thruster) {
        return thruster->GetIndex() >= m_thrusterStates.size();
    };
    // An index past the states means a thruster this model has not numbered. With 4 states, a
    // thruster of index 7 causes the whole tree to be numbered again.
    if (!m_thrustersNumbered || std::any_of(thrusters.begin(), thrusters.end(), unnumbered))
        NumberThrusters();
    return thrusters;
}

void Model::NumberThrusters() {
    ThrusterNumbering numbering;
    m_root->Accept(numbering);
    // States stay with their index, not with their thruster; resizing keeps the existing ones and
    // adds defaults at the end.
    m_thrusterStates.resize(numbering.count);
    m_thrustersNumbered = true;
}

void Model::ShareStaticThrusters() {
    Node* thrusters = m_root->FindNode("thrusters");
    if (!thrusters)
        return;
    StaticThrustersCheck check(m_animations);
    thrusters->Accept(check);
    if (!check.isStatic)
        return;
    thrusters->ShareWithCopies();
    // Instances copy this pointer, so they all read one constant list. It is taken now, so the
    // subtree must be complete before this call.
    m_sharedThrusters = std::make_shared<const SharedThrusters>(
        SharedThrusters{RefCountedPtr<Node>(thrusters), ThrustersUnder(thrusters)});
}

Tag* Model::FindTagByName(const std::string& name) const {
    for (Tag* tag : m_tags)
        if (tag->GetName() == name)
            return tag;
    return nullptr;
}

void Model::FindTagsByStartOfName(const std::string& prefix, std::vector<Tag*>& out) const {
    // A name shorter than the prefix never matches: "tag" fails for "tag_". An empty prefix
    // matches every tag. Matches are appended, and what the list already holds stays.
    for (Tag* tag : m_tags)
        if (tag->GetName().compare(0, prefix.size(), prefix) == 0)
            out.push_back(tag);
}

// Duplicate names are refused because tags are looked up by name, also when an instance resolves
// its own. The flag and the list change only after the parent has accepted the node, so a refusal
// has just the name to restore.
bool Model::AddTag(const std::string& name, Group* parent, Tag* node) {
    if (!parent || !node || FindTagByName(name))
        return false;
    const std::string oldName = node->GetName();
    node->SetName(name);
    if (!parent->AddChild(node)) {
        node->SetName(oldName);
        return false;
    }
    node->SetNodeFlags(node->GetNodeFlags() | NODEFLAG_TAG);
    m_tags.push_back(node);
    return true;
}

// The order of the tags does not matter, even for a tag below another, since each is computed from
// local transforms and not from stored global ones.
void Model::UpdateTagTransforms() {
    for (Tag* tag : m_tags)
        tag->UpdateGlobalTransform();
}

RefCountedPtr<Graphics::Material> Model::GetMaterialByIndex(int index) const {
    if (m_materials.empty())
        return {};
    // With 3 materials, index -1 gives the first and index 9 the last. The empty case has to
    // return earlier, as the upper limit would be -1, below the lower one.
    return m_materials[size_t(std::clamp(index, 0, int(m_materials.size()) - 1))].second;
}

std::string Model::GetNameForMaterial(const Graphics::Material* material) const {
    for (const auto& [name, entry] : m_materials)
        if (entry.Get() == material)
            return name;
    // Slots without a decal hold null, so without the null test a null material would be reported
    // as "decal_1".
    for (size_t slot = 0; slot < m_decalMaterials.size(); slot++)
        if (material && m_decalMaterials[slot].Get() == material)
            return "decal_" + std::to_string(slot + 1);
    return "unknown";
}

// The result is negative inside a capsule, by the depth below its surface. Tag positions come from
// the stored global transforms, so these must be up to date.
float Model::DistanceFromPointToBound(const std::string& name, const vector3f& point) const {
    float nearest = std::numeric_limits<float>::infinity();
    for (const Bound& bound : m_bounds) {
        if (bound.name != name)
            continue;
        // Any kind other than a capsule counts as distance 0 wherever the point is; a capsule
        // around the point can still lower the result.
        if (bound.kind != 0) {
            nearest = std::min(nearest, 0.0f);
            continue;
        }
        // A capsule between tags the model does not have cannot be measured.
        if (!bound.startTag || !bound.endTag)
            continue;
        const vector3f a = bound.startTag->GetGlobalTransform().GetTranslate();
        const vector3f b = bound.endTag->GetGlobalTransform().GetTranslate();
        const vector3f ab = b - a;
        const float length2 = ab.LengthSqr();
        // t is the place on the segment nearest the point, from 0 at the start tag to 1 at the end
        // tag. For tags at (0, 0, 0) and (10, 0, 0), radius 2 and point (4, 5, 0), t is 40 / 100 =
        // 0.4, the distance to the axis 5 and the result 3. Tags at the same spot give t = 0,
        // which makes the bound a sphere and avoids dividing by zero.
        const float t = length2 > 0.0f ? std::clamp((point - a).Dot(ab) / length2, 0.0f, 1.0f) : 0.0f;
        const float distance = (point - (a + ab * t)).Length();
        nearest = std::min(nearest, float(double(distance) - bound.radius));
    }
    return nearest;
}

} // namespace SceneGraph
