#include "ViewsGL.h"

#include "app/CvGlobals.h"
#include "core/FileSystem.h"
#include "core/Random.h"
#include "core/TaskGraph.h"
#include "game/views/Background.h"
#include "game/views/ViewMath.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

TEST(Starfield, StarCountFollowsTheAmount) {
    struct Case {
        float amount;
        int64_t count;
    };
    const Case cases[] = {{1.0f, 500000}, {0.5f, 250000}, {0.0f, 1}, {0.002f, 1000}};
    for (const Case& c : cases)
        EXPECT_EQ(Background::Starfield::StarCount(c.amount), c.count) << c.amount;
}

TEST(UniverseBox, ChoosesASkyboxByTheNextDraw) {
    struct Case {
        uint32_t draw;
        int count;
        const char* file;
    };
    const Case cases[] = {{7, 3, "textures/skybox/ub1.dds"},
                          {7, 0, "textures/skybox/skybox.dds"},
                          {0xFFFFFFFFu, 4, "textures/skybox/ub3.dds"},
                          {5, 1, "textures/skybox/ub0.dds"}};
    for (const Case& c : cases)
        EXPECT_EQ(Background::UniverseBox::ChooseFile(c.draw, c.count), c.file);
}

// Files that are not ub0.dds, ub1.dds ... in order cannot be chosen: a gap
// ends the count, and "ubx.dds" or "xub0.dds" never count.
TEST(UniverseBox, CountsSkyboxFilesWithoutGaps) {
    InitTestFileSystem();
    EXPECT_EQ(Background::UniverseBox::CountSkyboxFiles(), 3);

    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "views_skybox_test";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "textures/skybox");
    for (const char* name : {"ub3.dds", "ub5.dds", "ubx.dds", "xub4.dds", "u"})
        std::ofstream(dir / "textures/skybox" / name) << "x";
    FileSystem::FileSourceFS source(dir.string());
    FileSystem::gameDataFiles.PrependSource(&source);
    EXPECT_EQ(Background::UniverseBox::CountSkyboxFiles(), 4);
    FileSystem::gameDataFiles.RemoveSource(&source);
    std::filesystem::remove_all(dir);
}

class BackgroundGL : public testing::Test {
protected:
    void SetUp() override {
        renderer = ViewsTestRenderer();
        ASSERT_TRUE(renderer);
        target = MakePixelTarget(renderer, kViewSize, kViewSize);
        ASSERT_TRUE(target);
        Cv::amountOfBackgroundStars = 0.02f;
    }
    void TearDown() override { Cv::amountOfBackgroundStars = 1.0f; }

    PixelImage Draw(Background::Container& bg, int flags, const matrix4x4d& turn = matrix4x4d::Identity) {
        BeginPixelFrame(renderer, target.get(), Color4ub(0, 0, 0, 255));
        renderer->SetProjection(InfinitePerspective(float(M_PI / 2), 1.0f, 1.0f));
        bg.SetDrawFlags(flags);
        bg.Draw(turn);
        return ReadPixelFrame(renderer, target.get());
    }

    WatchingRenderer* renderer = nullptr;
    std::unique_ptr<Graphics::RenderTarget> target;
};

// Priming the hyperspace streaks draws their material once, on lines of no
// length: nothing shows.
TEST_F(BackgroundGL, PrimingTheStreaksDrawsTheirMaterialWhereNothingShows) {
    Random rand(42);
    Background::Container bg(renderer, rand);
    renderer->arrays.clear();
    BeginPixelFrame(renderer, target.get(), Color4ub(0, 0, 0, 255));
    renderer->SetProjection(InfinitePerspective(float(M_PI / 2), 1.0f, 1.0f));
    bg.GetStarfield().PrimeStreaks();
    EXPECT_EQ(Brightness(ReadPixelFrame(renderer, target.get())), 0);
    ASSERT_EQ(renderer->arrays.size(), 1u);
    const std::vector<vector3f>& p = renderer->arrays[0].positions;
    ASSERT_FALSE(p.empty());
    for (const vector3f& v : p)
        EXPECT_EQ(v, p[0]);
}

// Each piece alone by its flag: nothing without a flag, the stars, the
// band and the box each leave light of their own.
TEST_F(BackgroundGL, EachPieceDrawsAloneByItsFlag) {
    Random rand(42);
    Background::Container bg(renderer, rand);
    bg.GetStarfield().Fill(rand, nullptr, RefCountedPtr<Galaxy>());
    EXPECT_EQ(bg.GetStarfield().GetStarCount(), 10000u);
    EXPECT_TRUE(bg.GetUniverseBox().HasTexture());

    EXPECT_EQ(Brightness(Draw(bg, 0)), 0);
    const long stars = Brightness(Draw(bg, Background::Container::DRAW_STARS));
    EXPECT_GT(stars, 0);
    const long box = Brightness(Draw(bg, Background::Container::DRAW_SKYBOX));
    EXPECT_GT(box, 0);
    // The band lies around the horizon: look along it.
    const long band = Brightness(Draw(bg, Background::Container::DRAW_MILKY));
    EXPECT_GT(band, 0);
    const long all = Brightness(Draw(bg, 7));
    EXPECT_GT(all, std::max({stars, box, band}));

    // Intensity 0 darkens everything.
    bg.SetIntensity(0);
    EXPECT_EQ(Brightness(Draw(bg, 7)), 0);
}

