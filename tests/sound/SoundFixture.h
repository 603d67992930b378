#pragma once

// The sound tests' set-up: the test clips of tests/sound/data in front of the
// game data (as "data/<file>"), the dummy device open and paused, and an
// independent decoder that reads a file straight from the host with
// libvorbisfile's own file functions, to check the engine's decoding and
// mixing against.

#include <string>
#include <vector>

#include <vorbis/vorbisfile.h>

#include "../support/SoundTestDevice.h"
#include "core/FileSystem.h"

class SoundFixture : public ::testing::Test {
protected:
    static std::string HostPath(const std::string& file) {
        return std::string(CORVANE_TEST_DIR) + "/sound/" + file;
    }

    // Every sample of a file, channels interleaved, read with ov_fopen.
    static std::vector<int16_t> DecodeIndependently(const std::string& file) {
        OggVorbis_File vorbis;
        std::vector<int16_t> samples;
        if (ov_fopen(HostPath(file).c_str(), &vorbis) != 0) {
            ADD_FAILURE() << "cannot open " << file;
            return samples;
        }
        char buffer[4096];
        int section = 0;
        for (long got; (got = ov_read(&vorbis, buffer, sizeof buffer, 0, 2, 1, &section)) > 0;) {
            const auto* s = reinterpret_cast<const int16_t*>(buffer);
            samples.insert(samples.end(), s, s + got / 2);
        }
        ov_clear(&vorbis);
        return samples;
    }

    void SetUp() override {
        FileSystem::gameDataFiles.PrependSource(&m_testFiles);
        SoundTest::OpenDevice();
    }

    void TearDown() override {
        SoundTest::CloseDevice();
        FileSystem::gameDataFiles.RemoveSource(&m_testFiles);
    }

    FileSystem::FileSourceFS m_testFiles{std::string(CORVANE_TEST_DIR) + "/sound"};
};
