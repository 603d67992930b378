/*
 * Tests bodies that carry a model and its collision geometry: the geom has to follow the body's
 * frame, position, orientation and flags, contacts have to reach the collision response, and a
 * saved body has to come back whole. The fixture provides a model cache through the global
 * pointer, and the tests create the frames they need. A body gets its model first and then its
 * frame, after which moves and steps are expected to show in the geom at once. Bodies are locals
 * and end before TearDown deletes the frames and the cache.
 */
#include <gtest/gtest.h>

#include "../scenegraph/SceneGraphTest.h"
#include "WorldTestBodies.h"
#include "collision/CollisionSpace.h"
#include "collision/Geom.h"
#include "core/SavedGameCorruptException.h"
#include "scenegraph/FindModel.h"
#include "scenegraph/Model.h"
#include "scenegraph/ModelCache.h"
#include "world/Space.h"

namespace {

// Model bodies over the shipped "cargo" model, through the model cache.
class ModelBodyTest : public SceneGraphTest {
protected:
    void SetUp() override {
        SceneGraphTest::SetUp();
        Frame::DeleteFrames();
        m_cache = std::make_unique<ModelCache>(s_renderer);
        Cv::modelCache = m_cache.get();
    }
    void TearDown() override {
        Frame::DeleteFrames();
        // The global is cleared before the cache is freed, so it never points at a deleted cache.
        Cv::modelCache = nullptr;
        m_cache.reset();
        SceneGraphTest::TearDown();
    }
    std::unique_ptr<ModelCache> m_cache;
};

} // namespace

TEST_F(ModelBodyTest, GeomsFollowTheBodyAndItsFrames) {
    const FrameId root = Frame::CreateFrame(FrameId::Invalid, "root", 0, 1e30);
    const FrameId child = Frame::CreateFrame(root, "child", 0, 1e4);
    TestDynamic a, b;
    a.SetModel("cargo");
    b.SetModel("cargo");
    ASSERT_NE(a.GetModel(), nullptr);
    ASSERT_NE(a.GetGeom(), nullptr);
    // The crate's collision box is 0.6 m each way from its centre.
    EXPECT_NEAR(a.GetPhysRadius(), std::sqrt(3 * 0.36), 1e-5);
    EXPECT_NEAR(a.GetClipRadius(), double(a.GetModel()->GetDrawClipRadius()), 0.0);
    // The body uses the cached model's own collision mesh, so bodies of one model share it.
    EXPECT_EQ(a.GetCollMesh().Get(), m_cache->FindModel("cargo")->GetCollisionMesh());
    a.SetFrame(root);
    b.SetFrame(root);
    // Bodies in one frame have groups of their own, and changing frame gives the geom a new group.
    EXPECT_NE(a.GetGeom()->GetGroup(), b.GetGeom()->GetGroup());
    const int group = a.GetGeom()->GetGroup();
    a.SwitchToFrame(child);
    EXPECT_NE(a.GetGeom()->GetGroup(), group);

    a.SetPosition(vector3d(10, 0, 0));
    EXPECT_EQ(a.GetGeom()->GetPosition(), vector3d(10, 0, 0));
    a.SetColliding(false);
    EXPECT_FALSE(a.GetGeom()->IsEnabled());
    a.SetStatic(true);
    // The second call meets a body that is already static and must leave it so.
    a.SetStatic(true);
    EXPECT_TRUE(a.IsStatic());
}

namespace {

// The geom's placement is the body's, element for element: the body's
// orientation in the upper left, its position as the translation.
void ExpectGeomAtBody(const ModelBody& body) {
    const matrix4x4d t = body.GetGeom()->GetTransform();
    const matrix3x3d& o = body.GetOrient();
    for (int row = 0; row < 3; row++)
        for (int col = 0; col < 3; col++)
            EXPECT_EQ(t[col * 4 + row], o[row * 3 + col]) << row << "," << col;
    EXPECT_EQ(t.GetTranslate(), body.GetPosition());
    EXPECT_EQ(body.GetGeom()->GetPosition(), body.GetPosition());
}

} // namespace

