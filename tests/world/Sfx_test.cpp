#include <gtest/gtest.h>

#include <functional>

#include "../support/SavedSpace.h"
#include "EffectsFixture.h"
#include "core/Random.h"
#include "core/SavedGameCorruptException.h"
#include "world/SfxManager.h"

namespace {

class SfxTest : public EffectsTest {
protected:
    void SetUp() override {
        EffectsTest::SetUp();
        for (SfxPacking& p : Sfx::s_packing)
            p = SfxPacking();
    }
    void TearDown() override {
        for (SfxPacking& p : Sfx::s_packing)
            p = SfxPacking();
        EffectsTest::TearDown();
    }
    SfxManager* Root() { return SfxManager::AllocSfxInFrame(space->GetRootFrame()); }
};

} // namespace

// Each type lives while its age stays within its life time: 3.2 s compared in
// double precision (so the float nearest 3.2, just above it, already ends
// an explosion), 2 s and 8 s in single precision.
TEST_F(SfxTest, LifeTimes) {
    struct Case {
        int type;
        float lastAlive; // the largest age that survives a step
        float firstDead;
    };
    const Case cases[] = {
        {Sfx::TYPE_EXPLOSION, std::nextafter(3.2f, 0.0f), 3.2f},
        {Sfx::TYPE_DAMAGE, 2.0f, std::nextafter(2.0f, 3.0f)},
        {Sfx::TYPE_SMOKE, 8.0f, std::nextafter(8.0f, 9.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        SfxManager* m = Root();
        Sfx alive(vector3d(1, 2, 3), vector3d(10, 0, 0), 200, c.type);
        alive.age = c.lastAlive - 0.5f;
        Sfx dead = alive;
        dead.age = c.firstDead - 0.5f;
        m->Queue(c.type).push_back(alive);
        m->Queue(c.type).push_back(dead);
        SfxManager::TimeStepAll(0.5f, space->GetRootFrame());
        ASSERT_EQ(m->Queue(c.type).size(), 1u);
        EXPECT_EQ(m->Queue(c.type).front().age, c.lastAlive);
        EXPECT_EQ(m->Queue(c.type).front().pos, vector3d(6, 2, 3));
        m->Queue(c.type).clear();
    }
}

// Frame k of an atlas is the cell at column k mod grid, row k div grid; k runs
// from 0 at birth toward the frame count at the end of life. Worked by hand
// for the default explosion packing (6 x 6 cells, 32 frames).
TEST_F(SfxTest, AtlasCells) {
    ASSERT_TRUE(Sfx::ParsePacking("atlas,6,32", Sfx::s_packing[Sfx::TYPE_EXPLOSION]));
    struct Case {
        int type;
        float age;
        int column, row; // in sixths; -1: a single billboard (0, 0)
    };
    const Case cases[] = {
        {Sfx::TYPE_EXPLOSION, 0.0f, 0, 0},  {Sfx::TYPE_EXPLOSION, 0.1f, 1, 0}, // o = 31/32: k = 1
        {Sfx::TYPE_EXPLOSION, 1.6f, 4, 2},                                     // o = 1/2: k = 16
        {Sfx::TYPE_EXPLOSION, 3.15f, 1, 5},                                    // o = 0.05/3.2: k = 31.5 -> 31
        {Sfx::TYPE_EXPLOSION, 3.2f, 2, 5},                                     // just past the end: k = 32
        {Sfx::TYPE_DAMAGE, 1.0f, 0, 0},     {Sfx::TYPE_SMOKE, 4.0f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " at " << c.age);
        Sfx e(vector3d(0.0), vector3d(0.0), 200, c.type);
        e.age = c.age;
        float u = -1, w = -1;
        e.AtlasCell(u, w);
        EXPECT_FLOAT_EQ(u, c.column / 6.0f);
        EXPECT_FLOAT_EQ(w, c.row / 6.0f);
    }
}

TEST_F(SfxTest, ParsePacking) {
    struct Case {
        const char* value;
        SfxPacking start;
        int effect, grid, frames;
        bool three;
    };
    const Case cases[] = {
        {"billboard,1,1", {16, 9, 9, 1}, 17, 1, 1, true},
        {"atlas,6,32", {}, 16, 6, 32, true},
        {",,atlas,,6,,,32,", {}, 16, 6, 32, true},
        {"atlas,4", {17, 9, 2, 0.5f}, 16, 4, 9, false},
        {"atlas,4,8,99", {}, 16, 4, 8, false},
        {"", {17, 5, 3, 1}, 17, 3, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        SfxPacking p = c.start;
        EXPECT_EQ(Sfx::ParsePacking(c.value, p), c.three);
        EXPECT_EQ(p.effect, c.effect);
        EXPECT_EQ(p.gridSize, c.grid);
        EXPECT_EQ(p.numFrames, c.frames);
        EXPECT_FLOAT_EQ(p.invGridSize, 1.0f / float(c.grid));
    }
}

// Add spreads the velocity with three draws, z first; AddExplosion and
// AddThrustSmoke draw nothing; a body outside any frame gets no effect.
TEST_F(SfxTest, AddDrawsSpreadAndSkipsBodiesWithoutFrame) {
    auto* body = Place(new TestDynamic, vector3d(5, 6, 7));
    body->SetVelocity(vector3d(1000, 0, 0));
    Cv::rng.seed(77);
    Random copy = Cv::rng;
    SfxManager::Add(body, Sfx::TYPE_DAMAGE);
    SfxManager::AddExplosion(body);
    SfxManager::AddThrustSmoke(body, 40, vector3d(0, 0, 5));
    const double rz = copy.NextUnit(), ry = copy.NextUnit(), rx = copy.NextUnit();
    EXPECT_EQ(Cv::rng.Int32(), copy.Int32()); // three draws, no more

    SfxManager* m = Root();
    ASSERT_EQ(m->Queue(Sfx::TYPE_DAMAGE).size(), 1u);
    const Sfx& d = m->Queue(Sfx::TYPE_DAMAGE).front();
    EXPECT_EQ(d.pos, vector3d(5, 6, 7));
    EXPECT_EQ(d.vel, vector3d(1000 + (rx - 0.5) * 200, (ry - 0.5) * 200, (rz - 0.5) * 200));
    EXPECT_EQ(d.speed, 200.0f);
    ASSERT_EQ(m->Queue(Sfx::TYPE_EXPLOSION).size(), 1u);
    EXPECT_EQ(m->Queue(Sfx::TYPE_EXPLOSION).front().vel, vector3d(1000, 0, 0));
    EXPECT_EQ(m->Queue(Sfx::TYPE_EXPLOSION).front().speed, 200.0f); // no collision mesh
    ASSERT_EQ(m->Queue(Sfx::TYPE_SMOKE).size(), 1u);
    EXPECT_EQ(m->Queue(Sfx::TYPE_SMOKE).front().pos, vector3d(5, 6, 12));
    EXPECT_EQ(m->Queue(Sfx::TYPE_SMOKE).front().speed, 40.0f);

    TestDynamic outside; // in no frame
    SfxManager::Add(&outside, Sfx::TYPE_EXPLOSION);
    SfxManager::AddExplosion(&outside);
    SfxManager::AddThrustSmoke(&outside, 1, vector3d(0.0));
    SfxManager::AddExplosion(nullptr);
    EXPECT_EQ(m->Queue(Sfx::TYPE_EXPLOSION).size(), 1u);
}

// Effects are saved with their frame (without the unsaved size, which comes
// back as 200); a frame without effects saves an empty array and loads
// without a manager.
TEST_F(SfxTest, SaveLoadSave) {
    {
        auto [first, second] = RoundTrip();
        EXPECT_EQ(first, second);
        EXPECT_EQ(Frame::GetFrame(space->GetRootFrame())->GetEffects(), nullptr);
    }
    SfxManager* m = Root();
    Sfx a(vector3d(1, 2, 3), vector3d(0.0), 77, Sfx::TYPE_SMOKE);
    a.age = 1.25f;
    m->Queue(Sfx::TYPE_SMOKE).push_back(a);
    m->Queue(Sfx::TYPE_EXPLOSION).emplace_back(vector3d(0.0), vector3d(-4, 0, 0.5), 900, Sfx::TYPE_EXPLOSION);
    m->Queue(Sfx::TYPE_DAMAGE).emplace_back(vector3d(9, 9, 9), vector3d(1, 1, 1), 200, Sfx::TYPE_DAMAGE);
    auto [first, second] = RoundTrip();
    EXPECT_EQ(first, second);
    const auto doc = nlohmann::json::parse(first);
    const auto& array = doc["space"]["frame"]["sfx_array"];
    ASSERT_EQ(array.size(), 3u);
    EXPECT_EQ(array[0]["sfx"]["type"], 1); // in type order
    EXPECT_FALSE(array[0]["sfx"].contains("pos"));
    EXPECT_EQ(array[2]["sfx"]["age"], 1.25);
    m = static_cast<SfxManager*>(Frame::GetFrame(space->GetRootFrame())->GetEffects());
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->Queue(Sfx::TYPE_SMOKE).size(), 1u);
    EXPECT_EQ(m->Queue(Sfx::TYPE_SMOKE).front().pos, vector3d(1, 2, 3));
    EXPECT_EQ(m->Queue(Sfx::TYPE_SMOKE).front().speed, 200.0f);
    EXPECT_EQ(m->Queue(Sfx::TYPE_EXPLOSION).front().vel, vector3d(-4, 0, 0.5));
}

// Each corrupt effect record fails the load as a corrupt save and leaves no
// frame behind.
TEST_F(SfxTest, CorruptRecordsFailTheLoad) {
    Root()->Queue(Sfx::TYPE_DAMAGE).emplace_back(vector3d(1, 0, 0), vector3d(0.0), 200, Sfx::TYPE_DAMAGE);
    nlohmann::json valid = SavedSpace(*space);
    space.reset();
    using Edit = std::function<void(nlohmann::json&)>;
    const std::vector<std::pair<const char*, Edit>> cases = {
        {"type 7", [](nlohmann::json& s) { s["type"] = 7; }},
        {"type 0", [](nlohmann::json& s) { s["type"] = 0; }},
        {"dead type", [](nlohmann::json& s) { s["type"] = 4; }},
        {"type not a number", [](nlohmann::json& s) { s["type"] = "1"; }},
        {"no type", [](nlohmann::json& s) { s.erase("type"); }},
        {"no age", [](nlohmann::json& s) { s.erase("age"); }},
        {"age a string", [](nlohmann::json& s) { s["age"] = "old"; }},
        {"no sfx object", [](nlohmann::json& s) { s = nullptr; }},
    };
    for (const auto& [name, edit] : cases) {
        SCOPED_TRACE(name);
        nlohmann::json doc = valid;
        nlohmann::json& element = doc["space"]["frame"]["sfx_array"][0];
        if (std::string(name) == "no sfx object")
            element.erase("sfx");
        else
            edit(element["sfx"]);
        EXPECT_THROW(Space(nullptr, TestGalaxy(), doc, 0.0), SavedGameCorruptException);
        EXPECT_EQ(Frame::GetFrameCount(), 0u);
    }
    nlohmann::json doc = valid;
    doc["space"]["frame"]["sfx_array"] = "none";
    EXPECT_THROW(Space(nullptr, TestGalaxy(), doc, 0.0), SavedGameCorruptException);
    EXPECT_EQ(Frame::GetFrameCount(), 0u);
    Space(nullptr, TestGalaxy(), valid, 0.0);
}
