// Loading sound files: formats, names, the clip map and the files the loader
// refuses.

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "../support/TempFolder.h"
#include "SoundFixture.h"
#include "core/Log.h"
#include "sound/LoadSoundJob.h"
#include "sound/OggMemorySource.h"

namespace {

using SoundClips = SoundFixture;

std::string ReadHost(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(SoundClips, DecodesOrStreamsEachFormat) {
    // Counts by hand: channels x seconds x rate; under 10 s is decoded.
    struct Case {
        const char* file;
        uint32_t sampleCount, channels, upsample;
        bool decoded;
    } cases[] = {
        {"tone44m_4s.ogg", 1 * 4 * 44100, 1, 1, true},    {"tone44s_4s.ogg", 2 * 4 * 44100, 2, 1, true},
        {"tone22m_4s.ogg", 1 * 4 * 22050, 1, 2, true},    {"tone22s_4s.ogg", 2 * 4 * 22050, 2, 2, true},
        {"tone22m_9.99s.ogg", 1 * 220279, 1, 2, true}, // 9.99 x 22050 = 220279.5, cut by sox
        {"tone22m_10s.ogg", 1 * 10 * 22050, 1, 2, false}, {"tone44s_10s.ogg", 2 * 10 * 44100, 2, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto [key, clip] = Sound::DecodeClip(c.file, std::string("data/") + c.file, false);
        EXPECT_EQ(key, std::string(c.file).substr(0, std::string(c.file).size() - 4));
        EXPECT_EQ(clip.sampleCount, c.sampleCount);
        EXPECT_EQ(clip.channels, c.channels);
        EXPECT_EQ(clip.upsample, c.upsample);
        EXPECT_EQ(clip.samples != nullptr, c.decoded);
        EXPECT_EQ(clip.path, std::string("data/") + c.file);
        if (c.decoded) {
            const std::vector<int16_t> expected = DecodeIndependently(std::string("data/") + c.file);
            ASSERT_EQ(expected.size(), clip.sampleCount);
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), clip.samples.get()));
        }
    }
}

TEST_F(SoundClips, LoaderNamesEffectsByFileAndMusicByPath) {
    TempFolder folder;
    const std::string tone = ReadHost(HostPath("data/tone44m_4s.ogg"));
    folder.Write("sounds/ui/Click.OGG", tone);
    folder.Write("sounds/readme.txt", "not a sound");
    folder.Write("sounds/a/Beep.ogg", tone);
    folder.Write("sounds/b/Beep.ogg", ReadHost(HostPath("data/tone22m_4s.ogg")));
    folder.Write("music/menu/theme.ogg", tone);
    folder.Write("music/a.ogg", tone);
    FileSystem::FileSourceFS source(folder.Path().string());
    FileSystem::gameDataFiles.PrependSource(&source);

    for (bool isMusic : {false, true}) {
        Sound::LoadSoundJob job(isMusic ? "music" : "sounds", isMusic);
        job.OnRun();
        EXPECT_EQ(job.GetError(), "");
        job.OnFinish();
    }
    FileSystem::gameDataFiles.RemoveSource(&source);

    ASSERT_NE(Sound::FindClip("Click"), nullptr);
    EXPECT_FALSE(Sound::FindClip("Click")->isMusic);
    EXPECT_EQ(Sound::FindClip("readme"), nullptr);
    EXPECT_EQ(Sound::FindClip("readme."), nullptr);
    // Breadth-first in sorted order: sounds/a comes first and keeps the name.
    ASSERT_NE(Sound::FindClip("Beep"), nullptr);
    EXPECT_EQ(Sound::FindClip("Beep")->path, "sounds/a/Beep.ogg");
    EXPECT_EQ(Sound::ListMusic(), (std::vector<std::string>{"music/a", "music/menu/theme"}));
    // Looking a name up adds nothing.
    EXPECT_EQ(Sound::FindClip("music/b"), nullptr);
    EXPECT_EQ(Sound::ListMusic().size(), 2u);
}

TEST_F(SoundClips, MergeKeepsTheFirstClipOfAName) {
    const Sound::Clip* first = SoundTest::AddSilentClip("Same", 100);
    SoundTest::AddSilentClip("Same", 200);
    EXPECT_EQ(Sound::FindClip("Same"), first);
    EXPECT_EQ(first->sampleCount, 100u);
}

// Damaged files decode what they can, or are refused; never a hang or crash.
TEST_F(SoundClips, DamagedFilesDecodeWhatTheyCanOrAreRefused) {
    const std::string tone = ReadHost(HostPath("data/tone44m_4s.ogg"));
    std::string damaged = tone;
    for (size_t i = tone.size() / 3; i < tone.size() / 3 + 200; ++i)
        damaged[i] = char(i * 7);
    TempFolder folder;
    folder.Write("cut.ogg", tone.substr(0, tone.size() / 2));
    folder.Write("damaged.ogg", damaged);
    folder.Write("header.ogg", tone.substr(0, 60));
    folder.Write("empty.ogg", "");
    FileSystem::FileSourceFS source(folder.Path().string());
    FileSystem::gameDataFiles.PrependSource(&source);
    for (const char* file : {"cut.ogg", "damaged.ogg", "header.ogg", "empty.ogg"}) {
        SCOPED_TRACE(file);
        try {
            auto [key, clip] = Sound::DecodeClip(file, file, false);
            EXPECT_GT(clip.sampleCount, 0u);
            EXPECT_LE(clip.sampleCount, 4u * 44100);
        } catch (const Sound::ClipError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Vorbis could not understand '") + file + "'");
        }
    }
    FileSystem::gameDataFiles.RemoveSource(&source);
}

