/*
 * These tests cover three kinds of node whose drawing depends on the view: detail levels,
 * billboards and thrusters. Detail levels turn distance into a size on screen and pass the
 * transform to one child, which a recording leaf node makes visible to the test. Billboards append
 * a point to a vertex array given to them. Thrusters keep their brightness in state supplied with
 * the render data, so it builds up or fades from one Render call to the next. The field of view is
 * global, and the test that changes it puts it back.
 */
#include "SceneGraphTest.h"

#include "core/SceneGraphLoadingError.h"
#include "graphics/Graphics.h"
#include "scenegraph/Billboard.h"
#include "scenegraph/LOD.h"
#include "scenegraph/Thruster.h"

#include <cmath>

using namespace SceneGraph;

namespace {

// A leaf that notes the transforms it was drawn with.
class ThrusterProbe : public Node {
public:
    // The probe never draws anything itself, so it can do without a renderer.
    ThrusterProbe() : Node(nullptr) {}
    // Only the Node part is taken from the source. The two records start empty in a copy, so a
    // clone reports its own draws alone.
    ThrusterProbe(const ThrusterProbe& source, CloneCache* cache) : Node(source, cache) {}
    Node* Clone(CloneCache* cache) override { return new ThrusterProbe(*this, cache); }
    // The single and the list overload write to separate records, so a test can tell which of the
    // two paths the parent used.
    void Render(const matrix4x4f& t, const RenderData*) override { singles.push_back(t); }
    void Render(const std::vector<matrix4x4f>& list, const RenderData*) override { lists.push_back(list); }
    // One entry for each single draw, in call order.
    std::vector<matrix4x4f> singles;
    // One entry for each list draw, holding the whole list, so both the number of calls and the
    // order of instances can be checked.
    std::vector<std::vector<matrix4x4f>> lists;
};

using LodTest = SceneGraphTest;

// Sizes {100, 500}, window height 1080, model radius 10, field-of-view
// factor 1: the screen size is 10800 / distance. From model_tables.py.
TEST_F(LodTest, TheLevelFollowsTheSizeOnScreen) {
    // The factor is global state that other tests read too, so it is saved here and set again at
    // the end.
    const float previousFov = Graphics::GetFovFactor();
    // SetFov takes degrees and the factor is 2 tan(fov / 2). Solving for a factor of 1 gives an
    // angle of about 53.13 degrees.
    Graphics::SetFov(float(2.0 * std::atan(0.5) * 180.0 / M_PI)); // 2 tan(fov / 2) = 1
    ASSERT_NEAR(Graphics::GetFovFactor(), 1.0f, 1e-6f);
    // The switch lies at distance 108, where the screen size is exactly 100. At 108.1 it is about
    // 99.9 and level 0 is used. Level 1 also serves sizes above 500, such as 10800 at distance 1,
    // because there is no higher level.
    const struct {
        float distance;
        int level;
    } cases[] = {
        {1.0f, 1},   {100.0f, 1}, {107.9f, 1},  {108.0f, 1},
        {108.1f, 0}, {216.0f, 0}, {1000.0f, 0}, {5000.0f, 0},
    };
    RefCountedPtr<LOD> lod(new LOD(s_renderer));
    // The raw pointers are for reading the records. The nodes stay alive because the LOD node
    // holds them as children.
    ThrusterProbe* children[2] = {new ThrusterProbe(), new ThrusterProbe()};
    lod->AddLevel(100.0f, children[0]);
    lod->AddLevel(500.0f, children[1]);
    RenderData rd;
    rd.modelRadius = 10.0f;
    std::vector<matrix4x4f> all;
    std::vector<matrix4x4f> expected[2];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        // The counts are taken before each draw, so the checks show that the chosen child gained
        // one entry and the other none.
        const size_t before[2] = {children[0]->singles.size(), children[1]->singles.size()};
        lod->Render(matrix4x4f::Translation(0, 0, -c.distance), &rd);
        EXPECT_EQ(children[c.level]->singles.size(), before[c.level] + 1);
        EXPECT_EQ(children[1 - c.level]->singles.size(), before[1 - c.level]);
        all.push_back(matrix4x4f::Translation(0, 0, -c.distance));
        // The transforms are also sorted by expected level, to be compared with what the list
        // overload hands to each child below.
        expected[c.level].push_back(all.back());
    }
    // Every instance goes to its own level's child, each child drawn once.
    lod->Render(all, &rd);
    for (int level = 0; level < 2; level++) {
        ASSERT_EQ(children[level]->lists.size(), 1u);
        // Instances keep their relative order within a level: the first four of the list go to
        // level 1 and the last four to level 0.
        EXPECT_EQ(children[level]->lists[0], expected[level]);
    }
    // The choice falls on the first level whose size is greater than the size on screen, or on the
    // last level if there is none. So 499 picks level 1 because 500 is greater, and 500 picks it
    // as the last one left.
    EXPECT_EQ(LOD::ChooseLevel({100, 500}, 50.0f), 0u);
    EXPECT_EQ(LOD::ChooseLevel({100, 500}, 100.0f), 1u) << "100 is not greater than 100";
    EXPECT_EQ(LOD::ChooseLevel({100, 500}, 499.0f), 1u);
    EXPECT_EQ(LOD::ChooseLevel({100, 500}, 500.0f), 1u);
    // The saved value is a factor and not an angle, so it is turned back into degrees by the
    // inverse formula.
    Graphics::SetFov(float(2.0 * std::atan(previousFov / 2.0) * 180.0 / M_PI));
}