TEST_F(BackgroundGL, RandomStarsInHyperspaceHaveTheConfiguredColours) {
    Cv::amountOfBackgroundStars = 0.01f;
    Random rand(7);
    Background::Container bg(renderer, rand);
    Background::Starfield& sf = bg.GetStarfield();
    sf.Fill(rand, nullptr, RefCountedPtr<Galaxy>());
    EXPECT_EQ(sf.GetPickedCount(), 0u);
    ASSERT_EQ(sf.GetStarCount(), 5000u);
    const Graphics::VertexArray& va = sf.GetPoints().GetVertices();
    for (uint32_t i = 0; i < va.GetNumVerts(); i++) {
        const vector3f p = va.position[i];
        // On the flattened sphere: x and y up to 1000, z up to 400.
        EXPECT_NEAR(p.x * p.x / 1e6 + p.y * p.y / 1e6 + p.z * p.z / 1.6e5, 1.0, 1e-3);
        const float size = va.normal[i].x;
        ASSERT_GE(size, 0.2f);
        ASSERT_LT(size, 0.9f);
        const int F = int(size * 255);
        for (uint8_t c : {va.diffuse[i].r, va.diffuse[i].g, va.diffuse[i].b}) {
            EXPECT_GE(c + 1, int(0.6 * F));
            EXPECT_LE(c, F);
        }
    }
}

// The galaxy's systems around the current one come first; the rest is random.
TEST_F(BackgroundGL, PicksStarsFromTheGalaxyOnWorkers) {
    TaskGraph graph;
    graph.SetWorkerThreads(3);
    Background::Starfield::SetTaskGraph(&graph);
    Cv::amountOfBackgroundStars = 0.002f;
    RefCountedPtr<Galaxy> galaxy = TestGalaxy();
    Random rand(3);
    Background::Container bg(renderer, rand);
    const SystemPath sol(0, 0, 0, 0);
    bg.GetStarfield().Fill(rand, &sol, galaxy);
    Background::Starfield::SetTaskGraph(nullptr);
    EXPECT_EQ(bg.GetStarfield().GetStarCount(), 1000u);
    EXPECT_EQ(bg.GetStarfield().GetSamplingTasks(), 4);
    EXPECT_GT(bg.GetStarfield().GetPickedCount(), 0u);
    const Graphics::VertexArray& va = bg.GetStarfield().GetPoints().GetVertices();
    for (uint32_t i = 0; i < bg.GetStarfield().GetPickedCount(); i++) {
        ASSERT_NEAR(va.position[i].Length(), 1000.0f, 0.1f) << i;
        ASSERT_TRUE(std::isfinite(va.normal[i].x)) << i;
    }
}

// A fill in the background makes the very stars of a fill at once, from a
// copy of the generator, and hands them over only when the job queue
// finishes its jobs; until then the starfield shows none. A starfield
// destroyed with its fill still out gives the job up.
TEST_F(BackgroundGL, FillsInTheBackgroundTheStarsOfAFillAtOnce) {
    TaskGraph graph;
    graph.SetWorkerThreads(3);
    Background::Starfield::SetTaskGraph(&graph);
    Cv::amountOfBackgroundStars = 0.004f;
    RefCountedPtr<Galaxy> galaxy = TestGalaxy();
    const SystemPath sol(0, 0, 0, 0);

    Random now(5);
    Background::Starfield atOnce(renderer);
    atOnce.Init();
    atOnce.Fill(now, &sol, galaxy);

    const Random later(5);
    Background::Starfield inBackground(renderer);
    inBackground.Init();
    inBackground.FillInBackground(later, &sol, galaxy);
    {
        Background::Starfield givenUp(renderer);
        givenUp.Init();
        givenUp.FillInBackground(later, &sol, galaxy);
        EXPECT_TRUE(givenUp.IsFilling());
    }
    EXPECT_EQ(inBackground.GetStarCount(), 0u);
    while (inBackground.IsFilling())
        graph.GetJobQueue()->FinishJobs();
    Background::Starfield::SetTaskGraph(nullptr);

    ASSERT_EQ(inBackground.GetStarCount(), 2000u);
    // On the graphics card as they are handed over, before any draw.
    ASSERT_TRUE(inBackground.GetPoints().GetMesh());
    EXPECT_EQ(inBackground.GetPoints().GetMesh()->GetVertexBuffer()->GetCapacity(), 2000u);
    EXPECT_GT(inBackground.GetPickedCount(), 0u);
    EXPECT_EQ(inBackground.GetPickedCount(), atOnce.GetPickedCount());
    EXPECT_EQ(inBackground.GetSamplingTasks(), atOnce.GetSamplingTasks());
    const Graphics::VertexArray& a = atOnce.GetPoints().GetVertices();
    const Graphics::VertexArray& b = inBackground.GetPoints().GetVertices();
    ASSERT_EQ(a.GetNumVerts(), b.GetNumVerts());
    for (uint32_t i = 0; i < a.GetNumVerts(); i++) {
        ASSERT_EQ(a.position[i], b.position[i]) << i;
        ASSERT_EQ(a.diffuse[i], b.diffuse[i]) << i;
        ASSERT_EQ(a.normal[i].x, b.normal[i].x) << i;
    }
}

} // namespace
