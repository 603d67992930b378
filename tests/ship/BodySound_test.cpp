// Where a body's sound comes from, as the listener hears it.

#include <gtest/gtest.h>

#include "../support/BareDynamicBody.h"
#include "../support/TestShipGame.h"
#include "ship/BodySound.h"
#include "world/DynamicBody.h"
#include "world/Frame.h"

namespace {

class BodySoundTest : public testing::Test {
protected:
    void SetUp() override {
        const FrameId root = Frame::CreateFrame(FrameId::Invalid, "root", 0, 1e30);
        listener.SetFrame(root);
        source.SetFrame(root);
        // The listener at (100, 0, 0) faces +x: its right is world -z, its
        // up world +y and its back (+z) world +x. Rows of the orientation:
        // the columns are the listener's axes.
        listener.SetPosition(vector3d(100, 0, 0));
        matrix3x3d o;
        const double rows[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
        for (int i = 0; i < 9; ++i)
            o[i] = rows[i];
        listener.SetOrient(o);
    }
    void TearDown() override { Frame::DeleteFrames(); }

    TestShipGame game;
    BareDynamicBody listener, source;
};

TEST_F(BodySoundTest, OffsetIsInTheListenersOwnAxes) {
    struct Case {
        vector3d at, heard;
    };
    // Worked by hand: the offset (at - listener) projected on the
    // listener's right, up and back axes.
    const Case cases[] = {
        {{100, 0, -50}, {50, 0, 0}},    // world -z is the listener's right
        {{100, 20, 0}, {0, 20, 0}},     // straight above
        {{130, 0, 0}, {0, 0, 30}},      // behind it
        {{70, -5, 10}, {-10, -5, -30}}, // ahead, below and to its left
    };
    for (const Case& c : cases) {
        source.SetPosition(c.at);
        const vector3d heard = BodySound::OffsetFromListener(listener, source);
        EXPECT_NEAR(heard.x, c.heard.x, 1e-9);
        EXPECT_NEAR(heard.y, c.heard.y, 1e-9);
        EXPECT_NEAR(heard.z, c.heard.z, 1e-9);
    }
}

TEST_F(BodySoundTest, NobodyListeningIsSilenceAndAListenerHearsTheBodyOnItsSide) {
    source.SetPosition(vector3d(100, 0, -50)); // to the listener's right, 50 m away
    float left = 1, right = 1;
    BodySound::StereoFromBody(source, 1.0f, &left, &right);
    EXPECT_EQ(left, 0.0f);
    EXPECT_EQ(right, 0.0f);

    game.listener = &listener;
    BodySound::StereoFromBody(source, 1.0f, &left, &right);
    EXPECT_GT(right, 0.0f);
    EXPECT_GT(right, left);
}

} // namespace
