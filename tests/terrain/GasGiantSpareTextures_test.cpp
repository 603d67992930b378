#include "GasGiantTestSettings.h"
#include "TerrainGLWindow.h"
#include "TerrainTestBody.h"

#include "app/CvGlobals.h"
#include "app/GameConfig.h"
#include "core/SyncJobQueue.h"
#include "core/TaskGraph.h"
#include "graphics/Graphics.h"
#include "terrain/GasGiant.h"
#include "terrain/GasGiantSpareTextures.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

bool IsTexture(uint32_t id) {
    return glIsTexture(id) == GL_TRUE;
}

RefCountedPtr<Graphics::Texture> MakeTexture(Graphics::Renderer* renderer,
                                             const Graphics::TextureDescriptor& d) {
    return RefCountedPtr<Graphics::Texture>(renderer->CreateTexture(d));
}

// A gas giant of its own body: results find their giant by the body's path.
struct OwnGiant {
    std::unique_ptr<SystemBody> body;
    std::unique_ptr<GasGiant> giant;
    OwnGiant(uint32_t seed, int bodyIndex) : body(MakeBody(SystemBodyType::PLANET_GAS_GIANT, seed)) {
        body->path = SystemPath(1, -2, 3, 4, bodyIndex);
        giant = std::make_unique<GasGiant>(body.get());
        giant->CreateRootPatches();
    }
};

// Gas giants painted on the graphics card with the real renderer.
class GasGiantSpares : public testing::Test {
protected:
    void SetUp() override {
        renderer = TerrainGLWindow::Get().renderer;
        ASSERT_TRUE(renderer);
        scratch = std::make_unique<GasGiantTestSettings>("gasgiant_spares", 1);
        settings = scratch->Config();
        Cv::renderer = renderer;
        BaseSphere::Init(renderer, graph.GetJobQueue(), &gpuJobs);
    }
    void TearDown() override {
        BaseSphere::Uninit();
        Cv::renderer = nullptr;
        scratch.reset();
    }

    // Turns of the card's job until the giant has its texture.
    void Finish(GasGiant& giant) {
        for (int turn = 0; turn < 1000 && !giant.GetFinalTexture(); ++turn) {
            gpuJobs.RunJobs(1);
            gpuJobs.FinishJobs();
        }
        ASSERT_TRUE(giant.GetFinalTexture());
    }

    TaskGraph graph;
    SyncJobQueue gpuJobs;
    Graphics::RendererOGL* renderer = nullptr;
    std::unique_ptr<GasGiantTestSettings> scratch;
    GameConfig* settings = nullptr;
};

} // namespace

// A texture painted for one giant, then half painted for a second that went
// away, serves a third giant texel for texel as a new texture does, on every
// mip level.
TEST_F(GasGiantSpares, ReusedTextureComesOutAsANewOne) {
    uint32_t kept = 0;
    {
        OwnGiant saturn(4, 1); // GGSaturn
        Finish(*saturn.giant);
        kept = saturn.giant->GetFinalTexture()->GetTextureID();
    }
    ASSERT_TRUE(IsTexture(kept)) << "the deleted giant's texture is kept";
    {
        OwnGiant neptune(16, 2); // GGNeptune
        // Its first turns: the wait, taking the spare, the first band.
        for (int turn = 0; turn < 3; ++turn)
            gpuJobs.RunJobs(1);
        ASSERT_TRUE(neptune.giant->IsGPUPending());
    }
    ASSERT_TRUE(IsTexture(kept)) << "the dropped job gives its texture back";

    OwnGiant reused(1, 3); // GGUranus
    Finish(*reused.giant);
    ASSERT_EQ(reused.giant->GetFinalTexture()->GetTextureID(), kept);
    OwnGiant fresh(1, 4);
    Finish(*fresh.giant);
    ASSERT_NE(fresh.giant->GetFinalTexture()->GetTextureID(), kept);

    const int n = GasGiant::GetConfig().ForDetail(0).gpuSize;
    for (int level : {0, 1, 4}) {
        for (int face = 0; face < 6; ++face) {
            const auto a = ReadCubeLevel(reused.giant->GetFinalTexture(), face, level);
            const auto b = ReadCubeLevel(fresh.giant->GetFinalTexture(), face, level);
            ASSERT_EQ(a.size(), size_t(n >> level) * (n >> level));
            size_t differing = 0;
            for (size_t i = 0; i < a.size(); ++i)
                differing += a[i] != b[i];
            EXPECT_EQ(differing, 0u) << "face " << face << " level " << level;
        }
    }
}

// The spares go on a detail change and at Uninit; the processor path's
// textures are never kept.
TEST_F(GasGiantSpares, SparesGoOnDetailChangeAndUninitAndOnlyCardTexturesStay) {
    auto keptAfterDeletion = [this](uint32_t seed) {
        OwnGiant giant(seed, 1);
        if (giant.giant->IsGPUPending()) {
            Finish(*giant.giant);
        } else {
            while (!giant.giant->GetFinalTexture()) {
                graph.GetJobQueue()->FinishJobs();
                std::this_thread::yield();
            }
        }
        return giant.giant->GetFinalTexture()->GetTextureID();
    };
    const uint32_t first = keptAfterDeletion(4);
    ASSERT_TRUE(IsTexture(first));
    BaseSphere::OnChangeDetailLevel(renderer);
    EXPECT_FALSE(IsTexture(first));

    const uint32_t second = keptAfterDeletion(4);
    ASSERT_TRUE(IsTexture(second));
    BaseSphere::Uninit();
    EXPECT_FALSE(IsTexture(second));
    BaseSphere::Init(renderer, graph.GetJobQueue(), &gpuJobs);

    settings->SetInt("EnableGPUJobs", 0);
    graph.SetWorkerThreads(2);
    EXPECT_FALSE(IsTexture(keptAfterDeletion(4)));
}

