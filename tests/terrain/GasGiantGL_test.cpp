#include "GasGiantTestSettings.h"
#include "TerrainGLWindow.h"
#include "TerrainTestBody.h"

#include "app/CvGlobals.h"
#include "app/GameConfig.h"
#include "core/SyncJobQueue.h"
#include "core/TaskGraph.h"
#include "graphics/Graphics.h"
#include "graphics/Light.h"
#include "terrain/GasGiant.h"
#include "terrain/GasGiantSmallTexture.h"
#include "terrain/PatchGeometry.h"

#include <gtest/gtest.h>

#include "../support/WaitableJobQueue.h"

#include <cmath>
#include <cstdlib>
#include <thread>

namespace {

constexpr int kGasSize = TerrainGLWindow::kSize;

int Channel(uint32_t texel, int c) {
    return int((texel >> (8 * c)) & 0xff);
}

// Gas giants on real workers and the real renderer, with the settings in a
// scratch folder (GPU jobs off unless a test turns them on).
class GasGiantGL : public testing::Test {
protected:
    void SetUp() override {
        renderer = TerrainGLWindow::Get().renderer;
        ASSERT_TRUE(renderer);
        scratch = std::make_unique<GasGiantTestSettings>("gasgiant_gl", 0);
        settings = scratch->Config();
        Cv::renderer = renderer;
        graph.SetWorkerThreads(2);
        BaseSphere::Init(renderer, &jobs, &gpuJobs);
        target = MakePixelTarget(renderer, kGasSize, kGasSize);
        ASSERT_TRUE(target);
    }
    void TearDown() override {
        BaseSphere::Uninit();
        Cv::renderer = nullptr;
        scratch.reset();
    }

    // Runs both queues until the giant has its full texture: a job for the
    // graphics card here, else the workers' jobs as each has run. Fails once
    // neither has a job left and the texture did not come.
    void Finish(GasGiant& giant) {
        while (!giant.GetFinalTexture()) {
            const bool cardJobRan = gpuJobs.RunJobs(1) > 0;
            gpuJobs.FinishJobs();
            if (cardJobRan)
                continue;
            ASSERT_TRUE(jobs.JobsOut()) << "the giant's jobs ended without its texture";
            jobs.WaitForRunJob();
            if (jobs.FinishJobs() == 0)
                std::this_thread::yield();
        }
    }

    // The camera 3 radii out on +z looking at the body, lit from the camera.
    PixelImage Draw(GasGiant& giant) {
        const double radius = giant.GetSystemBody()->GetRadius();
        matrix4x4d modelView = matrix4x4d::Identity;
        modelView[0] = modelView[5] = modelView[10] = radius;
        renderer->SetPerspectiveProjection(60.0f, 1.0f, float(radius * 0.5), float(radius * 10));
        const Graphics::Light sun(Graphics::Light::LIGHT_DIRECTIONAL, vector3f(0.0f, 0.0f, 1.0f),
                                  Color4ub(255, 255, 255, 255), Color4ub(255, 255, 255, 255));
        renderer->SetLights(1, &sun);
        BeginPixelFrame(renderer, target.get(), Color4ub(0, 0, 0, 255));
        giant.Render(renderer, modelView, vector3d(0, 0, 3), float(radius), {});
        return ReadPixelFrame(renderer, target.get());
    }

    // The sphere point seen through pixel (x, y) from 3 radii on +z with a
    // 60 degree view, or false when the ray misses.
    static bool PixelDirection(int x, int y, vector3d& out) {
        const double t = std::tan(M_PI / 6.0);
        const vector3d ray =
            vector3d((2.0 * (x + 0.5) / kGasSize - 1.0) * t, (1.0 - 2.0 * (y + 0.5) / kGasSize) * t, -1.0)
                .Normalized();
        const vector3d eye(0, 0, 3);
        const double b = eye.Dot(ray), c = eye.LengthSqr() - 1.0;
        const double disc = b * b - c;
        if (disc <= 0.02)
            return false;
        out = (eye + ray * (-b - std::sqrt(disc))).Normalized();
        return true;
    }

    void CheckCardFaces(uint32_t seed);

