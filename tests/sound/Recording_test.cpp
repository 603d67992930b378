// The sound recorded in step with the game instead of played on a device:
// each step appends 1/60 s of the mix (735 frames), a sound lies in the file
// from the step after it started, a paused output records silence without
// moving the voices on, and a file that cannot be made is refused.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "../support/SoundTestDevice.h"
#include "../support/TempFolder.h"
#include "sound/Recording.h"

namespace {

constexpr size_t kStepFrames = 735;

std::vector<int16_t> ReadSamples(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

class SoundRecording : public ::testing::Test {
protected:
    // No device: only the steps mix the voices.
    void SetUp() override {
        ASSERT_EQ(Sound::GetDeviceId(), 0u);
        Sound::ClearClips();
    }
    void TearDown() override {
        Sound::StopRecording();
        Sound::PauseRecording(false);
        Sound::Uninit();
    }
    TempFolder m_folder;
};

TEST_F(SoundRecording, EachStepAppendsItsSoundAtTheStepItStarted) {
    // 1000 frames of 1000 at gains 0.5 and 0.25: 500 left, 250 right.
    SoundTest::AddLevelClip("level", 1000, 1000);
    const auto path = m_folder.Path() / "sound.raw";
    ASSERT_TRUE(Sound::StartRecording(std::fopen(path.c_str(), "wb"), "sound.raw"));
    Sound::RecordStep();
    ASSERT_NE(Sound::PlaySfx("level", 0.5f, 0.25f, 0), 0u);
    Sound::RecordStep();
    // Paused (muted): a step of silence, and the sound waits.
    Sound::SetPaused(true);
    Sound::RecordStep();
    Sound::SetPaused(false);
    Sound::RecordStep();
    Sound::StopRecording();

    const std::vector<int16_t> samples = ReadSamples(path);
    ASSERT_EQ(samples.size(), 4 * kStepFrames * 2);
    // Frame ranges and the left and right values they hold.
    const struct {
        size_t from, to;
        int16_t left, right;
    } spans[] = {
        {0, 735, 0, 0},         // before the sound started
        {735, 1470, 500, 250},  // its first 735 frames
        {1470, 2205, 0, 0},     // paused
        {2205, 2470, 500, 250}, // its last 265 frames
        {2470, 2940, 0, 0},     // ended
    };
    for (const auto& span : spans)
        for (size_t frame = span.from; frame < span.to; ++frame) {
            ASSERT_EQ(samples[2 * frame], span.left) << frame;
            ASSERT_EQ(samples[2 * frame + 1], span.right) << frame;
        }
}

TEST_F(SoundRecording, AFileThatCannotBeMadeIsRefused) {
    const auto missing = m_folder.Path() / "missing" / "sound.raw";
    EXPECT_FALSE(Sound::StartRecording(std::fopen(missing.c_str(), "wb"), "missing/sound.raw"));
    Sound::RecordStep();
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path() / "missing"));
}

} // namespace