TEST_F(LodTest, LevelsAreNamedAfterTheirSizeAndNegativeSizesWrap) {
    RefCountedPtr<LOD> lod(new LOD(s_renderer));
    auto* unnamed = new ThrusterProbe();
    auto* named = new ThrusterProbe();
    named->SetName("detail");
    // Name and stored size treat the fraction differently: the name is rounded to 63, while the
    // size is cut to 62.
    lod->AddLevel(62.9f, unnamed);
    lod->AddLevel(-3.7f, named);
    // A null child adds neither a child nor a size, so the two lists stay the same length.
    lod->AddLevel(10.0f, nullptr);
    EXPECT_EQ(unnamed->GetName(), "63") << "printed with no decimals";
    EXPECT_EQ(named->GetName(), "detail");
    // -3.7 is cut to -3 and then stored as unsigned, which gives 4294967293.
    EXPECT_EQ(lod->GetPixelSizes(), (std::vector<uint32_t>{62, uint32_t(-3)}));
    EXPECT_EQ(lod->GetNumChildren(), 2u);
}

// A damaged file may give more sizes than children: only children that
// exist are drawn, the last one for levels that have none.
TEST_F(LodTest, SizesWithoutChildrenDrawOnlyExistingChildren) {
    // The stream holds the number of sizes and then the sizes, but no children, so the loaded node
    // knows three levels and has nothing to draw for them.
    Serializer::Writer w;
    w.Int32(3);
    for (uint32_t size : {100u, 200u, 300u})
        w.Int32(size);
    Serializer::Reader reader(w.GetData());
    TestLoader loader(s_renderer);
    NodeDatabase db;
    // The database holds only pointers, so the reader and loader have to outlive the call to Load.
    db.reader = &reader;
    db.loader = &loader;
    RefCountedPtr<LOD> lod(LOD::Load(db));
    RenderData rd;
    rd.modelRadius = 1.0f;
    lod->Render(matrix4x4f::Translation(0, 0, -1), &rd); // nothing to draw, nothing read
    auto* only = new ThrusterProbe();
    lod->AddChild(only);
    lod->Render(matrix4x4f::Translation(0, 0, -1e-3f), &rd); // level 2 asked for
    // The first instance asks for level 2 and the far one for level 0. Both end up at the only
    // child, which must get them together in one list call and not once per level.
    lod->Render({matrix4x4f::Translation(0, 0, -1e-3f), matrix4x4f::Translation(0, 0, -1e6f)}, &rd);
    // The draw made before the child was added left no record, so only the one after it counts.
    EXPECT_EQ(only->singles.size(), 1u);
    ASSERT_EQ(only->lists.size(), 1u);
    EXPECT_EQ(only->lists[0].size(), 2u);
}