    TaskGraph graph;
    WaitableJobQueue jobs{graph.GetJobQueue()};
    SyncJobQueue gpuJobs;
    Graphics::RendererOGL* renderer = nullptr;
    std::unique_ptr<Graphics::RenderTarget> target;
    std::unique_ptr<GasGiantTestSettings> scratch;
    GameConfig* settings = nullptr;
};

} // namespace

// The small texture holds the colour of each texel's direction, whether its
// rows are sampled on the task graph's workers or all on the caller.
TEST_F(GasGiantGL, SmallTextureHoldsEachTexelsColourSampledOnWorkersOrNot) {
    auto body = MakeBody(SystemBodyType::PLANET_GAS_GIANT, 4);
    const int n = GasGiant::GetConfig().textureSizeSmall;
    for (TaskGraph* sampler : {static_cast<TaskGraph*>(nullptr), &graph}) {
        GasGiantSmallTexture::SetTaskGraph(sampler);
        GasGiant giant(body.get());
        giant.CreateRootPatches();
        GasGiantSmallTexture::SetTaskGraph(nullptr);
        ASSERT_TRUE(giant.GetSmallTexture());
        const RefCountedPtr<Terrain> terrain = giant.GetTerrainRef();
        for (int face = 0; face < 6; ++face) {
            const std::vector<uint32_t> texels = ReadCubeLevel(giant.GetSmallTexture(), face, 0);
            const vector3d* corners = GasGiantJobs::GetFaceCorners(face);
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    const vector3d d = PatchDirection(corners, double(x) / (n - 1), double(y) / (n - 1));
                    const vector3d colour = terrain->GetColor(d, 0.0, d);
                    const uint32_t texel = texels[size_t(y) * n + x];
                    ASSERT_EQ(Channel(texel, 0), ColourByte(colour.x)) << face << " " << x << " " << y;
                    ASSERT_EQ(Channel(texel, 1), ColourByte(colour.y)) << face << " " << x << " " << y;
                    ASSERT_EQ(Channel(texel, 2), ColourByte(colour.z)) << face << " " << x << " " << y;
                    ASSERT_EQ(Channel(texel, 3), 255);
                }
        }
    }
}

// The workers' six faces land in the cube texture in face order, and the
// sphere shows each point in the colour of its own direction (not mirrored).
TEST_F(GasGiantGL, ProcessorFacesTextureTheSphere) {
    // A smooth giant (GGSaturn): its texture shows its colours closely.
    auto body = MakeBody(SystemBodyType::PLANET_GAS_GIANT, 4);
    GasGiant giant(body.get());
    EXPECT_FLOAT_EQ(giant.GetGenerationDelay(), GasGiant::GetConfig().cpuDelayTime);
    Draw(giant);
    ASSERT_TRUE(giant.HasPatches());
    ASSERT_TRUE(giant.GetSmallTexture());
    EXPECT_TRUE(giant.IsFacePending(0));
    Graphics::Texture* small = giant.GetSmallTexture();
    // A second call while faces are out changes nothing.
    giant.GenerateTextures();
    EXPECT_EQ(giant.GetSmallTexture(), small);
    Finish(giant);
    EXPECT_FALSE(giant.GetSmallTexture());

    const int n = GasGiant::GetConfig().ForDetail(0).cpuSize;
    ASSERT_EQ(int(giant.GetFinalTexture()->GetDescriptor().dataSize.x), n);
    for (int face = 0; face < 6; ++face) {
        auto request = GasGiantJobs::TextureFaceRequest::Create(
            GasGiantJobs::GetFaceCorners(face), body->GetPath(), face, n, giant.GetTerrainRef());
        GasGiantJobs::GenerateFaceTexture(*request);
        const std::vector<uint32_t> texels = ReadCubeLevel(giant.GetFinalTexture(), face, 0);
        EXPECT_TRUE(std::equal(texels.begin(), texels.end(), request->pixels.get())) << "face " << face;
    }

    const PixelImage image = Draw(giant);
    RefCountedPtr<Terrain> terrain = giant.GetTerrainRef();
    // Errors against the colour of the point itself and of its mirror images.
    const vector3d flips[4] = {{1, 1, 1}, {-1, 1, 1}, {1, -1, 1}, {1, 1, -1}};
    double error[4] = {};
    int lit = 0;
    for (int y = 2; y < kGasSize; y += 3) {
        for (int x = 2; x < kGasSize; x += 3) {
            vector3d d;
            if (!PixelDirection(x, y, d))
                continue;
            const uint8_t* px = image.At(x, y);
            for (int f = 0; f < 4; ++f) {
                const vector3d m(d.x * flips[f].x, d.y * flips[f].y, d.z * flips[f].z);
                const vector3d seen = terrain->GetColor(m, 0, m) * (255.0 * d.z);
                for (int c = 0; c < 3; ++c)
                    error[f] += std::abs(px[c] - seen[c]);
            }
            ++lit;
        }
    }
    ASSERT_GT(lit, 100);
    // Measured: 1.96 per channel, mirrored 4.2, 4.5 and 2.4.
    EXPECT_LT(error[0] / (3 * lit), 3.0);
    for (int f = 1; f < 4; ++f)
        EXPECT_LT(error[0], error[f] * 0.85) << "flip " << f;
    EXPECT_LT(image.At(1, 1)[0] + image.At(1, 1)[1] + image.At(1, 1)[2], 8);
}

