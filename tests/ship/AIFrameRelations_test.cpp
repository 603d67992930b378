// The steering's own frame relations give a body's position and velocity in
// another frame bit for bit as the body's relations do, across every kind of
// relation: the same frame, parent, child, sibling and distant frames,
// spinning and turned or not.

#include <gtest/gtest.h>

#include "../support/BareDynamicBody.h"
#include "../support/TestWorldGame.h"

#include "ship/AICommandHelpers.h"

#include <memory>
#include <vector>

namespace {

class AIFrameRelations : public testing::Test {
protected:
    TestWorldGame worldGame;
    // Frames are reached through static calls and so outlive a test; deleting them on both sides
    // keeps other tests' frames out of this tree.
    void SetUp() override { Frame::DeleteFrames(); }
    void TearDown() override { Frame::DeleteFrames(); }
};

TEST_F(AIFrameRelations, MatchTheBodiesRelations) {
    const FrameId root = Frame::CreateFrame(FrameId::Invalid, "root", 0, 1e30);
    // The tree is root over planet and other, planet over spin and station, spin over moon. Moon
    // to other thus climbs through a spinning frame to the root and descends into another one.
    const FrameId planet = Frame::CreateFrame(root, "planet", Frame::FLAG_HAS_ROT, 1e6);
    const FrameId spin = Frame::CreateFrame(planet, "planet rot", Frame::FLAG_ROTATING, 1e5);
    const FrameId station = Frame::CreateFrame(planet, "station", 0, 2e4);
    const FrameId moon = Frame::CreateFrame(spin, "moon", 0, 1e4);
    const FrameId other = Frame::CreateFrame(root, "other", Frame::FLAG_ROTATING, 1e6);
    const FrameId all[] = {root, planet, spin, station, moon, other};
    Frame::GetFrame(spin)->SetAngSpeed(0.3);
    Frame::GetFrame(spin)->SetOrient(matrix3x3d::Rotate(0.7, vector3d(0, 1, 0)), 0.0);
    Frame::GetFrame(other)->SetAngSpeed(-0.05);
    Frame::GetFrame(other)->SetOrient(matrix3x3d::Rotate(-1.2, vector3d(0, 1, 0)), 0.0);
    const vector3d framePos[] = {{0, 0, 0},          {1e8, 3, -7}, {5, 1, 0},
                                 {-3e3, 1.5e4, 2e2}, {0, 30, 2},   {-5e7, 2e4, 3}};
    const vector3d frameVel[] = {{0, 0, 0},      {0, 2.4e4, 1}, {0, 0, 0},
                                 {3.1e3, -2, 7}, {0.5, 0, -1},  {-1e4, 5, 0}};
    for (size_t i = 0; i < std::size(all); i++) {
        Frame::GetFrame(all[i])->SetPosition(framePos[i]);
        Frame::GetFrame(all[i])->SetVelocity(frameVel[i]);
    }
    // Comes after all the setters, and in an order that has every parent before its children, so a
    // frame can build on its parent's root-relative values.
    for (FrameId f : all)
        Frame::GetFrame(f)->UpdateRootRelativeVars();

    std::vector<std::unique_ptr<BareDynamicBody>> bodies;
    for (FrameId f : all) {
        auto body = std::make_unique<BareDynamicBody>();
        body->SetFrame(f);
        // The body is not in the list yet, so bodies.size() is the index of its frame: the
        // planet's body gets x = 1234.5 + 1e8 * 1e-3 = 101234.5.
        body->SetPosition(vector3d(1234.5, -678.25, 91011.125) + framePos[bodies.size()] * 1e-3);
        body->SetVelocity(vector3d(-12.5, 340.75, 0.0625));
        bodies.push_back(std::move(body));
    }
    for (const auto& body : bodies)
        for (FrameId to : all) {
            const Frame* from = Frame::GetFrame(body->GetFrame());
            SCOPED_TRACE(from->GetLabel() + " to " + Frame::GetFrame(to)->GetLabel());
            // Exact equality, not a tolerance: the same sums done in another order could round
            // differently and fail here.
            EXPECT_EQ(AI::PositionInFrame(from, to, body->GetPosition()), body->GetPositionRelTo(to));
            // With two ids the destination comes first, the reverse of the call above.
            EXPECT_EQ(AI::PositionInFrame(to, body->GetFrame(), body->GetPosition()),
                      body->GetPositionRelTo(to));
            // The position is needed too, since a point's velocity in a spinning frame depends on
            // its place.
            EXPECT_EQ(AI::VelocityInFrame(from, to, body->GetVelocity(), body->GetPosition()),
                      body->GetVelocityRelTo(to));
        }
}

} // namespace