TEST_F(ModelBodyTest, GeomsTurnAndMoveWithEachStep) {
    const FrameId root = Frame::CreateFrame(FrameId::Invalid, "root", 0, 1e30);
    TestDynamic a;
    a.SetModel("cargo");
    a.SetFrame(root);
    a.SetVelocity(vector3d(3, -2, 1));
    const StepContext step = StepContext::AtRate(1);
    // Turning, then coasting without a turn, then turned and moved outright.
    a.SetAngVelocity(vector3d(0.5, 0.2, -0.3));
    for (int i = 0; i < 3; i++) {
        a.TimeStepUpdate(step);
        ExpectGeomAtBody(a);
    }
    // Without spin the body still moves by its velocity, so the geom has to follow a change of
    // position alone, while the orientation stays exactly as it was.
    a.SetAngVelocity(vector3d(0.0));
    const matrix3x3d turned = a.GetOrient();
    for (int i = 0; i < 3; i++) {
        a.TimeStepUpdate(step);
        ExpectGeomAtBody(a);
    }
    EXPECT_EQ(a.GetOrient(), turned);
    // The setters must move the geom by themselves, as no step follows.
    a.SetOrient(matrix3x3d::Rotate(1.0, vector3d(1, 0, 0)));
    ExpectGeomAtBody(a);
    a.SetPosition(vector3d(-5, 6, 7));
    ExpectGeomAtBody(a);
}

TEST_F(ModelBodyTest, ContactInACollisionSpaceReachesTheResponse) {
    const FrameId root = Frame::CreateFrame(FrameId::Invalid, "root", 0, 1e30);
    TestDynamic a, b;
    for (TestDynamic* d : {&a, &b}) {
        d->SetModel("cargo");
        d->SetFrame(root);
        d->SetMass(1000);
    }
    // Each box reaches 0.6 m from its centre and the centres are 1.1 m apart on x, which leaves
    // the overlap of 0.1 m. The offsets on y and z keep the faces from lining up.
    a.SetPosition(vector3d(-0.55, 0, 0));
    b.SetPosition(vector3d(0.55, 0.2, 0.1));
    a.SetVelocity(vector3d(10, 0, 0));
    // The crates were moved after they joined the frame, so the trees are rebuilt from their
    // current places before collisions are looked for.
    Frame::GetFrame(root)->GetCollisionSpace()->RebuildObjectTrees();
    Frame::CollideFrames(&Space::CollisionCallback);
    // The crates overlap by 10 cm, corner into face: they now move apart.
    EXPECT_LT(a.GetVelocity().x, 10.0);
    EXPECT_GT(b.GetVelocity().x, 0.0);
    // Both masses are 1000, so conserved momentum means the two x velocities still add up to the
    // initial 10.
    EXPECT_NEAR(a.GetVelocity().x + b.GetVelocity().x, 10.0, 1e-9); // momentum kept
}

TEST_F(ModelBodyTest, RestoredBodyIsBackInItsFrameWithItsModel) {
    const FrameId root = Frame::CreateFrame(FrameId::Invalid, "root", 0, 1e30);
    TestDynamic a;
    a.SetModel("cargo");
    a.SetFrame(root);
    a.SetColliding(false);
    nlohmann::json saved;
    a.ToJson(saved, nullptr);
    EXPECT_EQ(saved["model_body"]["model_name"], "cargo");
    EXPECT_TRUE(saved["model_body"].contains("model"));
    // The frame is still there when the copy is restored, and the copy must find its way back into
    // it without a Space being given.
    TestDynamic b(saved, nullptr);
    ASSERT_NE(b.GetModel(), nullptr);
    EXPECT_EQ(b.GetFrame(), root);
    EXPECT_FALSE(b.GetGeom()->IsEnabled());
    EXPECT_EQ(b.GetPhysRadius(), a.GetPhysRadius());
}

TEST_F(ModelBodyTest, RefusedRestoreFreesWhatItLoaded) {
    const FrameId root = Frame::CreateFrame(FrameId::Invalid, "root", 0, 1e30);
    TestDynamic a;
    a.SetModel("cargo");
    a.SetFrame(root);
    nlohmann::json saved;
    a.ToJson(saved, nullptr);
    // Makes sure the loop below replaces an entry that a real save has, rather than adding an
    // unknown one.
    ASSERT_TRUE(saved["model_body"]["model"].contains("animations"));
    // The model and its geoms are made before the animations are read; the
    // leak checker sees them if the refused body keeps them.
    for (const nlohmann::json& animations : {nlohmann::json("text"), nlohmann::json{{"a", 1}}}) {
        nlohmann::json bad = saved;
        bad["model_body"]["model"]["animations"] = animations;
        EXPECT_THROW(TestDynamic b(bad, nullptr), SavedGameCorruptException) << animations;
    }
}