// The graphics card's faces, read back: one cube corner has one colour on
// the three faces that meet there, and the faces' colours come from the
// same palette as the processor's.
TEST_F(GasGiantGL, GraphicsCardFacesMatchAtCornersAndResembleProcessorFaces) {
    settings->SetInt("EnableGPUJobs", 1);
    // GGSaturn, GGUranus, GGJupiter, GGNeptune, GGSaturn2, GGNeptune2.
    for (uint32_t seed : {4u, 1u, 8u, 16u, 11u, 2u})
        CheckCardFaces(seed);
}

void GasGiantGL::CheckCardFaces(uint32_t seed) {
    SCOPED_TRACE(seed);
    // Around Sol the card's faces keep their hue.
    SystemBody sol(SystemPath(0, 0, 0, 0, 0), nullptr);
    sol.name = "Sol";
    auto body = MakeBody(SystemBodyType::PLANET_GAS_GIANT, seed);
    body->parent = &sol;
    GasGiant giant(body.get());
    Draw(giant);
    EXPECT_TRUE(giant.IsGPUPending());
    EXPECT_FALSE(giant.IsFacePending(0));
    Finish(giant);
    EXPECT_FALSE(giant.IsGPUPending());
    const int n = GasGiant::GetConfig().ForDetail(0).gpuSize;
    ASSERT_EQ(int(giant.GetFinalTexture()->GetDescriptor().dataSize.x), n);
    std::vector<uint32_t> faces[6];
    for (int f = 0; f < 6; ++f)
        faces[f] = ReadCubeLevel(giant.GetFinalTexture(), f, 0);
    // Cube corner p1 (+,+,+): face 0 texel (n-1, 0), face 2 texel (n-1, 0),
    // face 5 texel (0, 0); p7 (-,-,-): face 1 (n-1, n-1)... via the table.
    auto texelAt = [&](int face, const vector3d& corner) -> uint32_t {
        const vector3d* c = GasGiantJobs::GetFaceCorners(face);
        const int xy[4][2] = {{0, 0}, {n - 1, 0}, {n - 1, n - 1}, {0, n - 1}};
        for (int k = 0; k < 4; ++k)
            if ((c[k] - corner).Length() < 1e-9)
                return faces[face][size_t(xy[k][1]) * n + xy[k][0]];
        ADD_FAILURE() << "corner not on face " << face;
        return 0;
    };
    int corners = 0;
    for (int i = 1; i <= 8; ++i) {
        const double s = 1.0 / std::sqrt(3.0);
        const vector3d corner((i & 1) ? s : -s, (i & 2) ? s : -s, (i & 4) ? s : -s);
        std::vector<uint32_t> seen;
        for (int f = 0; f < 6; ++f)
            for (int k = 0; k < 4; ++k)
                if ((GasGiantJobs::GetFaceCorners(f)[k] - corner).Length() < 1e-9)
                    seen.push_back(texelAt(f, corner));
        ASSERT_EQ(seen.size(), 3u);
        for (uint32_t t : seen)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(Channel(t, c), Channel(seen[0], c), 3) << "corner " << i;
        ++corners;
    }
    EXPECT_EQ(corners, 8);

    // Mean colours over a grid of texels: the card's and the processor's.
    RefCountedPtr<Terrain> terrain = giant.GetTerrainRef();
    double gpu[3] = {}, cpu[3] = {};
    int count = 0;
    for (int f = 0; f < 6; ++f) {
        for (int y = 0; y < n; y += n / 16) {
            for (int x = 0; x < n; x += n / 16) {
                const vector3d d =
                    PatchDirection(GasGiantJobs::GetFaceCorners(f), double(x) / (n - 1), double(y) / (n - 1));
                const Color3ub c = ColourBytes(terrain->GetColor(d, 0, d));
                const uint32_t t = faces[f][size_t(y) * n + x];
                for (int k = 0; k < 3; ++k)
                    gpu[k] += Channel(t, k);
                cpu[0] += c.r, cpu[1] += c.g, cpu[2] += c.b;
                ++count;
            }
        }
    }
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(gpu[k] / count, cpu[k] / count, 40.0)
            << terrain->GetColorFractalName() << " channel " << k;
}