// The Ogg pages of a file: where each starts and how long it is.
std::vector<std::pair<size_t, size_t>> OggPages(const std::string& file) {
    std::vector<std::pair<size_t, size_t>> pages;
    for (size_t at = 0; at + 27 <= file.size() && file.compare(at, 4, "OggS") == 0;) {
        const size_t segments = uint8_t(file[at + 26]);
        size_t length = 27 + segments;
        for (size_t i = 0; i < segments; ++i)
            length += uint8_t(file[at + 27 + i]);
        pages.emplace_back(at, length);
        at += length;
    }
    return pages;
}

// A page of the stream holding no packet whose sequence number breaks the
// page count: the decoder reports a hole in the data for each one.
std::string EmptyPageOutOfSequence(const std::string& streamPage) {
    std::string header = streamPage.substr(0, 27);
    header[5] = 0;                                                  // neither continued nor first or last
    std::fill(header.begin() + 6, header.begin() + 14, char(0xff)); // no granule position
    const uint32_t sequence = 1000000;
    for (int i = 0; i < 4; ++i)
        header[18 + i] = char(sequence >> (8 * i));
    header[26] = 0; // no segments
    ogg_page page{reinterpret_cast<unsigned char*>(header.data()), long(header.size()), nullptr, 0};
    ogg_page_checksum_set(&page);
    return header;
}

// A clip whose data breaks off after its first audio page into more holes
// than the decoder skips: the decoder then answers with an error partway
// through. What came before it is kept, the rest stays silent.
TEST_F(SoundClips, AReadErrorPartwayKeepsWhatWasDecoded) {
    const std::string tone = ReadHost(HostPath("data/tone22m_9.99s.ogg"));
    const auto pages = OggPages(tone);
    ASSERT_EQ(pages.size(), 5u); // headers on two pages, then three audio pages
    // The first audio page ends at granule 92160 (read from its header).
    const size_t cut = pages[2].first + pages[2].second;
    std::string holes;
    for (int i = 0; i < 1500; ++i)
        holes += EmptyPageOutOfSequence(tone.substr(pages[2].first, 27));
    TempFolder folder;
    folder.Write("holes.ogg", tone.substr(0, cut) + holes + tone.substr(cut));
    FileSystem::FileSourceFS source(folder.Path().string());
    FileSystem::gameDataFiles.PrependSource(&source);
    auto [key, clip] = Sound::DecodeClip("holes.ogg", "holes.ogg", false);
    FileSystem::gameDataFiles.RemoveSource(&source);

    ASSERT_EQ(clip.sampleCount, 220279u);
    ASSERT_NE(clip.samples, nullptr);
    const std::vector<int16_t> intact = DecodeIndependently("data/tone22m_9.99s.ogg");
    ASSERT_EQ(intact.size(), 220279u);
    const size_t kept = 92160;
    EXPECT_TRUE(std::equal(intact.begin(), intact.begin() + kept, clip.samples.get()));
    EXPECT_TRUE(std::all_of(clip.samples.get() + kept, clip.samples.get() + clip.sampleCount,
                            [](int16_t s) { return s == 0; }));
}

TEST(SoundMemorySource, ReadsSeeksAndClosesWithinTheFile) {
    struct Bytes : FileSystem::FileData {
        explicit Bytes(const char* data) : FileData(FileSystem::FileInfo(), data, 10) {}
    };
    Sound::OggMemorySource source;
    source.file.Reset(new Bytes("0123456789"));
    source.position = source.file->GetData();
    const ov_callbacks io = Sound::OggMemoryCallbacks();
    char buffer[16] = {};
    EXPECT_EQ(io.read_func(buffer, 4, 2, &source), 2u);
    EXPECT_EQ(std::string(buffer, 8), "01234567");
    EXPECT_EQ(io.read_func(buffer, 4, 2, &source), 0u); // 2 bytes left: no whole item
    EXPECT_EQ(io.read_func(buffer, 1, 5, &source), 2u);
    EXPECT_EQ(io.read_func(buffer, 1, 5, &source), 0u);
    EXPECT_EQ(io.tell_func(&source), 10);
    EXPECT_EQ(io.seek_func(&source, -3, SEEK_END), 0);
    EXPECT_EQ(io.tell_func(&source), 7);
    EXPECT_EQ(io.seek_func(&source, 2, SEEK_CUR), 0);
    EXPECT_EQ(io.tell_func(&source), 9);
    // Outside the file: refused, position unchanged.
    EXPECT_EQ(io.seek_func(&source, 5, SEEK_CUR), -1);
    EXPECT_EQ(io.seek_func(&source, -1, SEEK_SET), -1);
    EXPECT_EQ(io.seek_func(&source, 0, 7), -1);
    EXPECT_EQ(io.tell_func(&source), 9);
    EXPECT_EQ(io.close_func(&source), 0);
    EXPECT_EQ(io.close_func(&source), -1);
}

