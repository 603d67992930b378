/*
 * Checks keyframe animations on small scenes built in memory: interpolation between keys,
 * degenerate keys and durations, copying and retargeting by node name, and the choice of
 * animations a model runs. The tests set a progress, have the animation or the model apply it, and
 * read the outcome from the transform of the node "arm". Most of them start from Rig, while the
 * model test builds a tree of its own with a tag below the arm.
 */
#include "scenegraph/Animation.h"
#include "scenegraph/MatrixTransform.h"
#include "scenegraph/Model.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace SceneGraph;

namespace {

// One transform under a root, moved by a two-second animation. Key times are in seconds but
// progress is a fraction of the duration, so progress 0.25 means 0.5 s. The arm is a plain
// pointer, kept alive by the root that holds it.
struct Rig {
    RefCountedPtr<Group> root{new Group(nullptr)};
    MatrixTransform* arm = new MatrixTransform(nullptr, matrix4x4f::Identity);
    Animation animation{"wave", 2.0};

    Rig() {
        arm->SetName("arm");
        root->AddChild(arm);
        AnimationChannel channel(arm);
        channel.positionKeys = {{0.0, {0, 0, 0}}, {1.0, {2, 0, 0}}, {2.0, {2, 4, 0}}};
        // Quaternions are given w first: from no turn to a half turn about z, so the middle of the
        // animation is a quarter turn.
        channel.rotationKeys = {{0.0, Quaternionf(1, 0, 0, 0)}, {2.0, Quaternionf(0, 0, 0, 1)}};
        channel.scaleKeys = {{0.0, {1, 1, 1}}, {2.0, {3, 1, 1}}};
        animation.GetChannels().push_back(channel);
    }
    vector3f Position() const { return arm->GetTransform().GetTranslate(); }
};

TEST(Animation, KeysAreInterpolatedAtTheCurrentTime) {
    Rig rig;
    // At progress 0.75 the time is 1.5 s: halfway between the last two position keys, (2, 2, 0);
    // three quarters of the half turn, 135 degrees; and x scale 2.5, giving -2.5 * 0.7071.
    // Progress -0.2 counts as 0 and 1.5 as 1.
    const struct {
        double progress;
        vector3f position;
        float xAxisX; // first column's x: cos of the turn about z times the x scale
    } cases[] = {
        {-0.2, {0, 0, 0}, 1.0f}, {0.25, {1, 0, 0}, 1.5f * 0.70710677f},
        {0.5, {2, 0, 0}, 0.0f},  {0.75, {2, 2, 0}, -2.5f * 0.70710677f},
        {1.5, {2, 4, 0}, -3.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.progress);
        rig.animation.SetProgress(c.progress);
        rig.animation.Interpolate();
        EXPECT_NEAR((rig.Position() - c.position).Length(), 0.0f, 1e-5f);
        EXPECT_NEAR(rig.arm->GetTransform()[0], c.xAxisX, 1e-5f);
    }
    EXPECT_EQ(rig.animation.GetProgress(), 1.0) << "clamped";
}

TEST(Animation, OddKeysAndDurationsStayFinite) {
    Rig rig;
    AnimationChannel& channel = rig.animation.GetChannels()[0];
    // The span between these keys is zero, so dividing by it would give no finite fraction.
    channel.positionKeys = {{1.0, {5, 0, 0}}, {1.0, {9, 0, 0}}}; // two keys at one time
    channel.rotationKeys = {{0.5, Quaternionf(0.70710677f, 0.70710677f, 0, 0)}};
    channel.scaleKeys.clear();
    // Half of two seconds is exactly 1.0 s, the time of both position keys.
    rig.animation.SetProgress(0.5);
    rig.animation.Interpolate();
    EXPECT_EQ(rig.Position(), vector3f(9, 0, 0)) << "past both keys: the last";
    rig.animation.SetProgress(0.0);
    rig.animation.Interpolate();
    EXPECT_EQ(rig.Position(), vector3f(5, 0, 0)) << "before both: the first";
    // The key is a quarter turn about x, which puts sin 90 = 1 in element 6; it lies at 0.5 s, yet
    // holds at time 0 as well.
    EXPECT_NEAR(rig.arm->GetTransform()[6], 1.0f, 1e-6f) << "one rotation key rules at any time";

    Animation still("still", 0.0);
    EXPECT_EQ(still.GetProgress(), 0.0) << "no NaN from a zero duration";
    // NaN fails every comparison, so a clamp made of plain comparisons could let it through.
    still.SetProgress(std::nan(""));
    EXPECT_EQ(still.GetProgress(), 0.0);

    // Scale keys without rotation keys leave the node alone.
    Rig scaled;
    scaled.animation.GetChannels()[0].rotationKeys.clear();
    // Without position keys, only the scale keys (3 along x at the end) could take the matrix away
    // from identity.
    scaled.animation.GetChannels()[0].positionKeys.clear();
    scaled.animation.SetProgress(1.0);
    scaled.animation.Interpolate();
    EXPECT_EQ(scaled.arm->GetTransform(), matrix4x4f::Identity);
}

TEST(Animation, ACopyStartsAtZeroAndFindsItsTargetsByName) {
    Rig rig;
    rig.animation.SetProgress(0.5);
    Animation copy(rig.animation);
    EXPECT_EQ(copy.GetProgress(), 0.0);
    // Copying alone keeps the original's node; only UpdateChannelTargets moves the channel to
    // another tree.
    EXPECT_EQ(copy.GetChannels()[0].node, rig.arm);

    RefCountedPtr<Group> other(new Group(nullptr));
    auto* newArm = new MatrixTransform(nullptr, matrix4x4f::Identity);
    newArm->SetName("arm");
    other->AddChild(newArm);
    copy.GetChannels().push_back(AnimationChannel(nullptr)); // stays without a target
    copy.UpdateChannelTargets(other.Get());
    EXPECT_EQ(copy.GetChannels()[0].node, newArm);
    EXPECT_EQ(copy.GetChannels()[1].node, nullptr);

    RefCountedPtr<Group> wrongKind(new Group(nullptr));
    // The name matches but the type does not. The channel must end with no target rather than keep
    // newArm, which belongs to the other tree.
    auto* notATransform = new Group(nullptr);
    notATransform->SetName("arm");
    wrongKind->AddChild(notATransform);
    copy.UpdateChannelTargets(wrongKind.Get());
    EXPECT_EQ(copy.GetChannels()[0].node, nullptr);
    copy.SetProgress(1.0);
    copy.Interpolate(); // channels without targets are skipped
}

TEST(Animation, ModelsInterpolateOnlyActiveAnimationsFlaggedModulo32) {
    Model model(nullptr, "rig");
    auto* arm = new MatrixTransform(nullptr, matrix4x4f::Identity);
    arm->SetName("arm");
    model.GetRoot()->AddChild(arm);
    auto* tag = new Tag(nullptr, matrix4x4f::Identity);
    ASSERT_TRUE(model.AddTag("tag_tip", arm, tag));
    // One animation more than there are flags, so 32 falls on flag 0. Each puts the arm at x equal
    // to its own index, which tells which one was applied last.
    for (int i = 0; i < 33; i++) {
        auto animation = std::make_unique<Animation>("a" + std::to_string(i), 1.0);
        AnimationChannel channel(arm);
        channel.positionKeys = {{0.0, {float(i), 0, 0}}, {1.0, {float(i), 1, 0}}};
        animation->GetChannels().push_back(channel);
        model.GetAnimations().push_back(std::move(animation));
    }
    EXPECT_EQ(model.FindAnimation("a7"), model.GetAnimations()[7].get());
    // The whole name must match, though every animation's name begins with "a".
    EXPECT_EQ(model.FindAnimation("a"), nullptr);
    EXPECT_EQ(model.GetAnimationIndex(model.GetAnimations()[32].get()), 32u);
    Animation stranger("x", 1.0);
    EXPECT_EQ(model.GetAnimationIndex(&stranger), 0xFFFFFFFFu);

    model.UpdateAnimations();
    EXPECT_EQ(arm->GetTransform(), matrix4x4f::Identity) << "nothing active, nothing moves";

    model.SetAnimationActive(33, true); // past the list: nothing
    // 33 modulo 32 is 1, so flag 1 would be set if the index were not first checked against the
    // list.
    EXPECT_FALSE(model.IsAnimationActive(1));
    model.SetAnimationActive(32, true); // shares flag 0 with animation 0
    EXPECT_TRUE(model.IsAnimationActive(0));
    model.UpdateAnimations();
    EXPECT_EQ(arm->GetTransform().GetTranslate(), vector3f(32, 0, 0)) << "0, then 32, in order";
    EXPECT_EQ(tag->GetGlobalTransform().GetTranslate(), vector3f(32, 0, 0)) << "tags follow";

    // This clears the flag shared by 0 and 32, so nothing is active and whatever moves next is the
    // work of InitAnimations.
    model.SetAnimationActive(0, false);
    // Animation 5 would now leave y at 1, but the later ones, still at progress 0, overwrite it.
    model.GetAnimations()[5]->SetProgress(1.0);
    model.InitAnimations();
    EXPECT_EQ(arm->GetTransform().GetTranslate(), vector3f(32, 0, 0))
        << "every animation once, the last wins";
    EXPECT_EQ(tag->GetGlobalTransform().GetTranslate(), vector3f(32, 0, 0));
}

} // namespace