// A detail change while the card's job is out drops the textures; the next
// draw shows the small texture until the job reports back.
TEST_F(GasGiantGL, DetailChangeWithCardJobOutShowsTheSmallTexture) {
    settings->SetInt("EnableGPUJobs", 1);
    auto body = MakeBody(SystemBodyType::PLANET_GAS_GIANT, 4);
    GasGiant giant(body.get());
    Draw(giant);
    ASSERT_TRUE(giant.IsGPUPending());
    BaseSphere::OnChangeDetailLevel(renderer);
    EXPECT_FALSE(giant.GetSmallTexture());
    const PixelImage image = Draw(giant);
    EXPECT_TRUE(giant.GetSmallTexture());
    // Facing the camera and the light: the texture's colour itself.
    const uint8_t* centre = image.At(kGasSize / 2, kGasSize / 2);
    const vector3d d(0, 0, 1);
    const vector3d expected = giant.GetTerrainRef()->GetColor(d, 0, d) * 255.0;
    EXPECT_GT(expected.x + expected.y + expected.z, 120.0) << giant.GetColorFractalName();
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(centre[c], expected[c], 24.0) << c;
    Finish(giant);
    EXPECT_FALSE(giant.GetSmallTexture());
}

// Results for a body without a giant are refused; only exactly 1 selects the
// card; the hue stays around Sol.
TEST_F(GasGiantGL, ResultsSettingsAndHue) {
    auto body = MakeBody(SystemBodyType::PLANET_GAS_GIANT, 5);
    auto stranger = MakeBody(SystemBodyType::PLANET_GAS_GIANT, 5);
    stranger->path = SystemPath(9, 9, 9, 9, 9);
    GasGiant giant(body.get());
    auto face = std::make_unique<GasGiantJobs::TextureFaceResult>();
    EXPECT_FALSE(GasGiant::OnTextureFaceResult(stranger->GetPath(), std::move(face)));
    EXPECT_FALSE(
        GasGiant::OnGPUGenResult(stranger->GetPath(), std::make_unique<GasGiantJobs::GPUGenResult>()));

    settings->SetInt("EnableGPUJobs", 2);
    Draw(giant);
    EXPECT_FALSE(giant.IsGPUPending());
    EXPECT_TRUE(giant.IsFacePending(3));

    SystemBody sol(SystemPath(0, 0, 0, 0, 0), nullptr);
    sol.name = "Sol";
    SystemBody jupiter(SystemPath(0, 0, 0, 0, 5), nullptr);
    jupiter.seed = 5;
    jupiter.parent = &sol;
    EXPECT_EQ(GasGiant::HueShift(&jupiter), 0.0f);
    sol.name = "Tau Ceti";
    const float hue = GasGiant::HueShift(&jupiter);
    EXPECT_NE(hue, 0.0f);
    EXPECT_LE(std::abs(hue), 0.9f);
    EXPECT_EQ(GasGiant::RampKind("GGJupiter"), 0u);
    EXPECT_EQ(GasGiant::RampKind("GGSaturn2"), 2u);
    EXPECT_EQ(GasGiant::RampKind("GGUranus"), 5u);
}