// From model_tables.py: factor = height / distance within [1, 15].
TEST_F(LodTest, BillboardsScaleWithDistanceWithinBounds) {
    // The bounds take over at 72 and at 1080, since 1080 / 72 = 15 and 1080 / 1080 = 1. Distance 0
    // must give the upper bound in spite of the division.
    const struct {
        float distance, factor;
    } cases[] = {{0.0f, 15.0f},
                 {10.0f, 15.0f},
                 {72.0f, 15.0f},
                 {100.0f, 10.800000190734863f},
                 {1000.0f, 1.0800000429153442f},
                 {1080.0f, 1.0f},
                 {5000.0f, 1.0f}};
    for (const auto& c : cases)
        EXPECT_EQ(Billboard::SizeFactor(1080, c.distance), c.factor) << c.distance;

    // A billboard makes no draw call of its own. It appends one point to this array, which it
    // refers to by pointer, so the array must live as long as the node and its copies.
    Graphics::VertexArray points(Graphics::POSITION | Graphics::NORMAL);
    RefCountedPtr<Billboard> billboard(new Billboard(&points, s_renderer, 2.0f));
    billboard->SetUVOffset(vector2f(0.25f, 0.5f));
    RenderData rd;
    billboard->Render(matrix4x4f::Translation(0, 0, -1000), &rd);
    ASSERT_EQ(points.GetNumVerts(), 1u);
    EXPECT_EQ(points.position[0], vector3f(0, 0, -1000));
    // The normal is used as a carrier: x and y hold the UV offset and z holds the size.
    EXPECT_EQ(points.normal[0].x, 0.25f);
    EXPECT_EQ(points.normal[0].y, 0.5f);
    // The size is the field-of-view factor times the billboard's size 2 times the distance factor
    // 1080 / 1000.
    EXPECT_FLOAT_EQ(points.normal[0].z, Graphics::GetFovFactor() * 2.0f * 1.08f);
    CloneCache cache;
    RefCountedPtr<Node> copy(billboard->Clone(&cache));
    copy->Render(matrix4x4f::Translation(0, 0, -1000), &rd);
    // The copy writes to the same array as its source, so its point comes second.
    ASSERT_EQ(points.GetNumVerts(), 2u);
    EXPECT_EQ(points.normal[1].x, 0.0f) << "a copy starts at UV offset 0";
}

using ThrusterTest = SceneGraphTest;

