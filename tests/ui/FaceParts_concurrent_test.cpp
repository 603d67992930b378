#include "UiLuaTest.h"

#include "core/JobSet.h"
#include "core/Log.h"
#include "core/TaskGraph.h"
#include "ui/face/FaceParts.h"

#include <sigc++/sigc++.h>

#include "../support/WaitableJobQueue.h"
#include "../support/Watchdog.h"
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace FaceParts;

// The face parts of the game data with the test folder's species_2 (mouths
// named by every rule, a feature folder where a race folder belongs),
// scanned by real workers of the start-up job set.
class FacePartsScanTest : public UiLuaTest {
protected:
    void SetUp() override {
        UiLuaTest::SetUp();
        m_graph.SetWorkerThreads(3);
        m_connection =
            Log::GetLog().listeners.connect([this](Time::DateTime, Log::Severity, std::string_view line) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_lines.emplace_back(line);
            });
    }
    void TearDown() override {
        m_connection.disconnect();
        FaceParts::Uninit();
        UiLuaTest::TearDown();
    }

    // Runs the scan to its end, finishing jobs on this thread as each has
    // run.
    void Scan() {
        FaceParts::Init(&m_jobs);
        FinishScan();
    }
    void FinishScan() {
        m_queue.FinishJobsUntil([this] { return m_jobs.IsEmpty(); });
    }

    int LinesWith(const std::string& text) {
        std::lock_guard<std::mutex> lock(m_mutex);
        int n = 0;
        for (const std::string& line : m_lines)
            n += line.find(text) != std::string::npos;
        return n;
    }

    TaskGraph m_graph;
    WaitableJobQueue m_queue{m_graph.GetJobQueue()};
    JobSet m_jobs{&m_queue};

private:
    sigc::connection m_connection;
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

TEST_F(FacePartsScanTest, FilesAreFiledByTheirNames) {
    Scan();
    const PartData* data = GetPartData();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->species.size(), 3u);
    EXPECT_EQ(data->species[0].raceCount, 2);
    EXPECT_EQ(data->species[2].raceCount, 1);
    EXPECT_EQ(data->species[2].genderCount, 2);
    EXPECT_TRUE(data->background);

    std::vector<uint32_t> masks;
    for (const PartInfo& part : data->mouths)
        if (part.mask & SpeciesBits(2))
            masks.push_back(part.mask);
    // mouth_0_2.png for gender 0, mouth_2.png for all; mouth_7_0.png refused.
    const uint32_t filed = SpeciesBits(2) | RaceBits(0);
    EXPECT_EQ(masks, (std::vector<uint32_t>{filed | GenderBits(0), filed | GenderBits(-1)}));
    EXPECT_EQ(LinesWith("Gender out of range: facegen/species_2/race_0/mouth/mouth_7_0.png"), 1);
    EXPECT_EQ(LinesWith("FaceParts: unknown directory 'facegen/species_2/eyes'"), 1);

    // Every species and race of the game data has a part of every list.
    for (int32_t species = 0; species < 2; ++species)
        for (int32_t race = 0; race < 2; ++race)
            for (int32_t gender = 0; gender < 2; ++gender) {
                const uint32_t mask = SpeciesBits(species) | RaceBits(race) | GenderBits(gender);
                for (auto list :
                     {&PartData::heads, &PartData::eyes, &PartData::noses, &PartData::mouths,
                      &PartData::hairstyles, &PartData::accessories, &PartData::clothes, &PartData::armour}) {
                    int matching = 0;
                    for (const PartInfo& part : data->*list)
                        matching += (part.mask & mask) == mask;
                    EXPECT_GT(matching, 0) << species << " " << race << " " << gender;
                }
            }
}

// Jobs that finish after the catalogue is gone drop their parts.
TEST_F(FacePartsScanTest, UninitWhileScanningLeavesNothingBehind) {
    FaceParts::Init(&m_jobs);
    FaceParts::Uninit();
    FinishScan();
    EXPECT_EQ(GetPartData(), nullptr);
}

TEST_F(FacePartsScanTest, PickedFacesRepeatWithTheirSeed) {
    Scan();
    FaceDescriptor a, b;
    PickFace(a, 1234);
    PickFace(b, 1234);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof(a)), 0);
    EXPECT_GE(a.species, 0);
    EXPECT_GE(a.head, 0);

    // Fixed features wrap around their counts: species 0, race 1, gender 0
    // has three heads.
    FaceDescriptor fixed;
    fixed.species = 0;
    fixed.race = 3;
    fixed.gender = 2;
    fixed.head = 7;
    fixed.armour = 0;
    fixed.accessories = 1;
    PickFace(fixed, 99);
    EXPECT_EQ(fixed.race, 1);
    EXPECT_EQ(fixed.gender, 0);
    EXPECT_EQ(fixed.head, 1);
    EXPECT_EQ(fixed.armour, 0);
    EXPECT_EQ(fixed.accessories, 1);

    // A species without parts of a list leaves that feature open: species 2
    // has no heads.
    FaceDescriptor bare;
    bare.species = 2;
    PickFace(bare, 5);
    EXPECT_EQ(bare.head, -1);
    EXPECT_GE(bare.mouth, 0);
}

TEST_F(FacePartsScanTest, WithoutPartsAFaceStaysBlank) {
    FaceDescriptor face;
    face.head = 3;
    PickFace(face, 7);
    EXPECT_EQ(face.species, -1);
    EXPECT_EQ(face.head, -1);
    SDL_Surface* surface = SDL_CreateRGBSurface(0, FaceWidth, FaceHeight, 24, 0xFF, 0xFF00, 0xFF0000, 0);
    BuildFace(surface, face);
    SDL_FreeSurface(surface);
}

} // namespace