// Behind a loading screen the giants still waiting for their painted
// textures get them made: not those painting or painted, and none when the
// processor paints.
TEST_F(GasGiantSpares, TexturesArePreparedForTheGiantsStillWaiting) {
    OwnGiant painted(4, 1);
    Finish(*painted.giant);
    OwnGiant painting(16, 2);
    // Its first turns: the wait and making its texture.
    for (int turn = 0; turn < 2; ++turn)
        gpuJobs.RunJobs(1);
    ASSERT_TRUE(painting.giant->IsGPUPending());
    auto waitingBody = MakeBody(SystemBodyType::PLANET_GAS_GIANT, 1);
    waitingBody->path = SystemPath(1, -2, 3, 4, 3);
    GasGiant waiting(waitingBody.get());
    ASSERT_FALSE(waiting.HasPatches());

    settings->SetInt("EnableGPUJobs", 0);
    GasGiant::PrepareTexturesForLiveGiants();
    EXPECT_EQ(GasGiant::SpareTextureCount(), 0u);
    settings->SetInt("EnableGPUJobs", 1);
    GasGiant::PrepareTexturesForLiveGiants();
    EXPECT_EQ(GasGiant::SpareTextureCount(), 1u);
    GasGiant::PrepareTexturesForLiveGiants();
    EXPECT_EQ(GasGiant::SpareTextureCount(), 1u) << "made once";

    waiting.CreateRootPatches();
    Finish(waiting);
    EXPECT_EQ(GasGiant::SpareTextureCount(), 0u) << "taken by the waiting giant";
}

// The store keeps only painted cubes nobody else holds, within its limit,
// and hands them out by size.
TEST_F(GasGiantSpares, StoreKeepsOnlyUnsharedPaintedCubesWithinItsLimit) {
    GasGiantJobs::SpareCubeTextures spares(2 * GasGiantJobs::SpareCubeTextures::CubeBytes(64));
    const Graphics::TextureDescriptor painted = GasGiantJobs::CubeTextureDescriptor(64, true);
    struct Case {
        const char* what;
        void (*change)(Graphics::TextureDescriptor&);
    };
    const Case others[] = {
        {"no mipmaps", [](Graphics::TextureDescriptor& d) { d.generateMipmaps = false; }},
        {"2-D", [](Graphics::TextureDescriptor& d) { d.type = Graphics::TEXTURE_2D; }},
        {"compressible", [](Graphics::TextureDescriptor& d) { d.allowCompression = true; }},
        {"repeating", [](Graphics::TextureDescriptor& d) { d.sampleMode = Graphics::LINEAR_REPEAT; }},
        {"RGB", [](Graphics::TextureDescriptor& d) { d.format = Graphics::TEXTURE_RGB_888; }},
    };
    for (const Case& c : others) {
        Graphics::TextureDescriptor d = painted;
        c.change(d);
        auto texture = MakeTexture(renderer, d);
        const uint32_t id = texture->GetTextureID();
        spares.Give(std::move(texture));
        EXPECT_EQ(spares.Count(), 0u) << c.what;
        EXPECT_FALSE(IsTexture(id)) << c.what;
    }

    auto shared = GasGiantJobs::NewCubeTexture(renderer, 64, true);
    spares.Give(shared);
    EXPECT_EQ(spares.Count(), 0u) << "still referenced";

    Graphics::Texture* firstKept = nullptr;
    uint32_t ids[3];
    for (int i = 0; i < 3; ++i) {
        auto texture = GasGiantJobs::NewCubeTexture(renderer, 64, true);
        ids[i] = texture->GetTextureID();
        if (i == 0)
            firstKept = texture.Get();
        spares.Give(std::move(texture));
    }
    EXPECT_EQ(spares.Count(), 2u);
    EXPECT_TRUE(IsTexture(ids[0]) && IsTexture(ids[1]));
    EXPECT_FALSE(IsTexture(ids[2])) << "over the limit";

    auto other = spares.Take(renderer, 32);
    EXPECT_EQ(int(other->GetDescriptor().dataSize.x), 32);
    EXPECT_EQ(spares.Count(), 2u);
    auto taken = spares.Take(renderer, 64);
    EXPECT_EQ(taken.Get(), firstKept);
    EXPECT_EQ(spares.Count(), 1u);
    spares.Clear();
    EXPECT_EQ(spares.Count(), 0u);
    EXPECT_FALSE(IsTexture(ids[1]));
    EXPECT_TRUE(IsTexture(ids[0])) << "the taken one lives on";

    spares.Give(spares.Take(renderer, 32));
    spares.MakeUpTo(renderer, 64, 5);
    EXPECT_EQ(spares.Count(), 2u) << "one of 32 and one of 64 fill the limit";
    spares.Clear();
    spares.MakeUpTo(renderer, 64, 1);
    spares.MakeUpTo(renderer, 64, 1);
    EXPECT_EQ(spares.Count(), 1u) << "counts the ones kept";
}

// Texture memory of a painted cube with its mip chain: 6 faces x 4 bytes x
// (4^(k+1) - 1) / 3 texels for an edge of 2^k, worked out by hand.
TEST(GasGiantSpareBytes, CubeWithMipChain) {
    const struct {
        int size;
        uint64_t bytes;
    } cases[] = {{1, 24}, {4, 504}, {512, 8388600}, {1024, 33554424}, {2048, 134217720}};
    for (const auto& c : cases)
        EXPECT_EQ(GasGiantJobs::SpareCubeTextures::CubeBytes(c.size), c.bytes) << c.size;
}
