#include <gtest/gtest.h>

#include "WorldTestBodies.h"

#include <vector>

using Frames = FramesTest;

TEST_F(Frames, RelationsBetweenFrames) {
    const FrameId root = Frame::CreateFrame(FrameId::Invalid, "root", 0, 1e30);
    const FrameId orbital = Frame::CreateFrame(root, "orbital", Frame::FLAG_HAS_ROT, 1e9);
    const FrameId rot = Frame::CreateFrame(orbital, "rot", Frame::FLAG_ROTATING, 1e7);
    Frame::GetFrame(orbital)->SetPosition(vector3d(1e8, 0, 0));
    Frame::GetFrame(orbital)->SetVelocity(vector3d(0, 10, 0));
    Frame::GetFrame(rot)->SetAngSpeed(M_PI / 2);
    Frame::GetFrame(rot)->SetInitialOrient(matrix3x3d::Identity, 1.0); // a quarter turn
    Frame::UpdateOrbitRails(0.0, 1.0 / 60);
    Frame::GetFrame(rot)->SetOrient(Frame::GetFrame(rot)->GetOrient(), 1.0);
    for (FrameId f : {root, orbital, rot})
        Frame::GetFrame(f)->UpdateRootRelativeVars();

    const Frame* r = Frame::GetFrame(rot);
    EXPECT_EQ(r->GetPositionRelTo(rot), vector3d(0.0));
    EXPECT_EQ(r->GetVelocityRelTo(rot), vector3d(0.0));
    EXPECT_EQ(r->GetOrientRelTo(rot), matrix3x3d::Identity);
    // Relative to its own parent a frame's stored position, also rotating.
    EXPECT_EQ(r->GetPositionRelTo(orbital), vector3d(0.0));
    const vector3d p = Frame::GetFrame(root)->GetPositionRelTo(rot);
    // The root seen from the turned frame: -1e8 on x turned a quarter about Y.
    EXPECT_NEAR(p.x, 0.0, 1e-6);
    EXPECT_NEAR(p.z, -1e8, 1e-6);
    EXPECT_NEAR(Frame::GetFrame(orbital)->GetPositionRelTo(root).x, 1e8, 1e-6);
}

// Directions between frames: no turn among non-rotating frames, and a
// rotating frame's turn as soon as it has one, including after a step in
// which it had none.
TEST_F(Frames, DirectionsTurnOnlyBetweenTurnedFrames) {
    const FrameId root = Frame::CreateFrame(FrameId::Invalid, "root", 0, 1e30);
    const FrameId moon = Frame::CreateFrame(root, "moon", Frame::FLAG_HAS_ROT, 1e9);
    const FrameId rot = Frame::CreateFrame(moon, "rot", Frame::FLAG_ROTATING, 1e7);
    Frame::GetFrame(moon)->SetPosition(vector3d(1e8, 0, 0));
    Frame::GetFrame(rot)->SetAngSpeed(M_PI / 2);
    const vector3d v(3, -4, 5);
    const Frame* r = Frame::GetFrame(rot);

    Frame::UpdateOrbitRails(0.0, 1.0 / 60); // no turn yet at time 0
    for (FrameId from : {root, moon, rot})
        for (FrameId to : {root, moon, rot}) {
            EXPECT_EQ(Frame::GetFrame(from)->RotateTo(to, v), v);
            EXPECT_EQ(Frame::GetFrame(from)->GetOrientRelTo(to), matrix3x3d::Identity);
        }

    Frame::UpdateOrbitRails(1.0, 1.0 / 60); // a quarter turn about Y
    const vector3d turned = r->RotateTo(moon, v);
    EXPECT_NEAR(turned.x, 5, 1e-12);
    EXPECT_NEAR(turned.y, -4, 1e-12);
    EXPECT_NEAR(turned.z, -3, 1e-12);
    EXPECT_EQ(turned, r->GetOrientRelTo(moon) * v);
    EXPECT_EQ(Frame::GetFrame(root)->RotateTo(rot, v), Frame::GetFrame(root)->GetOrientRelTo(rot) * v);
    EXPECT_EQ(Frame::GetFrame(root)->RotateTo(moon, v), v);
}

TEST_F(Frames, CameraFramesAreDeletedNewestFirstAndOthersRefused) {
    const FrameId root = Frame::CreateFrame(FrameId::Invalid, "root", 0, 1e30);
    const FrameId cam1 = Frame::CreateCameraFrame(root);
    const FrameId cam2 = Frame::CreateCameraFrame(root);
    EXPECT_EQ(Frame::GetFrame(cam2)->GetCollisionSpace(), nullptr);
    Frame::DeleteCameraFrame(root); // not the last frame: refused
    Frame::DeleteCameraFrame(cam1);
    EXPECT_EQ(Frame::GetFrameCount(), 3u);
    Frame::DeleteCameraFrame(cam2);
    Frame::DeleteCameraFrame(cam1);
    EXPECT_EQ(Frame::GetFrameCount(), 1u);
    EXPECT_TRUE(Frame::GetFrame(root)->GetChildren().empty());
    Frame::DeleteCameraFrame(FrameId::Invalid);
}

