// The ambient loops' rules as functions of what a frame reads, and which
// loops the per-frame update starts, fades and sets.

#include "SoundFixture.h"
#include "sound/AmbientSounds.h"
#include "sound/Voices.h"

namespace {

using namespace AmbientSounds;

// Checks the ambient loops at two levels. The plain tests call the rule functions directly and
// compare names and gains, while the fixture's tests pass hand-built situations to Update and then
// read the mixer's voices to see what was started, retargeted or stopped. The fixture registers
// silent clips, so only clip identity and gains matter. Successive Update calls within a test act
// as successive frames, and their order counts: each starts from the voices the previous one left.
class SoundAmbient : public SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        // Tests on the fixture can only expect loops named here; a new expectation for another
        // name needs its clip added first.
        for (const char* name :
             {"Large_Station_ambient", "Medium_Station_ambient", "Small_Station_ambient", "Wind", "Storm",
              "G_Star", "K_Star", "airflow01", "airflow02", "airflow03", "airflow04"})
            SoundTest::AddSilentClip(name, 4 * 22050, 2, 2);
        // Voice gains are compared as exact numbers below, so the global effects volume is set to
        // a neutral 1.
        Sound::SetSfxVolume(1.0f);
    }

    // The playing voice of the named clip, or null.
    static const Sound::Voice* Playing(const char* name) {
        // The null check comes first because an idle voice has no clip and FindClip gives null for
        // an unknown name: without it the two nulls would match. The result points at the live
        // voice, so a test can keep it and see later changes.
        for (const Sound::Voice& voice : Sound::Output().voices)
            if (voice.clip && voice.clip == Sound::FindClip(name))
                return &voice;
        return nullptr;
    }
    // Counts each voice that holds a clip, including one at gain 0 or fading out.
    static int PlayingCount() {
        int count = 0;
        for (const Sound::Voice& voice : Sound::Output().voices)
            count += voice.clip != nullptr;
        return count;
    }
};

TEST(SoundAmbientRules, LoopNamesBySeedLifeDensityAndKind) {
    EXPECT_STREQ(StationLoop(7), "Medium_Station_ambient");
    EXPECT_STREQ(StationLoop(9), "Large_Station_ambient");
    const struct {
        uint32_t seed;
        fixed life, density;
        const char* name;
    } surfaces[] = {
        {7, fixed(3, 10), fixed(0, 1), "River"},
        {23, fixed(3, 10), fixed(0, 1), "RainForestIndigeniusNight"},
        {7, fixed(1, 5), fixed(8, 10), nullptr}, // life 0.2 is not above it; storm entry 7 is empty
        {5, fixed(1, 5), fixed(8, 10), "Storm"},
        {5, fixed(0, 1), fixed(1, 2), "Wind"}, // density 0.5 is not above it
        {5, fixed(0, 1), fixed(1, 10), nullptr},
    };
    for (const auto& s : surfaces) {
        const char* name = SurfaceLoop({s.seed, s.life, s.density});
        EXPECT_STREQ(name, s.name) << s.seed;
    }
    // The gas giant rows sit on the limits: 401 against 400, and 21 against 20, show that a mass
    // equal to the limit gets the smaller name. The stars have mass 0 because their kind alone
    // decides.
    const struct {
        BodyKind kind;
        int64_t mass;
        const char* name;
    } bodies[] = {
        {BodyKind::BrownDwarf, 0, "Brown_Dwarf_Substellar_Object"},
        {BodyKind::StarO, 0, "Blue_Super_Giant"},
        {BodyKind::StarM, 0, "M_Red_Star"},
        {BodyKind::GasGiant, 401, "Very_Large_Gas_Giant"},
        {BodyKind::GasGiant, 400, "Large_Gas_Giant"},
        {BodyKind::GasGiant, 80, "Medium_Gas_Giant"},
        {BodyKind::GasGiant, 21, "Medium_Gas_Giant"},
        {BodyKind::GasGiant, 20, "Small_Gas_Giant"},
        {BodyKind::Other, 1000, nullptr},
    };
    for (const auto& b : bodies)
        EXPECT_STREQ(StarLoop({b.kind, fixed::FromInt(b.mass)}), b.name) << b.mass;

    // The walk passes planets and stops at a frame without a body.
    const FrameBody planet{BodyKind::Other, fixed::FromInt(1)};
    const FrameBody star{BodyKind::StarK, fixed::FromInt(300000)};
    EXPECT_STREQ(StarLoopOnWalk({planet, planet, star}), "K_Star");
    // The missing body ends the walk before the star is reached, so the result is null rather than
    // K_Star.
    EXPECT_EQ(StarLoopOnWalk({planet, std::nullopt, star}), nullptr);
    EXPECT_EQ(StarLoopOnWalk({}), nullptr);
}