namespace {

// Runs one card job for a seed's terrain that paints `texture` of n texels
// and may draw texelsPerTurn texels a turn; answers its turns. The job's
// result goes to no live giant and is dropped.
int RunCardJob(Graphics::Renderer* renderer, Terrain* terrain, RefCountedPtr<Graphics::Texture> texture,
               int64_t texelsPerTurn) {
    const int n = int(texture->GetDescriptor().dataSize.x);
    auto request = std::make_unique<GasGiantJobs::GPUGenRequest>();
    request->texture = texture;
    request->path = SystemPath(9, 9, 9, 9, 9);
    request->size = n;
    request->terrain.Reset(terrain);
    request->quad = std::make_unique<GasGiantJobs::GenFaceQuad>(renderer, vector2f(float(n), float(n)),
                                                                GasGiant::RampKind("GGSaturn") | (5u << 16));
    SyncJobQueue queue;
    Job::Handle job =
        queue.Queue(new GasGiantJobs::SingleGPUGenJob(std::move(request), renderer, texelsPerTurn));
    int turns = 0;
    for (; job.HasJob() && turns < 10000; ++turns) {
        queue.RunJobs(1);
        queue.FinishJobs();
    }
    return turns;
}

// Paints the six faces of a seed's card texture through one job (as
// RunCardJob); answers the faces read back and counts the job's turns.
std::vector<uint32_t> PaintCardFaces(Graphics::Renderer* renderer, Terrain* terrain, int n,
                                     int64_t texelsPerTurn, int& turns) {
    RefCountedPtr<Graphics::Texture> texture = GasGiantJobs::NewCubeTexture(renderer, n, false);
    turns = RunCardJob(renderer, terrain, texture, texelsPerTurn);
    std::vector<uint32_t> texels;
    for (int face = 0; face < 6; ++face) {
        const std::vector<uint32_t> one = ReadCubeLevel(texture.Get(), face, 0);
        texels.insert(texels.end(), one.begin(), one.end());
    }
    return texels;
}

// Every level of every face of a cube, read back.
std::vector<std::vector<uint32_t>> ReadCubeChain(Graphics::Texture* texture) {
    std::vector<std::vector<uint32_t>> levels;
    for (int level = 0; (int(texture->GetDescriptor().dataSize.x) >> level) >= 1; ++level)
        for (int face = 0; face < 6; ++face)
            levels.push_back(ReadCubeLevel(texture, face, level));
    return levels;
}

} // namespace