// A file the loader cannot use ends the program with status 1 and its message,
// from the main thread's hand-over.
TEST(SoundClipsDeathTest, UnusableFilesEndTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* file;
        const char* message;
    } cases[] = {
        {"rate48k.ogg", "Vorbis file sounds/rate48k.ogg is not 44100Hz or 22050Hz. Bad!"},
        {"three_channels.ogg", "Vorbis file sounds/three_channels.ogg is not mono or stereo. Bad!"},
        {"text.ogg", "Vorbis could not understand 'sounds/text.ogg'"},
        {"empty.ogg", "Vorbis could not understand 'sounds/empty.ogg'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TempFolder folder;
        const std::string source = std::string(CORVANE_TEST_DIR) + "/sound/data/" + c.file;
        if (std::filesystem::exists(source))
            folder.Write(std::string("sounds/") + c.file, ReadHost(source));
        else
            folder.Write(std::string("sounds/") + c.file,
                         std::string(c.file) == "text.ogg" ? "plain text\n" : "");
        FileSystem::FileSourceFS files(folder.Path().string());
        FileSystem::gameDataFiles.PrependSource(&files);
        // The statement runs in a child that never returns to remove its
        // folder, so it removes it itself once the job has read it.
        EXPECT_EXIT(
            {
                Sound::LoadSoundJob job("sounds", false);
                job.OnRun();
                std::filesystem::remove_all(folder.Path());
                job.OnFinish();
            },
            testing::ExitedWithCode(1), c.message);
        Sound::LoadSoundJob job("sounds", false);
        job.OnRun();
        EXPECT_EQ(job.GetError(), c.message);
        EXPECT_TRUE(job.GetClips().empty());
        FileSystem::gameDataFiles.RemoveSource(&files);
    }
}

} // namespace

namespace {

// The game's own sounds and music, loaded as at start-up.
TEST(SoundGameData, EveryPlaceholderSoundLoads) {
    static const bool once = (FileSystem::Init(), true);
    (void)once;
    Sound::ClearClips();
    for (bool isMusic : {false, true}) {
        Sound::LoadSoundJob job(isMusic ? "music" : "sounds", isMusic);
        job.OnRun();
        ASSERT_EQ(job.GetError(), "");
        job.OnFinish();
    }
    const char* names[] = {
        "Thruster_large",
        "Thruster_Small",
        "Rough_Landing",
        "Beam_laser",
        "Pulse_Laser",
        "Hull_hit_Small",
        "Hull_Hit_Medium",
        "Explosion_1",
        "ECM",
        "Missile_Inbound",
        "Missile_launch",
        "Hyperdrive_Jump",
        "Hyperdrive_Charge",
        "Hyperdrive_Abort",
        "warning",
        "OK",
        "UC_out",
        "UC_in",
        "metal_creaking",
        "Click",
        "Large_Station_ambient",
        "Medium_Station_ambient",
        "Small_Station_ambient",
        "Wind",
        "Thunder_1",
        "Thunder_2",
        "Thunder_3",
        "Thunder_4",
        "Storm",
        "Rain_Light",
        "River",
        "RainForestIntroducedNight",
        "RainForestIntroduced",
        "NormalForestIntroduced",
        "RainForestIndigeniusNight",
        "Brown_Dwarf_Substellar_Object",
        "White_Dwarf_Star",
        "M_Red_Star",
        "K_Star",
        "G_Star",
        "F_Star",
        "A_Star",
        "B_Hot_Blue_STAR",
        "Blue_Super_Giant",
        "Very_Large_Gas_Giant",
        "Large_Gas_Giant",
        "Medium_Gas_Giant",
        "Small_Gas_Giant",
        "airflow01",
        "airflow02",
        "airflow03",
        "airflow04",
    };
    for (const char* name : names) {
        const Sound::Clip* clip = Sound::FindClip(name);
        ASSERT_NE(clip, nullptr) << name;
        EXPECT_NE(clip->samples, nullptr) << name;
        EXPECT_FALSE(clip->isMusic) << name;
    }
    const std::vector<std::string> music = Sound::ListMusic();
    ASSERT_EQ(music.size(), 2u);
    for (const std::string& track : music) {
        EXPECT_EQ(track.rfind("music/core/", 0), 0u) << track;
        EXPECT_EQ(Sound::FindClip(track.c_str())->samples, nullptr) << track; // over 10 s: streamed
    }
    Sound::ClearClips();
}

} // namespace
