// The engine sounds of the player's ship: two looping sounds whose gains
// follow the thruster levels, louder from an outside camera.

#include "PlayerTest.h"

#include "../support/SoundTestDevice.h"
#include "ship/Propulsion.h"
#include "sound/Voices.h"

namespace {

class PlayerEngineSounds : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        // Voices start and ramp without a device; they just never advance.
        SoundTest::AddSilentClip("Thruster_large");
        SoundTest::AddSilentClip("Thruster_Small");
    }
    void TearDown() override {
        Sound::StopAllEvents();
        Sound::ClearClips();
        Sound::SetSfxVolume(1.0f);
        PlayerTest::TearDown();
    }
    // The voice playing the clip of that name, or null.
    static const Sound::Voice* VoiceOf(const char* name) {
        const Sound::Clip* clip = Sound::FindClip(name);
        for (const Sound::Voice& voice : Sound::Output().voices)
            if (clip && voice.clip == clip)
                return &voice;
        return nullptr;
    }
};

TEST_F(PlayerEngineSounds, GainsFollowTheThrustersAndTheCamera) {
    Player* player = AddPlayer();
    // Expected gains worked out by hand: the large sound takes half of |y|
    // and |z| on both sides plus half of x on the side it pushes from, each
    // side at most 1; the small one a tenth of the turning level; both
    // times the effects volume, halved in the cockpit.
    const struct {
        vector3d linear, angular;
        bool exterior;
        float sfxVolume;
        float largeLeft, largeRight, small;
    } cases[] = {
        {{0, 0, -1}, {0, 0, 0}, true, 1.0f, 0.5f, 0.5f, 0.0f},
        {{1, 0, 0}, {0, 0, 0}, true, 1.0f, 0.5f, 0.0f, 0.0f},
        {{-1, 1, 0}, {0, 0, 0}, true, 1.0f, 0.5f, 1.0f, 0.0f},
        {{0, 1, 1}, {0, 0, 0}, false, 1.0f, 0.5f, 0.5f, 0.0f},
        {{1, 1, 1}, {0, 0, 0}, true, 1.0f, 1.0f, 1.0f, 0.0f},
        {{0, 0, 0}, {0, 0.6, 0.8}, true, 1.0f, 0.0f, 0.0f, 0.1f},
        {{0, 0, 1}, {1, 0, 0}, false, 0.5f, 0.125f, 0.125f, 0.025f},
    };
    uint32_t largeId = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        m_playerGame->exteriorView = c.exterior;
        Sound::SetSfxVolume(c.sfxVolume);
        player->GetPropulsion()->linearThrusterLevels = c.linear;
        player->GetPropulsion()->angularThrusterLevels = c.angular;
        Step(1.0f / 60);
        const Sound::Voice* large = VoiceOf("Thruster_large");
        const Sound::Voice* small = VoiceOf("Thruster_Small");
        ASSERT_NE(large, nullptr);
        ASSERT_NE(small, nullptr);
        EXPECT_FLOAT_EQ(large->targetVolume[0], c.largeLeft);
        EXPECT_FLOAT_EQ(large->targetVolume[1], c.largeRight);
        EXPECT_FLOAT_EQ(small->targetVolume[0], c.small);
        EXPECT_FLOAT_EQ(small->targetVolume[1], c.small);
        // Ramped at 4 and 5 per second of output, looping.
        EXPECT_FLOAT_EQ(large->rampRate[0], 4.0f / Sound::outputRate);
        EXPECT_FLOAT_EQ(small->rampRate[1], 5.0f / Sound::outputRate);
        EXPECT_TRUE(large->op & Sound::OpRepeat);
        EXPECT_TRUE(small->op & Sound::OpRepeat);
        // One sound throughout: later steps ramp the one already playing.
        if (largeId == 0)
            largeId = large->eventId;
        EXPECT_EQ(large->eventId, largeId);
    }
}

TEST_F(PlayerEngineSounds, AStoppedSoundStartsSilentAndOtherShipsAreNotHeard) {
    Ship* other = Add("courier", vector3d(100, 0, 0));
    other->GetPropulsion()->linearThrusterLevels = vector3d(0, 0, -1);
    Step(1.0f / 60);
    EXPECT_EQ(VoiceOf("Thruster_large"), nullptr);
    EXPECT_EQ(VoiceOf("Thruster_Small"), nullptr);

    Player* player = AddPlayer();
    player->GetPropulsion()->linearThrusterLevels = vector3d(0, 0, -1);
    Step(1.0f / 60);
    ASSERT_NE(VoiceOf("Thruster_large"), nullptr);
    // Something else stopped it (the end of a game stops every sound): the
    // next step starts it again from silence, swelling to its gains.
    Sound::StopAllEvents();
    ASSERT_EQ(VoiceOf("Thruster_large"), nullptr);
    player->GetPropulsion()->linearThrusterLevels = vector3d(0, 0, -1);
    Step(1.0f / 60);
    const Sound::Voice* large = VoiceOf("Thruster_large");
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large->volume[0], 0.0f);
    EXPECT_EQ(large->volume[1], 0.0f);
    EXPECT_FLOAT_EQ(large->targetVolume[0], 0.25f); // cockpit: no outside camera
}

} // namespace