TEST_F(ThrusterTest, BrightnessFollowsThePowerTheThrustAsks) {
    // The thruster points along -z. Its power is the part of the thrust that goes against that
    // direction, so a thrust of +z asks for full power.
    RefCountedPtr<Thruster> linear(new Thruster(s_renderer, true, vector3f(0, 0, 5), vector3f(0, 0, -1)));
    ThrusterState state;
    RenderData rd;
    // The render data refers to the state and does not copy it, so the brightness can be read from
    // the local variable after each draw.
    rd.thrusters = {&state, 1};
    rd.linearThrust = vector3f(0, 0, 1);
    EXPECT_EQ(linear->Power(rd), 1.0f);
    linear->Render(matrix4x4f::Translation(0, 0, -20), &rd);
    // Each draw moves the brightness a fifth of the way towards the power: from 0 to 0.2, then 0.2
    // + 0.2 x 0.8 = 0.36.
    EXPECT_FLOAT_EQ(state.brightness, 0.2f);
    linear->Render(matrix4x4f::Translation(0, 0, -20), &rd);
    EXPECT_FLOAT_EQ(state.brightness, 0.36f);

    // Without thrust it fades by 0.8 a frame and stops drawing below 0.01.
    rd.linearThrust = vector3f();
    int drawnFrames = 0;
    for (int frame = 0; frame < 30; frame++) {
        const size_t before = s_renderer->draws.size();
        linear->Render(matrix4x4f::Translation(0, 0, -20), &rd);
        const bool drawn = s_renderer->draws.size() > before;
        // The state is updated before the decision to draw, so the brightness read after the call
        // is the one that decided it.
        EXPECT_EQ(drawn, state.brightness >= 0.01f) << frame;
        drawnFrames += drawn;
    }
    // The first frame already shows 0.288. After 16 frames the value is about 0.0101, and after 17
    // about 0.0081.
    EXPECT_EQ(drawnFrames, 16) << "0.36 x 0.8^n stays at or above 0.01 for 16 frames";

    // An angular thruster at +x pushing along +y turns the model about z.
    RefCountedPtr<Thruster> angular(new Thruster(s_renderer, false, vector3f(1, 0, 0), vector3f(0, 1, 0)));
    // Only the z part of the angular thrust counts here, and a negative one gives 0. The third
    // case shows that this thruster answers linear thrust too and takes the larger of the two,
    // 0.5, and not the sum of 0.8.
    const struct {
        vector3f linear, angular;
        float power;
    } cases[] = {
        {{0, 0, 0}, {0.1f, 0.2f, 0.7f}, 0.7f},
        {{0, 0, 0}, {0.1f, 0.2f, -0.7f}, 0.0f},
        {{0, -0.5f, 0}, {0, 0, 0.3f}, 0.5f},
        {{0, 0, 0}, {0.9f, 0.9f, 0.0f}, 0.0f},
    };
    for (const auto& c : cases) {
        rd.linearThrust = c.linear;
        rd.angularThrust = c.angular;
        EXPECT_FLOAT_EQ(angular->Power(rd), c.power);
    }
}

// From model_tables.py: each thruster flickers at its own rate, the same in every run.
TEST_F(ThrusterTest, FlickerFollowsPositionAndTime) {
    // At time 0 all four positions give 0. At 0.1 they have already drifted apart, to 31, 45, 194
    // and 3.
    const struct {
        vector3f position;
        double time;
        int flicker;
    } cases[] = {
        {{0, 0, 0}, 0.0, 0},
        {{0, 0, 0}, 0.1, 31},
        {{0, 0, 0}, 1.0, 221},
        {{0, 0, 0}, 12.345, 42},
        {{0, 0, 0}, 1000.5, 129},
        {{1, 2, 3}, 0.0, 0},
        {{1, 2, 3}, 0.1, 45},
        {{1, 2, 3}, 1.0, 96},
        {{1, 2, 3}, 12.345, 136},
        {{1, 2, 3}, 1000.5, 39},
        {{-4.5f, 0.25f, 7}, 0.0, 0},
        {{-4.5f, 0.25f, 7}, 0.1, 194},
        {{-4.5f, 0.25f, 7}, 1.0, 164},
        {{-4.5f, 0.25f, 7}, 12.345, 176},
        {{-4.5f, 0.25f, 7}, 1000.5, 42},
        {{10, -3, 0.5f}, 0.0, 0},
        {{10, -3, 0.5f}, 0.1, 3},
        {{10, -3, 0.5f}, 1.0, 46},
        {{10, -3, 0.5f}, 12.345, 158},
        {{10, -3, 0.5f}, 1000.5, 10},
    };
    for (const auto& c : cases)
        EXPECT_EQ(int(Thruster::Flicker(c.position, c.time)), c.flicker)
            << c.position.x << ", " << c.position.y << ", " << c.position.z << " at " << c.time;
}