TEST_F(Frames, BodySwitchesIntoAndOutOfARotatingFrame) {
    const FrameId root = Frame::CreateFrame(FrameId::Invalid, "root", 0, 1e30);
    const FrameId rot = Frame::CreateFrame(root, "rot", Frame::FLAG_ROTATING, 100);
    Frame::GetFrame(rot)->SetAngSpeed(0.5);
    Frame::UpdateOrbitRails(0.0, 1.0 / 60);
    TestDynamic body;
    body.SetFrame(root);
    body.SetPosition(vector3d(100, 0, 0)); // exactly at the radius: outside
    body.UpdateFrame();
    EXPECT_EQ(body.GetFrame(), root);
    body.SetPosition(vector3d(50, 0, 0));
    body.UpdateFrame();
    ASSERT_EQ(body.GetFrame(), rot);
    // At rest in the root: the turning frame sees it move by -w x r.
    EXPECT_NEAR(body.GetVelocity().z, 25.0, 1e-12);
    body.SetPosition(vector3d(150, 0, 0));
    body.UpdateFrame();
    ASSERT_EQ(body.GetFrame(), root);
    EXPECT_NEAR(body.GetVelocity().z, 25.0 - 0.5 * 150, 1e-9);
}

// A child frame off its parent's origin: the body enters it only inside its
// sphere, however its distance from the parent's origin compares.
TEST_F(Frames, BodyEntersAnOffsetChildOnlyInsideItsSphere) {
    struct Case {
        vector3d position;
        bool inside;
    };
    const Case cases[] = {
        {{1e8 + 60, 0, 0}, true},   // farther out than the child's origin
        {{1e8 - 99, 0, 0}, true},   // nearer in
        {{1e8, 99, 0}, true},       // beside it, at the same distance
        {{0, 1e8, 0}, false},       // the same distance, elsewhere
        {{1e8 + 101, 0, 0}, false}, // just beyond the sphere
    };
    for (const Case& c : cases) {
        Frame::DeleteFrames();
        const FrameId root = Frame::CreateFrame(FrameId::Invalid, "root", 0, 1e30);
        const FrameId child = Frame::CreateFrame(root, "child", 0, 100);
        Frame::GetFrame(child)->SetPosition(vector3d(1e8, 0, 0));
        Frame::UpdateOrbitRails(0.0, 1.0 / 60);
        TestDynamic body;
        body.SetFrame(root);
        body.SetPosition(c.position);
        body.UpdateFrame();
        EXPECT_EQ(body.GetFrame(), c.inside ? child : root) << c.position.x << ", " << c.position.y;
    }
}

// The drawn (interpolated) relations read the poses of the last step's start
// at alpha 0 and the current poses at alpha 1, for every kind of relation:
// itself, parent, child, sibling and distant frames, rotating or not.
TEST_F(Frames, InterpolatedRelationsFollowTheStep) {
    const FrameId root = Frame::CreateFrame(FrameId::Invalid, "root", 0, 1e30);
    const FrameId a = Frame::CreateFrame(root, "a", Frame::FLAG_HAS_ROT, 1e6);
    const FrameId aRot = Frame::CreateFrame(a, "a rot", Frame::FLAG_ROTATING, 1e5);
    const FrameId moon = Frame::CreateFrame(aRot, "moon", 0, 1e4);
    const FrameId b = Frame::CreateFrame(root, "b", Frame::FLAG_ROTATING, 1e6);
    const FrameId all[] = {root, a, aRot, moon, b};
    Frame::GetFrame(aRot)->SetOrient(matrix3x3d::Rotate(0.7, vector3d(0, 1, 0)), 0.0);
    Frame::GetFrame(b)->SetOrient(matrix3x3d::Rotate(-1.2, vector3d(0, 1, 0)), 0.0);
    const auto place = [&](double k) {
        Frame::GetFrame(a)->SetPosition(vector3d(100, 0, 0) * k);
        Frame::GetFrame(aRot)->SetPosition(vector3d(5, 1, 0) * k);
        Frame::GetFrame(moon)->SetPosition(vector3d(0, 30, 2) * k);
        Frame::GetFrame(b)->SetPosition(vector3d(-50, 20, 3) * k);
        for (FrameId f : all)
            Frame::GetFrame(f)->UpdateRootRelativeVars();
    };
    struct Relations {
        std::vector<vector3d> positions;
        std::vector<matrix3x3d> orients;
    };
    const auto relations = [&](bool interpolated) {
        Relations out;
        for (FrameId from : all)
            for (FrameId to : all) {
                const Frame* f = Frame::GetFrame(from);
                out.positions.push_back(interpolated ? f->GetInterpPositionRelTo(to)
                                                     : f->GetPositionRelTo(to));
                out.orients.push_back(interpolated ? f->GetInterpOrientRelTo(to) : f->GetOrientRelTo(to));
            }
        return out;
    };

    place(1.0);
    for (FrameId f : all)
        Frame::GetFrame(f)->ClearMovement();
    const Relations before = relations(false);
    place(3.0);
    const Relations after = relations(false);
    ASSERT_NE(before.positions, after.positions);

    Frame::GetFrame(root)->UpdateInterpTransform(0.0);
    const Relations atStart = relations(true);
    EXPECT_EQ(atStart.positions, before.positions);
    EXPECT_EQ(atStart.orients, before.orients);
    Frame::GetFrame(root)->UpdateInterpTransform(1.0);
    const Relations atEnd = relations(true);
    EXPECT_EQ(atEnd.positions, after.positions);
    EXPECT_EQ(atEnd.orients, after.orients);
}
