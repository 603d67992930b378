/*
 * Checks how a scene-graph model and its instances behave: what a copy shares with its template,
 * how patterns, colours, decals and thruster colours apply, how bounds are measured, how passes
 * and instanced draws are issued, and how state is saved and loaded. Most tests start from one
 * small hand-built template and compare the copy or the loaded model with it. Results are read
 * from three places: the model's own getters, texels read back from the driver, and the draws and
 * buffers that the shared test renderer records. That record lasts across draws, so a test clears
 * it just before the part it wants to look at.
 */
#include "ModelTestSupport.h"

#include "core/SavedGameCorruptException.h"
#include "graphics/TextureBuilder.h"
#include "scenegraph/LOD.h"
#include "scenegraph/MatrixTransform.h"
#include "scenegraph/ModelVisitors.h"
#include "scenegraph/StaticGeometry.h"
#include "scenegraph/Thruster.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <optional>

using namespace SceneGraph;
using Json = nlohmann::json;

namespace {

// A leaf that notes the passes it was drawn in.
class PassProbe : public Node {
public:
    // The mask decides which passes reach the probe; the node needs no renderer because it draws
    // nothing itself.
    explicit PassProbe(uint32_t mask) : Node(nullptr, mask) {}
    PassProbe(const PassProbe& source, CloneCache* cache) : Node(source, cache) {}
    Node* Clone(CloneCache* cache) override { return new PassProbe(*this, cache); }
    // Keeps the mask and radius as they arrive, so a test can see what the model handed down to
    // its nodes.
    void Render(const matrix4x4f&, const RenderData* rd) override {
        passes.push_back(rd->nodeMask);
        radius = rd->modelRadius;
    }
    // The instanced overload adds to the same list of passes as the single one, so counts in a
    // test run on across both kinds of draw.
    void Render(const std::vector<matrix4x4f>& list, const RenderData* rd) override {
        passes.push_back(rd->nodeMask);
        instances = list.size();
    }
    std::vector<uint32_t> passes;
    float radius = 0;
    size_t instances = 0;
};

// Fixture whose template is built afresh on each call, so two calls give two unrelated models of
// the same shape. The round-trip test relies on that to load one model's state into another.
class ModelTest : public SceneGraphTest {
protected:
    // A template with a pattern material, two patterns, tags, a bound and an animation.
    std::unique_ptr<Model> MakeTemplate() {
        auto model = std::make_unique<Model>(s_renderer, "freighter");
        model->GetMaterials().emplace_back("hull", MakeModelMaterial(s_renderer, true));
        model->GetMaterials().emplace_back("glass", MakeModelMaterial(s_renderer, false));
        for (const char* name : {"stripes", "chequers"}) {
            Pattern pattern;
            pattern.name = name;
            // Only "stripes" begins with an s, so pattern 0 samples its colours smoothly and
            // pattern 1 does not.
            pattern.smoothColor = name[0] == 's';
            pattern.texture.Reset(Graphics::TextureBuilder::GetWhiteTexture(s_renderer));
            model->GetPatterns().push_back(pattern);
        }
        // The raw pointer is used on below after the tree has taken the node; it stays good as
        // long as the tree holds it.
        auto* arm = new MatrixTransform(s_renderer, matrix4x4f::Translation(0, 0, 0));
        arm->SetName("arm");
        model->GetRoot()->AddChild(arm);
        // A node of another class that carries a tag's name, found first depth-first.
        auto* impostor = new Group(s_renderer);
        // The arm is the root's first child, so a search by name alone would stop at this group
        // and never reach the real tag, which is added to the root later.
        impostor->SetName("tag_end");
        arm->AddChild(impostor);
        // This tag hangs under the arm and so moves with the animation, while "tag_end" hangs
        // under the root and stays at z = 10.
        EXPECT_TRUE(model->AddTag("tag_start", arm, new Tag(s_renderer, matrix4x4f::Translation(0, 0, 0))));
        EXPECT_TRUE(model->AddTag("tag_end", model->GetRoot(),
                                  new Tag(s_renderer, matrix4x4f::Translation(0, 0, 10))));
        // A capsule of radius 2 between the two tags, along z from 0 to 10. The tags must be in
        // the model before this line, since the bound stores the pointers found here.
        model->GetBounds().push_back({0, "tag_start", "tag_end", 2.0, "hull",
                                      model->FindTagByName("tag_start"), model->FindTagByName("tag_end")});
        auto animation = std::make_unique<Animation>("extend", 2.0);
        AnimationChannel channel(arm);
        // At progress 0 the arm is at the origin, at progress 1.0 (2 seconds) at y = 4.
        channel.positionKeys = {{0.0, {0, 0, 0}}, {2.0, {0, 4, 0}}};
        animation->GetChannels().push_back(channel);
        model->GetAnimations().push_back(std::move(animation));
        // Tags keep a global transform that is worked out on request, so it has to be brought up
        // to date once the tree is complete.
        model->UpdateTagTransforms();
        return model;
    }
};

TEST_F(ModelTest, AnInstanceSharesTheExpensivePartsAndOwnsTheRest) {
    auto templ = MakeTemplate();
    // Colours, pattern and progress are all moved off their starting values, so an instance that
    // copied any of them would fail the checks below.
    templ->SetColors({Color4ub(9, 9, 9), Color4ub(8, 8, 8), Color4ub(7, 7, 7)});
    templ->SetPattern(1);
    templ->GetAnimations()[0]->SetProgress(0.5);
    std::unique_ptr<Model> instance(templ->MakeInstance());

    EXPECT_EQ(instance->GetMaterials()[0].second, templ->GetMaterials()[0].second);
    EXPECT_NE(instance->GetRoot(), templ->GetRoot());
    EXPECT_EQ(instance->GetRoot()->GetName(), "freighter");
    EXPECT_EQ(instance->GetPatternIndex(), 0u) << "pattern 0, whatever the template had";
    // Colours belong to one instance; with a common texture, repainting one ship would repaint the
    // others.
    EXPECT_NE(instance->GetColorMap().GetTexture(), templ->GetColorMap().GetTexture());
    ASSERT_NE(instance->GetColorMap().GetTexture(), nullptr);
    // A new instance starts with red, green and blue. The texture is 16 by 1, so 48 RGB bytes are
    // compared.
    const ColorMap::Texels rgb =
        ColorMap::MakeTexels(Color4ub(255, 0, 0), Color4ub(0, 255, 0), Color4ub(0, 0, 255));
    EXPECT_EQ(ReadTextureRGB(instance->GetColorMap().GetTexture(), 16, 1),
              std::vector<uint8_t>(rgb.begin(), rgb.end()));
    EXPECT_EQ(instance->GetAnimations()[0]->GetProgress(), 0.0);

    // Tags are the copy's own Tag nodes, bounds point at them, animations move the copy.
    ASSERT_EQ(instance->GetTags().size(), 2u);
    for (size_t i = 0; i < 2; i++) {
        EXPECT_NE(instance->GetTags()[i], templ->GetTags()[i]);
        EXPECT_EQ(instance->GetTags()[i]->GetName(), templ->GetTags()[i]->GetName());
    }
    // The bound's tag pointers must be moved over to the copy's tags, or distances would be
    // measured against the template's.
    EXPECT_EQ(instance->GetBounds()[0].endTag, instance->FindTagByName("tag_end"));
    // The animation channel must point at this very node, or playing the instance's animation
    // would move the template's arm.
    auto* arm = dynamic_cast<MatrixTransform*>(instance->GetRoot()->FindNode("arm"));
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(instance->GetAnimations()[0]->GetChannels()[0].node, arm);
    arm->SetName("renamed");
    EXPECT_NE(templ->GetRoot()->FindNode("arm"), nullptr) << "a copy renames its own node alone";
    arm->SetName("arm");
    instance->GetAnimations()[0]->SetProgress(1.0);
    instance->SetAnimationActive(0, true);
    // Moves the arm to y = 4 and refreshes the tags as well, since no separate tag update follows.
    // The template's tag stays at the origin although its animation was set to 0.5, because
    // nothing updated it.
    instance->UpdateAnimations();
    EXPECT_EQ(instance->FindTagByName("tag_start")->GetGlobalTransform().GetTranslate(), vector3f(0, 4, 0));
    EXPECT_EQ(templ->FindTagByName("tag_start")->GetGlobalTransform().GetTranslate(), vector3f(0, 0, 0));
}

TEST_F(ModelTest, AColourMapShowsTheColoursLastGivenInOneTexture) {
    const auto texels = [](uint8_t base) {
        const ColorMap::Texels t =
            ColorMap::MakeTexels(Color4ub(base, 1, 2), Color4ub(3, base, 4), Color4ub(5, 6, base));
        return std::vector<uint8_t>(t.begin(), t.end());
    };
    const auto generate = [](ColorMap& map, uint8_t base) {
        map.Generate(s_renderer, Color4ub(base, 1, 2), Color4ub(3, base, 4), Color4ub(5, 6, base));
    };
    ColorMap map;
    EXPECT_EQ(map.GetTexture(), nullptr);
    // Generated twice before the texture is first asked for, so the second set must replace the
    // first: 20 shows, not 10.
    generate(map, 10);
    generate(map, 20);
    Graphics::Texture* texture = map.GetTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(ReadTextureRGB(texture, 16, 1), texels(20));
    // From here the texture exists, and holders of its pointer must see the new colours, so its
    // contents change while the pointer stays.
    generate(map, 30);
    EXPECT_EQ(map.GetTexture(), texture) << "refreshed, not made again";
    EXPECT_EQ(ReadTextureRGB(texture, 16, 1), texels(30));
}

TEST_F(ModelTest, PatternsDecalsAndMaterialsIgnoreWhatIsOutOfRange) {
    auto model = MakeTemplate();
    model->SetPattern(1);
    EXPECT_EQ(model->GetPatternIndex(), 1u);
    EXPECT_FALSE(model->GetColorMap().IsSmooth()) << "the pattern's colour sampling";
    // With two patterns the valid indices are 0 and 1; index 2 leaves the earlier choice in place.
    model->SetPattern(2);
    EXPECT_EQ(model->GetPatternIndex(), 1u);
    Model plain(s_renderer, "plain");
    // Without patterns even index 0 is out of range, and the current pattern stays null.
    plain.SetPattern(0);
    EXPECT_EQ(plain.GetCurrentPattern(), nullptr);
    EXPECT_FALSE(plain.SupportsPatterns());
    EXPECT_TRUE(model->SupportsPatterns());

    // Three colours are needed. The template never sets any, so the texture being null shows that
    // nothing was generated.
    model->SetColors({Color4ub(1, 2, 3), Color4ub(4, 5, 6)}); // too few: nothing
    EXPECT_EQ(model->GetColorMap().GetTexture(), nullptr);

    Graphics::Texture* white = Graphics::TextureBuilder::GetWhiteTexture(s_renderer);
    Graphics::Texture* clear = Graphics::TextureBuilder::GetTransparentTexture(s_renderer);
    // A decal lives in its slot's material. With none there the call has no effect, and asking for
    // the texture gives the transparent one, not null.
    model->SetDecalTexture(white, 0);
    EXPECT_EQ(model->GetDecalTexture(0), clear) << "no decal material in slot 0";
    model->GetDecalMaterials()[3] = MakeModelMaterial(s_renderer, false);
    // Slots past the end are clamped, not wrapped. The call for slot 9 below proves it: wrapped
    // over four slots, 9 would be slot 1 and slot 3 would still be white.
    model->SetDecalTexture(white, 7);
    EXPECT_EQ(model->GetDecalTexture(3), white) << "slot 7 acts on slot 3";
    model->ClearDecal(9);
    EXPECT_EQ(model->GetDecalTexture(3), clear);

    // Clamped at both ends: -5 gives the first material and 99 the last.
    EXPECT_EQ(model->GetMaterialByIndex(-5), model->GetMaterials()[0].second);
    EXPECT_EQ(model->GetMaterialByIndex(99), model->GetMaterials()[1].second);
    EXPECT_EQ(plain.GetMaterialByIndex(0), nullptr) << "no materials, no answer";
    EXPECT_EQ(model->GetNumMaterials(), 2u);
    EXPECT_EQ(plain.GetNumMaterials(), 0u);
    EXPECT_EQ(model->GetNameForMaterial(model->GetMaterials()[1].second.Get()), "glass");
    // Decal names count from one, so slot 3 is "decal_4".
    EXPECT_EQ(model->GetNameForMaterial(model->GetDecalMaterials()[3].Get()), "decal_4");
    EXPECT_EQ(model->GetNameForMaterial(nullptr), "unknown");

    // Held by a counted pointer here because the model refuses the tag and never takes it, yet the
    // test still has to look at it afterwards.
    RefCountedPtr<Tag> again(new Tag(s_renderer, matrix4x4f::Translation(1, 1, 1)));
    // The name is already taken, so the tag must be left wholly out: no parent and no entry in the
    // list.
    EXPECT_FALSE(model->AddTag("tag_start", model->GetRoot(), again.Get()));
    EXPECT_EQ(again->GetParent(), nullptr);
    EXPECT_EQ(model->GetTags().size(), 2u);
    std::vector<Tag*> found;
    // Three nodes have a name with this prefix, but the group posing as "tag_end" is no tag, so
    // two are found.
    model->FindTagsByStartOfName("tag_", found);
    EXPECT_EQ(found.size(), 2u);
}

// The distance is taken to the nearest point of the segment between the two tags, less the radius,
// so it is negative inside the capsule.
TEST_F(ModelTest, DistanceToABoundMeasuresToTheCapsule) {
    auto model = MakeTemplate();
    // This one has no tags and a first field of 1 instead of 0; it answers 0 however far off the
    // point is.
    model->GetBounds().push_back({1, "", "", 1.0, "box", nullptr, nullptr});
    // One tag is missing, so there is no segment to measure; the answer is infinity and the null
    // tag is not followed.
    model->GetBounds().push_back(
        {0, "tag_start", "missing", 1.0, "broken", model->FindTagByName("tag_start"), nullptr});
    // Both ends are the same tag, a segment of length zero. It must act as a sphere: from (0, 3,
    // 10) the distance is 3 - 1 = 2.
    model->GetBounds().push_back({0, "tag_end", "tag_end", 1.0, "dot", model->FindTagByName("tag_end"),
                                  model->FindTagByName("tag_end")});
    const float inf = std::numeric_limits<float>::infinity();
    // For "hull", (3, 0, 5) is 3 from the axis, less 2 gives 1, and (0, 0, 5) on the axis gives
    // -2. Beyond the ends the nearest point is the end itself: z = 14 is 4 past z = 10 and z = -4
    // is 4 before z = 0, so both give 2. An unknown name gives infinity.
    const struct {
        const char* name;
        vector3f point;
        float distance;
    } cases[] = {
        {"hull", {3, 0, 5}, 1.0f},  {"hull", {0, 0, 5}, -2.0f}, {"hull", {0, 0, 14}, 2.0f},
        {"hull", {0, 0, -4}, 2.0f}, {"none", {0, 0, 0}, inf},   {"box", {100, 0, 0}, 0.0f},
        {"broken", {0, 0, 0}, inf}, {"dot", {0, 3, 10}, 2.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(model->DistanceFromPointToBound(c.name, c.point), c.distance) << c.name;
}

TEST_F(ModelTest, DrawsBothPassesOrTheOneItIsAskedFor) {
    Model model(s_renderer, "probe");
    auto* probe = new PassProbe(MASK_OPAQUE | MASK_TRANSPARENT);
    model.GetRoot()->AddChild(probe);
    // The radius travels to the nodes in the render data, where the probe picks it up.
    model.SetDrawClipRadius(42.0f);
    // Without render data the model runs both passes itself, opaque first so that transparent
    // parts blend over what is already drawn.
    model.Render(matrix4x4f::Translation(0, 0, -10));
    EXPECT_EQ(probe->passes, (std::vector<uint32_t>{MASK_OPAQUE, MASK_TRANSPARENT}));
    EXPECT_EQ(probe->radius, 42.0f);
    RenderData rd;
    // Given render data, the model makes a single pass with the caller's mask. The extra bit 4
    // shows that the mask arrives unchanged.
    rd.nodeMask = 4 | MASK_TRANSPARENT;
    model.Render(matrix4x4f::Translation(0, 0, -10), &rd);
    EXPECT_EQ(probe->passes.back(), 4u | MASK_TRANSPARENT);
    EXPECT_EQ(probe->passes.size(), 3u);
    // The instanced draw without render data makes both passes again, so the count goes from 3 to
    // 5. Each pass gets the whole list of three transforms at once.
    model.Render(matrix4x4f::Translation(0, 0, -10),
                 {matrix4x4f::Translation(1, 0, 0), matrix4x4f::Translation(2, 0, 0),
                  matrix4x4f::Translation(3, 0, 0)});
    EXPECT_EQ(probe->passes.size(), 5u);
    EXPECT_EQ(probe->instances, 3u);
}

TEST_F(ModelTest, ThrusterColoursReachOnlyThrustersUnderTheThrustersNode) {
    Model model(s_renderer, "ship");
    model.SetThrusterColor(Color4ub(1, 2, 3)); // no "thrusters" node: nothing
    auto* thrusters = new Group(s_renderer);
    thrusters->SetName("thrusters");
    model.GetRoot()->AddChild(thrusters);
    Thruster* made[2] = {new Thruster(s_renderer, true, vector3f(), vector3f(0, 0, 1)),
                         new Thruster(s_renderer, true, vector3f(), vector3f(0, 1, 0))};
    // Colouring expects this shape: the "thrusters" node, a placement under it, and the thruster
    // as the placement's child 0.
    for (Thruster* thruster : made) {
        auto* placement = new MatrixTransform(s_renderer, matrix4x4f::Identity);
        placement->AddChild(thruster);
        thrusters->AddChild(placement);
    }
    auto* odd = new MatrixTransform(s_renderer, matrix4x4f::Identity);
    odd->AddChild(new Group(s_renderer)); // child 0 of another class: skipped
    thrusters->AddChild(odd);
    thrusters->AddChild(new Group(s_renderer)); // no child at all

    // Another thruster, not under "thrusters": numbered, never coloured.
    auto* loose = new Thruster(s_renderer, true, vector3f(), vector3f(0, 0, 1));
    model.GetRoot()->AddChild(loose);
    // The colour is kept in the model's states, not in the thruster; the thruster's index links
    // the two. Use this only after a colour has been set, as the states are made on demand.
    const auto color = [&](const Thruster* thruster) {
        return model.GetThrusterStates()[thruster->GetIndex()].color;
    };

    model.SetThrusterColor(Color4ub(10, 20, 30));
    ASSERT_EQ(model.GetThrusterStates().size(), 3u);
    EXPECT_EQ(color(made[0]), Color4ub(10, 20, 30));
    EXPECT_EQ(color(made[1]), Color4ub(10, 20, 30));
    EXPECT_EQ(color(loose), Thruster::DEFAULT_COLOR);
    // Only the thruster facing +z takes this colour; the +y one keeps the colour set for all just
    // before.
    model.SetThrusterColor(vector3f(0, 0, 1), Color4ub(50, 60, 70));
    EXPECT_EQ(color(made[0]), Color4ub(50, 60, 70));
    EXPECT_EQ(color(made[1]), Color4ub(10, 20, 30));
    EXPECT_EQ(color(loose), Thruster::DEFAULT_COLOR);
}

// Several colours in one pass: every thruster the colour for all first, then
// each directed colour in order, so that a later direction wins where two
// match one thruster.
TEST_F(ModelTest, ThrusterColoursSetTogetherApplyInOrder) {
    const Color4ub all(10, 20, 30), back(1, 1, 1), up(2, 2, 2), back2(3, 3, 3);
    const Color4ub none = Thruster::DEFAULT_COLOR;
    // The third direction has length 1 (0.36 + 0.64) but a dot product of only 0.8 with +z, so it
    // tests the limit for counting as the same direction.
    const vector3f directions[3] = {vector3f(0, 0, 1), vector3f(0, 1, 0), vector3f(0.6f, 0, 0.8f)};
    struct Case {
        // Empty means no colour for all, so thrusters that no direction matches keep the one they
        // have.
        std::optional<Color4ub> all;
        std::vector<Model::DirectedThrusterColor> directed;
        Color4ub expected[3]; // per direction above
    };
    const Case cases[] = {
        {std::nullopt, {}, {none, none, none}},
        {all, {}, {all, all, all}},
        {std::nullopt, {{vector3f(0, 0, 1), back}}, {back, none, none}},
        {all, {{vector3f(0, 0, 1), back}, {vector3f(0, 1, 0), up}}, {back, up, all}},
        {all, {{vector3f(0, 0, 1), back}, {vector3f(0, 0, 1), back2}}, {back2, all, all}},
        // 0.8 along +z is not "along" it: only a dot above 0.99 counts.
        {std::nullopt, {{vector3f(0, 0, 1), back}, {vector3f(0.6f, 0, 0.8f), up}}, {back, none, up}},
    };
    for (size_t c = 0; c < std::size(cases); c++) {
        SCOPED_TRACE(c);
        // A new model for each case, so that no colour is left over from the one before.
        Model model(s_renderer, "ship");
        auto* thrusters = new Group(s_renderer);
        thrusters->SetName("thrusters");
        model.GetRoot()->AddChild(thrusters);
        std::vector<Thruster*> made;
        for (const vector3f& direction : directions) {
            auto* placement = new MatrixTransform(s_renderer, matrix4x4f::Identity);
            made.push_back(new Thruster(s_renderer, true, vector3f(), direction));
            placement->AddChild(made.back());
            thrusters->AddChild(placement);
        }
        model.SetThrusterColors(cases[c].all, cases[c].directed);
        // The states exist for all three thrusters even in the first case, where there is no
        // colour to apply.
        ASSERT_EQ(model.GetThrusterStates().size(), 3u);
        for (size_t i = 0; i < made.size(); i++)
            EXPECT_EQ(model.GetThrusterStates()[made[i]->GetIndex()].color, cases[c].expected[i]) << i;
    }
}

// Instances share a "thrusters" subtree that holds nothing an instance
// changes, and each keeps its own thruster colours and brightness.
TEST_F(ModelTest, InstancesShareStaticThrustersAndKeepTheirOwnStates) {
    // Which addition under "thrusters" keeps it from being shared.
    enum Spoiler { NONE, ANIMATED, TAG, NAVLIGHT, OTHER_LEAF, LEVELS };
    // NONE is the control that must be shared. Each other value adds one thing that must force
    // every instance to get its own subtree.
    for (Spoiler spoiler : {NONE, ANIMATED, TAG, NAVLIGHT, OTHER_LEAF, LEVELS}) {
        SCOPED_TRACE(int(spoiler));
        Model templ(s_renderer, "ship");
        auto* thrusters = new Group(s_renderer);
        thrusters->SetName("thrusters");
        templ.GetRoot()->AddChild(thrusters);
        Thruster* made[2] = {new Thruster(s_renderer, true, vector3f(), vector3f(0, 0, 1)),
                             new Thruster(s_renderer, true, vector3f(), vector3f(0, 1, 0))};
        MatrixTransform* placements[2];
        for (int i = 0; i < 2; i++) {
            placements[i] = new MatrixTransform(s_renderer, matrix4x4f::Identity);
            placements[i]->AddChild(made[i]);
            thrusters->AddChild(placements[i]);
        }
        // A channel that moves a shared placement would move it in every instance at once.
        if (spoiler == ANIMATED) {
            placements[1]->SetName("nozzle");
            auto animation = std::make_unique<Animation>("swivel", 1.0);
            animation->GetChannels().emplace_back(placements[1]);
            templ.GetAnimations().push_back(std::move(animation));
        } else if (spoiler == TAG) {
            templ.AddTag("tag_exhaust", placements[0], new Tag(s_renderer, matrix4x4f::Identity));
        } else if (spoiler == NAVLIGHT) {
            // Navigation lights hang their billboards under nodes named like this, so a shared one
            // would show one instance's lights in all.
            placements[0]->SetName("navlight_red");
        } else if (spoiler == OTHER_LEAF) {
            placements[0]->AddChild(new PassProbe(MASK_TRANSPARENT));
        } else if (spoiler == LEVELS) {
            thrusters->AddChild(new LOD(s_renderer));
        }
        // Must follow the spoiler, since the choice depends on the finished tree and animations,
        // and come before the instances are made, since they act on it.
        templ.ShareStaticThrusters();

        std::unique_ptr<Model> first(templ.MakeInstance()), second(templ.MakeInstance());
        const bool shared = spoiler == NONE;
        // The same pointer as in the template means shared; otherwise the instance must have a
        // node of its own.
        EXPECT_EQ(first->GetRoot()->FindNode("thrusters") == thrusters, shared);
        EXPECT_EQ(second->GetRoot()->FindNode("thrusters") == thrusters, shared);

        first->SetThrusterColor(Color4ub(10, 20, 30));
        // Thrust lights the thruster that faces the other way: -z here lights the +z one, state 0,
        // and -y for the second model lights the +y one, state 1. With brightness kept in the
        // shared nodes, the later model would overwrite the first.
        first->SetThrust(vector3f(0, 0, -1), vector3f());
        second->SetThrust(vector3f(0, -1, 0), vector3f());
        s_renderer->draws.clear();
        first->Render(matrix4x4f::Translation(0, 0, -10));
        second->Render(matrix4x4f::Translation(0, 0, -10));
        ASSERT_EQ(first->GetThrusterStates().size(), 2u);
        ASSERT_EQ(second->GetThrusterStates().size(), 2u);
        EXPECT_FLOAT_EQ(first->GetThrusterStates()[0].brightness, 0.2f);
        EXPECT_EQ(first->GetThrusterStates()[1].brightness, 0.0f);
        EXPECT_EQ(second->GetThrusterStates()[0].brightness, 0.0f);
        EXPECT_FLOAT_EQ(second->GetThrusterStates()[1].brightness, 0.2f);
        EXPECT_EQ(second->GetThrusterStates()[0].color, Thruster::DEFAULT_COLOR);
        EXPECT_EQ(templ.GetThrusterStates().size(), 0u) << "the template's own are never made here";

        // Each draws one lit thruster, flare and glow, in its own colour.
        std::vector<Color4ub> colors;
        // Picks one draw per lit thruster by its flare material. The first model is rendered
        // first, so its colour is at index 0. The check holds for copied thrusters too, which keep
        // the template's material.
        for (const auto& draw : s_renderer->draws)
            if (draw.material == made[0]->GetFlareMaterial() || draw.material == made[1]->GetFlareMaterial())
                colors.push_back(Color4ub(draw.diffuse.r, draw.diffuse.g, draw.diffuse.b));
        ASSERT_EQ(colors.size(), 2u);
        EXPECT_EQ(colors[0], Color4ub(10, 20, 30));
        // Rebuilt from three channels, as the drawn colours are above, so that the default's alpha
        // plays no part in the comparison.
        const Color4ub byDefault = Thruster::DEFAULT_COLOR;
        EXPECT_EQ(colors[1], Color4ub(byDefault.r, byDefault.g, byDefault.b));

        // A copy of a copy starts from its source's states.
        std::unique_ptr<Model> third(first->MakeInstance());
        EXPECT_EQ(third->GetThrusterStates()[0].color, Color4ub(10, 20, 30));

        // A copy whose "thrusters" node is another than the shared one
        // colours the thrusters under its own.
        Node* own = third->GetRoot()->FindNode("thrusters");
        // The pointer must not be used after this, as the model may have held the last reference.
        ASSERT_TRUE(third->GetRoot()->RemoveChild(own));
        auto* replaced = new Group(s_renderer);
        replaced->SetName("thrusters");
        auto* placement = new MatrixTransform(s_renderer, matrix4x4f::Identity);
        auto* sideways = new Thruster(s_renderer, true, vector3f(), vector3f(1, 0, 0));
        placement->AddChild(sideways);
        replaced->AddChild(placement);
        third->GetRoot()->AddChild(replaced);
        // The colour must go by the node now in this copy's tree. Relying on the shared node would
        // colour the old pair and miss this thruster.
        third->SetThrusterColor(vector3f(1, 0, 0), Color4ub(5, 6, 7));
        EXPECT_EQ(third->GetThrusterStates()[sideways->GetIndex()].color, Color4ub(5, 6, 7));
    }
}

TEST_F(ModelTest, DebugGeometryFollowsTheFlags) {
    auto model = MakeTemplate();
    // The box comes from the collision mesh, which the template lacks, so the flag alone produces
    // nothing to draw.
    model->SetDebugFlags(DEBUG_BBOX);
    EXPECT_EQ(model->GetDebugMesh(), nullptr) << "no collision mesh, no box";
    model->SetDebugFlags(DEBUG_TAGS);
    ASSERT_NE(model->GetDebugMesh(), nullptr);
    // Two tags with three axes each and two ends per line make 2 * 3 * 2 = 12 vertices.
    EXPECT_EQ(model->GetDebugMesh()->GetVertexBuffer()->GetSize(), 12u) << "three axes of two tags";
    model->Render(matrix4x4f::Translation(0, 0, -10));
    // The debug lines are the model's last draw, after its own passes.
    EXPECT_EQ(s_renderer->draws.back().mesh, model->GetDebugMesh());
    model->SetDebugFlags(DEBUG_NONE);
    EXPECT_EQ(model->GetDebugMesh(), nullptr);

    // The visitor adds box lines only for static geometry, and the template consists of groups,
    // transforms and tags.
    Graphics::VertexArray lines(Graphics::POSITION | Graphics::DIFFUSE);
    ModelAABBVisitor visitor(&lines);
    model->GetRoot()->Accept(visitor);
    EXPECT_TRUE(lines.IsEmpty()) << "no static geometry";
}

TEST_F(ModelTest, SavedStateRoundTripsAndDamageIsReported) {
    auto model = MakeTemplate();
    // Progress is a share of the duration, so a zero duration would mean 0 / 0, and NaN has no
    // form in JSON.
    model->GetAnimations().push_back(std::make_unique<Animation>("still", 0.0));
    model->GetAnimations()[0]->SetProgress(0.25);
    model->SetAnimationActive(0, true);
    model->SetPattern(1);
    Json saved = Json::object();
    model->SaveToJson(saved);
    EXPECT_EQ(saved["model"]["animations"], Json::parse("[0.25, 0.0]")) << "no NaN for a zero duration";
    EXPECT_EQ(saved["model"]["activeAnimations"], Json::parse("[true, false]"));
    EXPECT_EQ(saved["model"]["cur_pattern_index"], 1);

    auto loaded = MakeTemplate();
    // The number of animations must match the saved one, or the saved progress would be passed
    // over.
    loaded->GetAnimations().push_back(std::make_unique<Animation>("still", 0.0));
    loaded->LoadFromJson(saved);
    Json again = Json::object();
    loaded->SaveToJson(again);
    EXPECT_EQ(again.dump(), saved.dump());
    // Loading moves the arm to the saved progress but not the tags, so whoever loads a model must
    // update the tag transforms before using them.
    EXPECT_EQ(loaded->FindTagByName("tag_start")->GetGlobalTransform(), matrix4x4f::Identity)
        << "interpolated, tags left for the owner";

    // Without the flags every animation counts as active. The second was inactive until now, so
    // its check shows the default at work.
    Json noFlags = saved;
    noFlags["model"].erase("activeAnimations");
    loaded->LoadFromJson(noFlags);
    EXPECT_TRUE(loaded->IsAnimationActive(0));
    EXPECT_TRUE(loaded->IsAnimationActive(1));

    // One progress value for two animations is a mismatch, not damage: the values are dropped as a
    // whole, so 0.25 stays and 0.75 is not used, and loading goes on.
    Json short1 = saved;
    short1["model"]["animations"] = Json::parse("[0.75]");
    short1["model"]["cur_pattern_index"] = 0;
    loaded->LoadFromJson(short1);
    EXPECT_EQ(loaded->GetAnimations()[0]->GetProgress(), 0.25) << "kept";
    EXPECT_EQ(loaded->GetPatternIndex(), 0u) << "the pattern still restored";

    // A fraction is cut, not rounded: 1.9 gives 1. Rounded to 2 it would be out of range and the
    // index would still be 0 from the step before.
    Json fraction = saved;
    fraction["model"]["cur_pattern_index"] = 1.9;
    loaded->LoadFromJson(fraction);
    EXPECT_EQ(loaded->GetPatternIndex(), 1u);
    // A boolean is taken as a number, so false selects pattern 0 in place of the 1 set above.
    Json boolean = saved;
    boolean["model"]["cur_pattern_index"] = false;
    loaded->LoadFromJson(boolean);
    EXPECT_EQ(loaded->GetPatternIndex(), 0u);
    Json tooFar = saved;
    tooFar["model"]["cur_pattern_index"] = 5;
    loaded->LoadFromJson(tooFar);
    EXPECT_EQ(loaded->GetPatternIndex(), 0u);

    // Wrong types and missing required keys throw, unlike the tolerated cases above. The flags may
    // be left out altogether, but when present they must be booleans and, with a matching progress
    // list, as many as there are animations.
    const char* corrupt[] = {
        R"([])",
        R"({})",
        R"({"model": 5})",
        R"({"model": {"activeAnimations": [], "cur_pattern_index": 0}})",
        R"({"model": {"animations": {}, "cur_pattern_index": 0}})",
        R"({"model": {"animations": ["x", 0], "cur_pattern_index": 0}})",
        R"({"model": {"animations": [0, 0], "activeAnimations": [1, 0], "cur_pattern_index": 0}})",
        R"({"model": {"animations": [0, 0], "activeAnimations": [true], "cur_pattern_index": 0}})",
        R"({"model": {"animations": [0, 0]}})",
        R"({"model": {"animations": [0, 0], "cur_pattern_index": "1"}})",
    };
    for (const char* text : corrupt)
        EXPECT_THROW(loaded->LoadFromJson(Json::parse(text)), SavedGameCorruptException) << text;
}

using InstancedGeometry = SceneGraphTest;

TEST_F(InstancedGeometry, TheInstanceBufferGrowsOnlyWhenItMustAndMaterialsAreMadeOnce) {
    RefCountedPtr<StaticGeometry> geometry(new StaticGeometry(s_renderer));
    TestLoader loader(s_renderer);
    const uint32_t attribs = Graphics::POSITION | Graphics::NORMAL | Graphics::UV0;
    for (int mesh = 0; mesh < 2; mesh++) {
        // Three vertices of 32 bytes each: 12 for the position, 12 for the normal and 8 for the
        // texture coordinates.
        RefCountedPtr<Graphics::VertexBuffer> vb(
            s_renderer->CreateVertexBuffer(Graphics::BUFFER_USAGE_STATIC, 3, 32));
        RefCountedPtr<Graphics::IndexBuffer> ib(
            s_renderer->CreateIndexBuffer(3, Graphics::BUFFER_USAGE_STATIC, true));
        geometry->AddMesh(attribs, vb, ib, MakeModelMaterial(s_renderer, false));
    }
    // From here the list holds only the buffers that the instanced draws make.
    s_renderer->dynamicBuffers.clear();
    RenderData rd;
    Graphics::Material* firstMaterials[2] = {};
    // 10 makes a buffer, 5 fits into it, and 20 outgrows it. The check after the loop therefore
    // expects two buffers, of 10 and 20, which also shows that both meshes use the same one.
    for (size_t count : {10u, 5u, 20u}) {
        SCOPED_TRACE(count);
        s_renderer->draws.clear();
        geometry->Render(std::vector<matrix4x4f>(count, matrix4x4f::Identity), &rd);
        ASSERT_EQ(s_renderer->draws.size(), 2u);
        for (int mesh = 0; mesh < 2; mesh++) {
            const WatchingRenderer::Draw& draw = s_renderer->draws[size_t(mesh)];
            EXPECT_EQ(draw.instances, count);
            ASSERT_EQ(draw.buffers.size(), 2u);
            EXPECT_EQ(draw.buffers[0], geometry->GetMeshAt(unsigned(mesh)).vertexBuffer.Get());
            // The mesh's own material was made without instancing, so the instanced draw needs a
            // second one derived from it.
            EXPECT_TRUE(draw.material->GetDescriptor().instancing);
            // Remembered at the first count and compared at the later ones, so making materials
            // again on each draw would be noticed.
            if (!firstMaterials[mesh])
                firstMaterials[mesh] = draw.material;
            EXPECT_EQ(draw.material, firstMaterials[mesh]);
        }
    }
    EXPECT_EQ(s_renderer->dynamicBuffers, (std::vector<uint32_t>{10, 20}));

    // What the model changes on its materials later reaches the instanced draws.
    geometry->GetMeshAt(1).material->diffuse = Color4ub(1, 2, 3, 4);
    s_renderer->draws.clear();
    geometry->Render(std::vector<matrix4x4f>(2, matrix4x4f::Identity), &rd);
    ASSERT_EQ(s_renderer->draws.size(), 2u);
    EXPECT_EQ(s_renderer->draws[1].diffuse, Color4ub(1, 2, 3, 4));
    EXPECT_EQ(s_renderer->draws[0].diffuse, Color4ub(255, 255, 255, 255));
    CloneCache cache;
    RefCountedPtr<Node> copy(geometry->Clone(&cache));
    s_renderer->draws.clear();
    copy->Render(std::vector<matrix4x4f>(3, matrix4x4f::Identity), &rd);
    ASSERT_EQ(s_renderer->draws.size(), 2u);
    EXPECT_NE(s_renderer->draws[0].material, firstMaterials[0]) << "a copy makes its own instance materials";
    s_renderer->draws.clear();
    // Geometry without meshes is valid and must simply draw nothing.
    RefCountedPtr<StaticGeometry> empty(new StaticGeometry(s_renderer));
    empty->Render(matrix4x4f::Translation(0, 0, 0), &rd);
    EXPECT_TRUE(s_renderer->draws.empty());
}

} // namespace