TEST(SoundAmbientRules, AirflowLayersFadeInOverTheirRanges) {
    // c = speed x density x 0.0005: 3 at 6000 m/s through density 1.
    const std::array<float, 4> at3 = AirflowGains(6000.0, 1.0, 0.8f);
    EXPECT_FLOAT_EQ(at3[0], 0.8f);
    EXPECT_FLOAT_EQ(at3[1], 0.8f);
    // The third layer is a quarter open at c = 3, and 0.25 x 0.8 = 0.2.
    EXPECT_FLOAT_EQ(at3[2], 0.2f);
    EXPECT_FLOAT_EQ(at3[3], 0.0f);
    // Here c = 8000 x 2 x 0.0005 = 8, where the last layer is half open.
    const std::array<float, 4> at8 = AirflowGains(8000.0, 2.0, 1.0f);
    EXPECT_FLOAT_EQ(at8[3], 0.5f);
    EXPECT_EQ(AirflowGains(0.0, 1.0, 1.0f), (std::array<float, 4>{0.0f, 0.0f, 0.0f, 0.0f}));
}

TEST_F(SoundAmbient, DockedPlaysTheStationLoopAndFollowsTheCamera) {
    AmbientSituation docked;
    docked.flightState = FlightState::Docked;
    docked.stationSeed = 7;
    docked.exteriorView = false;
    docked.effectsVolume = 0.5f;
    Update(docked);
    const Sound::Voice* voice = Playing("Medium_Station_ambient");
    ASSERT_NE(voice, nullptr);
    EXPECT_FLOAT_EQ(voice->volume[0], 0.5f * 0.5f * 0.3f); // effects volume x internal camera x 0.3
    EXPECT_EQ(voice->op, uint32_t(Sound::OpRepeat));
    // A repeated frame with the same situation must keep the running loop, not stack a second copy
    // on it.
    Update(docked);
    EXPECT_EQ(PlayingCount(), 1);

    UpdateForCamType(1.0f, true);
    EXPECT_FLOAT_EQ(voice->volume[1], 0.3f);
    UpdateForCamType(1.0f, false);
    // The interior view halves the gain: 1 x 0.5 x 0.3 = 0.15. The change reaches the running
    // voice at once, without a ramp.
    EXPECT_FLOAT_EQ(voice->volume[1], 0.15f);

    // A station without a system body plays nothing.
    Sound::StopAllEvents();
    docked.stationSeed.reset();
    Update(docked);
    EXPECT_EQ(PlayingCount(), 0);
}