// Painted a band of rows per turn, the card's faces come out the same,
// texel for texel, as painted all in one turn; the texture is handed on one
// turn after its last band.
TEST_F(GasGiantGL, CardFacesPaintedInBandsMatchOneTurn) {
    auto body = MakeBody(SystemBodyType::PLANET_GAS_GIANT, 4);
    GasGiant giant(body.get());
    const int n = GasGiant::GetConfig().ForDetail(0).gpuSize;
    ASSERT_GE(n, 64);
    int wholeTurns = 0, bandTurns = 0;
    const std::vector<uint32_t> whole =
        PaintCardFaces(renderer, giant.GetTerrainRef().Get(), n, int64_t(n) * n * 6, wholeTurns);
    // Bands of a third of a face and a few rows more: they straddle faces.
    const int rows = n / 3 + 7;
    const std::vector<uint32_t> bands =
        PaintCardFaces(renderer, giant.GetTerrainRef().Get(), n, int64_t(n) * rows, bandTurns);
    EXPECT_EQ(wholeTurns, 2);
    EXPECT_EQ(bandTurns, (6 * n + rows - 1) / rows + 1);
    ASSERT_EQ(whole.size(), bands.size());
    size_t differing = 0, black = 0;
    for (size_t i = 0; i < whole.size(); ++i) {
        differing += whole[i] != bands[i];
        black += (whole[i] & 0xffffffu) == 0;
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_LT(black, whole.size() / 100) << "the faces were painted";
}

// A mipmapped card texture is handed on with its whole chain, made over
// turns after the painting: texel for texel the chain the driver makes from
// the painted faces at once, in at least as many turns as the job's budget
// for mip texels asks.
TEST_F(GasGiantGL, CardJobMakesTheMipChainOverTurnsBeforeItsHandover) {
    auto body = MakeBody(SystemBodyType::PLANET_GAS_GIANT, 4);
    GasGiant giant(body.get());
    const int n = GasGiant::GetConfig().ForDetail(0).gpuSize;
    ASSERT_GE(n, 64);
    const int64_t texelsPerTurn = int64_t(n) * (n / 3 + 7);
    const int paintTurns = RunCardJob(renderer, giant.GetTerrainRef().Get(),
                                      GasGiantJobs::NewCubeTexture(renderer, n, false), texelsPerTurn);
    RefCountedPtr<Graphics::Texture> texture = GasGiantJobs::NewCubeTexture(renderer, n, true);
    const int turns = RunCardJob(renderer, giant.GetTerrainRef().Get(), texture, texelsPerTurn);
    const std::vector<std::vector<uint32_t>> made = ReadCubeChain(texture.Get());
    texture->BuildMipmaps(0);
    EXPECT_TRUE(made == ReadCubeChain(texture.Get())) << "the chain differs from the driver's";
    int64_t mipTexels = 0;
    for (int side = n / 2; side >= 1; side /= 2)
        mipTexels += int64_t(side) * side * 6;
    const int64_t mipBudget = texelsPerTurn * GasGiantJobs::SingleGPUGenJob::kMipTexelsPerPaintedTexel;
    EXPECT_GE(turns - paintTurns, (mipTexels + mipBudget - 1) / mipBudget);
}

// While the card's job takes its turns the giant keeps its small texture;
// deleted with turns left, the giant takes its job with it: the queue has
// nothing more to run or finish.
TEST_F(GasGiantGL, CardJobKeepsTheSmallTextureAndDiesWithItsGiant) {
    settings->SetInt("EnableGPUJobs", 1);
    auto body = MakeBody(SystemBodyType::PLANET_GAS_GIANT, 4);
    {
        GasGiant giant(body.get());
        Draw(giant);
        ASSERT_TRUE(giant.IsGPUPending());
        for (int turn = 0; turn < 2; ++turn) {
            EXPECT_EQ(gpuJobs.RunJobs(1), 1u);
            EXPECT_EQ(gpuJobs.FinishJobs(), 0u);
            EXPECT_TRUE(giant.IsGPUPending());
            EXPECT_TRUE(giant.GetSmallTexture());
            EXPECT_FALSE(giant.GetFinalTexture());
        }
    }
    EXPECT_EQ(gpuJobs.RunJobs(1), 0u);
    EXPECT_EQ(gpuJobs.FinishJobs(), 0u);
}

// A giant deleted while the workers paint its faces drops them: the faces
// that still come back find no giant, and a new giant of the same body
// makes its own.
TEST_F(GasGiantGL, ProcessorFacesOfADeletedGiantAreDropped) {
    auto body = MakeBody(SystemBodyType::PLANET_GAS_GIANT, 4);
    {
        GasGiant giant(body.get());
        Draw(giant);
        ASSERT_TRUE(giant.IsFacePending(0));
    }
    GasGiant again(body.get());
    Draw(again);
    Finish(again);
    EXPECT_FALSE(again.GetSmallTexture());
}

// Priming draws the materials where nothing shows, with stand-in textures of
// both kinds; afterwards a giant draws as one never primed would: a giant
// not drawn yet has no materials again (its first draw makes them with its
// own texture), a drawn one has its own texture bound again.
TEST_F(GasGiantGL, PrimingShowsNothingAndLeavesTheGiantDrawingItsOwnTexture) {
    auto body = MakeBody(SystemBodyType::PLANET_GAS_GIANT, 4);
    PixelImage reference;
    {
        GasGiant giant(body.get());
        reference = Draw(giant);
    }
    const Color4ub clear(10, 20, 30, 255);
    for (const bool drawnFirst : {false, true}) {
        SCOPED_TRACE(drawnFirst ? "drawn first" : "not drawn first");
        GasGiant giant(body.get());
        if (drawnFirst)
            Draw(giant);
        BeginPixelFrame(renderer, target.get(), clear);
        giant.PrimeMaterials(renderer);
        const PixelImage primed = ReadPixelFrame(renderer, target.get());
        for (size_t i = 0; i < primed.rgba.size(); i += 4)
            ASSERT_EQ(Color4ub(primed.rgba[i], primed.rgba[i + 1], primed.rgba[i + 2], primed.rgba[i + 3]),
                      clear)
                << "texel " << i / 4;
        EXPECT_EQ(giant.GetSurfaceMaterial() != nullptr, drawnFirst);
        EXPECT_EQ(Draw(giant).rgba, reference.rgba);
    }
}
