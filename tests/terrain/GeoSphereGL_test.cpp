#include "../support/PixelRenderer.h"
#include "../support/TestGLWindow.h"
#include "TerrainTestBody.h"

#include "app/CvGlobals.h"
#include "core/FileSystem.h"
#include "core/StepContext.h"
#include "core/TaskGraph.h"
#include "graphics/Graphics.h"
#include "graphics/Light.h"
#include "graphics/TextureBuilder.h"
#include "terrain/GeoSphere.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

constexpr int kSize = 64;

Graphics::RendererOGL* TestRenderer() {
    static SDL_Window* window = nullptr;
    static SDL_GLContext context = nullptr;
    static Graphics::RendererOGL* renderer = nullptr;
    if (!renderer && OpenTestGLWindow(kSize, kSize, window, context).empty()) {
        FileSystem::gameDataFiles.AppendSource(&FileSystem::installDataSource);
        Graphics::TextureBuilder::Init();
        renderer = MakePixelRenderer(window, kSize, kSize);
    }
    return renderer;
}

// Sets up the class-wide sphere state on real workers and the renderer as
// the program does; tears both down again.
class GeoSphereGL : public testing::Test {
protected:
    void SetUp() override {
        renderer = TestRenderer();
        ASSERT_TRUE(renderer);
        Cv::renderer = renderer;
        Cv::detail.planets = 0;
        graph.SetWorkerThreads(2);
        BaseSphere::Init(renderer, graph.GetJobQueue());
        target = MakePixelTarget(renderer, kSize, kSize);
        ASSERT_TRUE(target);
    }
    void TearDown() override {
        BaseSphere::Uninit();
        Cv::renderer = nullptr;
    }

    // The camera 3 radii out on +z looking at the body, lit from behind the
    // camera, as a terrain body hands it to its sphere.
    PixelImage Draw(GeoSphere& sphere) {
        const double radius = sphere.GetSystemBody()->GetRadius();
        const vector3d campos(0, 0, 3);
        matrix4x4d modelView = matrix4x4d::Identity;
        modelView[0] = modelView[5] = modelView[10] = radius;
        renderer->SetPerspectiveProjection(60.0f, 1.0f, float(radius * 0.5), float(radius * 10));
        const Graphics::Light sun(Graphics::Light::LIGHT_DIRECTIONAL, vector3f(0.3f, 0.3f, 1.0f).Normalized(),
                                  Color4ub(255, 255, 255, 255), Color4ub(255, 255, 255, 255));
        renderer->SetLights(1, &sun);
        // Until the roots have their data nothing is drawn; the camera still counts.
        for (int spins = 0; sphere.GetInitStage() < 3 && spins < 2'000'000; ++spins) {
            graph.GetJobQueue()->FinishJobs();
            sphere.Update(StepContext::AtRate(1).length);
            if (spins == 0)
                sphere.Render(renderer, modelView, campos, float(radius), {});
            std::this_thread::yield();
        }
        EXPECT_EQ(sphere.GetInitStage(), 3);
        BeginPixelFrame(renderer, target.get(), Color4ub(0, 0, 0, 255));
        sphere.Render(renderer, modelView, campos, float(radius), {});
        return ReadPixelFrame(renderer, target.get());
    }

    static int Sum(const uint8_t* p) { return p[0] + p[1] + p[2]; }
    static int LitPixels(const PixelImage& image) {
        int lit = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                lit += Sum(image.At(x, y)) > 24 ? 1 : 0;
        return lit;
    }

    TaskGraph graph;
    Graphics::RendererOGL* renderer = nullptr;
    std::unique_ptr<Graphics::RenderTarget> target;
};

} // namespace

// From 3 radii a planet fills a disc round the centre, lit, with empty
// space in the corners; its air tints the ground blue and widens the disc
// by a glowing limb that a twin with black air lacks.
TEST_F(GeoSphereGL, PlanetWithAtmosphereFromThreeRadii) {
    auto airy = MakeBody(SystemBodyType::PLANET_TERRESTRIAL, 42);
    airy->atmosDensity = fixed(int64_t(1) << 32);
    airy->atmosColor = Color4ub(60, 110, 255, 255);
    airy->averageTemp = 288;
    // The same body and ground, its air black: the haze and the limb add nothing.
    auto bare = MakeBody(SystemBodyType::PLANET_TERRESTRIAL, 42);
    bare->atmosDensity = airy->atmosDensity;
    bare->averageTemp = airy->averageTemp;
    bare->atmosColor = Color4ub(0, 0, 0, 255);
    bare->path = SystemPath(1, -2, 3, 4, 6);

    GeoSphere withAir(airy.get());
    const PixelImage a = Draw(withAir);
    GeoSphere blackAir(bare.get());
    const PixelImage b = Draw(blackAir);

    EXPECT_GT(withAir.GetAtmosphere().density, 0.0f);
    EXPECT_GT(Sum(a.At(kSize / 2, kSize / 2)), 60);
    EXPECT_GT(Sum(b.At(kSize / 2, kSize / 2)), 60);
    for (const PixelImage* image : {&a, &b}) {
        EXPECT_LT(Sum(image->At(1, 1)), 8);
        EXPECT_LT(Sum(image->At(kSize - 2, kSize - 2)), 8);
    }
    // Haze: the ground is bluer under blue air.
    const uint8_t* ca = a.At(kSize / 2, kSize / 2);
    const uint8_t* cb = b.At(kSize / 2, kSize / 2);
    EXPECT_GT(ca[2], cb[2] + 30);
    EXPECT_GT(LitPixels(a), LitPixels(b));
}

// A star glows in its own colour whatever the lights, and has no air.
TEST_F(GeoSphereGL, StarGlowsInItsColour) {
    auto star = MakeBody(SystemBodyType::STAR_G, 7);
    star->starColor = Color4ub(255, 200, 60, 255);
    GeoSphere sphere(star.get());
    const PixelImage image = Draw(sphere);
    const uint8_t* centre = image.At(kSize / 2, kSize / 2);
    EXPECT_GT(centre[0], 150);
    EXPECT_GT(centre[0], centre[2]);
    EXPECT_LT(Sum(image.At(1, 1)), 8);
    EXPECT_FLOAT_EQ(sphere.GetAtmosphere().density, 0.0f);
    EXPECT_TRUE(sphere.GetAtmosphereMaterial());
}