TEST_F(ThrusterTest, DrawsFlareAndGlowWithTheirOwnColoursAndFade) {
    RefCountedPtr<Thruster> thruster(new Thruster(s_renderer, true, vector3f(1, 2, 3), vector3f(0, 0, 1)));
    // The drawing model's states: this thruster's is the second.
    ThrusterState states[2];
    states[1].color = Color4ub(10, 20, 30, 40);
    // The index picks the entry of the render data's states that this thruster reads and updates.
    thruster->SetIndex(1);
    // p, the point behind the nozzle in view space, against v, the view
    // transform's third row with z negated: parallel in front of the eye
    // (s = 1, all glow), opposite behind it (s clamped to 0, all flare).
    const struct {
        matrix4x4f transform;
        int glowAlpha;
    } views[] = {{matrix4x4f::Translation(0, 0, -10), 255}, {matrix4x4f::Translation(0, 0, 10), 0}};
    RenderData rd;
    rd.thrusters = states;
    rd.linearThrust = vector3f(0, 0, -1);
    rd.time = 1.0;
    for (const auto& view : views) {
        s_renderer->draws.clear();
        // The brightness carries on between draws and between the two views. It reaches about 0.67
        // after the first five draws and about 0.89 after ten.
        for (int i = 0; i < 5; i++)
            thruster->Render(view.transform, &rd);
        // Each draw adds the flare first and then the glow. Entries 8 and 9 belong to the fifth
        // draw, the only one whose brightness matches the state as it is now.
        ASSERT_EQ(s_renderer->draws.size(), 10u);
        const WatchingRenderer::Draw& flare = s_renderer->draws[8];
        const WatchingRenderer::Draw& glow = s_renderer->draws[9];
        EXPECT_EQ(flare.material, thruster->GetFlareMaterial());
        EXPECT_EQ(glow.material, thruster->GetGlowMaterial());
        EXPECT_EQ(flare.transform, view.transform);
        const uint8_t red = uint8_t(std::clamp(states[1].brightness * 255.0f, 0.0f, 255.0f));
        for (const auto* draw : {&flare, &glow}) {
            EXPECT_EQ(draw->emissive.r, red);
            // The emissive alpha carries the flicker for the thruster's own position and the
            // render time, not an opacity.
            EXPECT_EQ(draw->emissive.a, Thruster::Flicker(vector3f(1, 2, 3), 1.0));
            // Red and blue come from the state's colour, but its alpha of 40 is not passed on. The
            // fade between flare and glow takes its place.
            EXPECT_EQ(draw->diffuse.r, 10);
            EXPECT_EQ(draw->diffuse.b, 30);
        }
        EXPECT_EQ(int(glow.diffuse.a), view.glowAlpha);
        // The two alphas add up to 255, so one part fades in as the other fades out.
        EXPECT_EQ(int(flare.diffuse.a), 255 - view.glowAlpha);
    }

    EXPECT_EQ(states[0].brightness, 0.0f) << "another thruster's state is left alone";

    // A copy shares the materials and draws with the state at the same index.
    CloneCache cache;
    RefCountedPtr<Node> copyNode(thruster->Clone(&cache));
    auto* copy = static_cast<Thruster*>(copyNode.Get());
    EXPECT_EQ(copy->GetFlareMaterial(), thruster->GetFlareMaterial());
    EXPECT_EQ(copy->GetIndex(), 1u);

    // A thruster past the states of the render data draws nothing.
    s_renderer->draws.clear();
    // With one state the valid index is 0, while the copy kept index 1.
    rd.thrusters = {states, 1};
    copy->Render(matrix4x4f::Translation(0, 0, -10), &rd);
    EXPECT_TRUE(s_renderer->draws.empty());
    // The full set is needed again, because the copy has to draw once more below.
    rd.thrusters = states;

    // The shared meshes go before the renderer does, and come back when needed.
    Thruster::ReleaseSharedMeshes();
    s_renderer->GetCommandList()->Reset();
    s_renderer->draws.clear();
    copy->Render(matrix4x4f::Translation(0, 0, -10), &rd);
    // The thrust is still on and the state still bright, so the copy draws its flare and glow with
    // meshes made anew.
    ASSERT_EQ(s_renderer->draws.size(), 2u);
    EXPECT_NE(s_renderer->draws[0].mesh, nullptr);
}

} // namespace