TEST_F(SoundAmbient, LandedOnAStormWorldWithAnEmptyEntryIsSilent) {
    AmbientSituation landed;
    landed.flightState = FlightState::Landed;
    // The seed is 43, which leaves 7 modulo 12 and so meets the same empty storm entry as seed 7.
    landed.surface = SurfaceBody{7 + 12 * 3, fixed(0, 1), fixed(8, 10)};
    Update(landed);
    EXPECT_EQ(PlayingCount(), 0);
    landed.surface = SurfaceBody{5, fixed(0, 1), fixed(8, 10)};
    Update(landed);
    EXPECT_NE(Playing("Storm"), nullptr);
    // Taking off over a rotating planet frame stops the surface loop and
    // ends that frame's update.
    AmbientSituation flying;
    flying.frameRotating = true;
    flying.frameBodyIsPlanet = true;
    // The star would give G_Star, a registered clip, if the update went on to the walk; the count
    // of 0 below shows that it does not.
    flying.frameBodies = {FrameBody{BodyKind::StarG, fixed::FromInt(300000)}};
    Update(flying);
    EXPECT_EQ(PlayingCount(), 0);
    landed.surface.reset();
    Update(landed);
    EXPECT_EQ(PlayingCount(), 0);
}

TEST_F(SoundAmbient, NewSystemFadesTheOldStarAndFadesTheNewOneIn) {
    AmbientSituation flying;
    flying.systemSeed = 1001;
    // The walk has to pass the first body to reach the star.
    flying.frameBodies = {FrameBody{BodyKind::Other, fixed::FromInt(1)}, FrameBody{BodyKind::StarG, fixed()}};
    Update(flying);
    const Sound::Voice* old = Playing("G_Star");
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->volume[0], 0.0f);
    // The loop starts silent and rises to 0.3 at 0.05 per second, which takes 6 seconds. Ramp
    // rates are stored per output frame, hence the division by 44100.
    EXPECT_FLOAT_EQ(old->targetVolume[0], 0.3f);
    EXPECT_FLOAT_EQ(old->rampRate[0], 0.05f / 44100.0f);

    flying.systemSeed = 1002;
    flying.frameBodies = {FrameBody{BodyKind::StarK, fixed()}};
    Update(flying);
    // No buffer is mixed in this test, so the old voice is still there to inspect; a mix would
    // find it at its target of 0 and stop it.
    EXPECT_EQ(old->targetVolume[0], 0.0f);
    EXPECT_FLOAT_EQ(old->rampRate[0], 0.1f / 44100.0f);
    EXPECT_EQ(old->op, uint32_t(Sound::OpRepeat | Sound::OpStopAtTarget));
    const Sound::Voice* now = Playing("K_Star");
    ASSERT_NE(now, nullptr);
    EXPECT_FLOAT_EQ(now->rampRate[1], 0.05f / 44100.0f);
}

TEST_F(SoundAmbient, AirRushLayersStartThenRampAndFadeOutsideTheAtmosphere) {
    AmbientSituation flying;
    // This seed differs from those of the test above, so no system set there can pass for this
    // one.
    flying.systemSeed = 2001;
    flying.frameRotating = true;
    flying.frameBodyIsPlanet = true;
    flying.speed = 3000.0;
    flying.atmosphereDensity = 2.0; // c = 3
    Update(flying);
    ASSERT_NE(Playing("airflow03"), nullptr);
    // On the first frame the layers take their gains directly as volume; later frames only move
    // the target.
    EXPECT_FLOAT_EQ(Playing("airflow01")->volume[0], 1.0f);
    EXPECT_FLOAT_EQ(Playing("airflow03")->volume[0], 0.25f);
    // Silent layers play too, at gain 0.
    ASSERT_NE(Playing("airflow04"), nullptr);
    EXPECT_EQ(Playing("airflow04")->volume[0], 0.0f);

    flying.speed = 1000.0; // c = 1
    Update(flying);
    EXPECT_FLOAT_EQ(Playing("airflow03")->targetVolume[0], 0.0f);
    // At 1 per second the layer needs a quarter of a second to fall from 0.25 to 0.
    EXPECT_FLOAT_EQ(Playing("airflow03")->rampRate[0], 1.0f / 44100.0f);

    // Leaving the rotating frame is enough to end the air rush, although speed and density are
    // still set. The layers fade and stop at their target instead of being cut.
    flying.frameRotating = false;
    Update(flying);
    EXPECT_EQ(Playing("airflow01")->op, uint32_t(Sound::OpRepeat | Sound::OpStopAtTarget));
}

} // namespace
