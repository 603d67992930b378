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
#include "terrain/GeoPatch.h"
#include "terrain/GeoSphere.h"
#include "terrain/SphereFrustum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

    // Queues the sphere as it was once drawn: its sky (when it has air)
    // first and its ground over it, the patches in the tree's order
    // (children 0 to 3), with the camera, the material parameters and the
    // ambient light that GeoSphere::Render gives them.
    void DrawAsOnce(GeoSphere& sphere, const matrix4x4d& modelView, const vector3d& campos) {
        const double radius = sphere.GetSystemBody()->GetRadius();
        matrix4x4d toCamera = matrix4x4d::Identity;
        toCamera.SetTranslate(-campos);
        const matrix4x4d transform = modelView * toCamera;
        renderer->SetTransform(matrix4x4f::FromMatrix4x4d(transform));
        const PatchFrustum frustum = SphereFrustum(renderer->GetProjection() * renderer->GetTransform());
        sphere.SetMaterialParameters(transform, float(radius), {}, sphere.GetAtmosphere());
        if (sphere.GetAtmosphere().density > 0)
            BaseSphere::DrawAtmosphereSurface(
                renderer, transform, campos, float(sphere.GetAtmosphere().outerRadius * 1.02),
                RefCountedPtr<Graphics::Material>(sphere.GetAtmosphereMaterial()));
        const uint8_t level = uint8_t(std::min(0.1 / campos.LengthSqr() * 255.0, 255.0));
        renderer->SetAmbientColor(Color4ub(level, level, level, 255));
        renderer->SetTransform(matrix4x4f::FromMatrix4x4d(modelView));
        for (int face = 0; face < 6; ++face)
            DrawInTreeOrder(sphere.GetRoot(face), campos, modelView, frustum, sphere.GetSurfaceMaterial());
        renderer->SetAmbientColor(Color4ub(0, 0, 0, 255));
    }
    // The visible leaves under the patch, children 0 to 3.
    void DrawInTreeOrder(GeoPatch* patch, const vector3d& campos, const matrix4x4d& modelView,
                         const PatchFrustum& frustum, Graphics::Material* material) {
        if (!patch->IsVisible(frustum, campos))
            return;
        if (!patch->HasChildren())
            patch->DrawLeaf(renderer, campos, modelView, material);
        for (int i = 0; i < 4 && patch->HasChildren(); ++i)
            DrawInTreeOrder(patch->GetChild(i), campos, modelView, frustum, material);
    }
    // The same on a frame of its own, read back.
    PixelImage DrawSkyFirst(GeoSphere& sphere, const matrix4x4d& modelView, const vector3d& campos) {
        BeginPixelFrame(renderer, target.get(), Color4ub(0, 0, 0, 255));
        DrawAsOnce(sphere, modelView, campos);
        return ReadPixelFrame(renderer, target.get());
    }

    // Splits the sphere round the camera until no split is left to make: a
    // draw tells it the camera, and updates then split it as in flight. The
    // waits between updates are cheap, so a sphere that never settles fails
    // within seconds.
    void SplitRoundTheCamera(GeoSphere& sphere, const matrix4x4d& modelView, const vector3d& campos) {
        sphere.Render(renderer, modelView, campos, float(sphere.GetSystemBody()->GetRadius()), {});
        renderer->FlushCommandBuffers();
        for (long spins = 0; spins < 2'000'000; ++spins) {
            graph.GetJobQueue()->FinishJobs();
            sphere.Update(StepContext::AtRate(1).length);
            if (GeoSphere::AllSettled())
                return;
            std::this_thread::yield();
        }
        ADD_FAILURE() << "the sphere never settled round the camera";
    }

    // The samples of what draw() queues that pass the depth test: those a
    // renderer testing depth before shading goes on to shade.
    template <typename Draw>
    GLuint SamplesPassed(Draw draw) {
        GLuint query = 0, samples = 0;
        glGenQueries(1, &query);
        renderer->FlushCommandBuffers();
        glBeginQuery(GL_SAMPLES_PASSED, query);
        draw();
        renderer->FlushCommandBuffers();
        glEndQuery(GL_SAMPLES_PASSED);
        glGetQueryObjectuiv(query, GL_QUERY_RESULT, &samples);
        glDeleteQueries(1, &query);
        return samples;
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

// The sky goes on after the ground, where the ground's depth turns its shell
// away: the picture is the one of the sky laid down first and the ground
// drawn over it, pixel for pixel, from outside the air and from inside it
// looking along the ground (the shell then all round the camera); the
// renderer is left with the ground's transform, as the sky-first order left it.
TEST_F(GeoSphereGL, SkyAfterTheGroundShowsThePictureOfTheSkyUnderIt) {
    auto airy = MakeBody(SystemBodyType::PLANET_TERRESTRIAL, 42);
    airy->atmosDensity = fixed(int64_t(1) << 32);
    airy->atmosColor = Color4ub(60, 110, 255, 255);
    airy->averageTemp = 288;
    GeoSphere sphere(airy.get());
    Draw(sphere);
    const double radius = airy->GetRadius();
    const double shell = sphere.GetAtmosphere().outerRadius * 1.02;
    // Looking along +x from above the pole, the ground below the horizon.
    const matrix4x4d along = matrix4x4d::RotateMatrix(M_PI / 2, 0.0, 1.0, 0.0);
    const struct {
        const char* view;
        vector3d campos;
        matrix4x4d turn;
    } cases[] = {
        {"outside the air", vector3d(0, 0, 3), matrix4x4d::Identity},
        {"inside the air", vector3d(0, 0, (1.0 + shell) / 2), along},
    };
    for (const auto& c : cases) {
        matrix4x4d scale = matrix4x4d::Identity;
        scale[0] = scale[5] = scale[10] = radius;
        const matrix4x4d modelView = c.turn * scale;
        renderer->SetPerspectiveProjection(60.0f, 1.0f, float(radius * 0.001), float(radius * 10));
        BeginPixelFrame(renderer, target.get(), Color4ub(0, 0, 0, 255));
        sphere.Render(renderer, modelView, c.campos, float(radius), {});
        // What is drawn next finds the ground's transform, as before.
        const matrix4x4f left = renderer->GetTransform(), expected = matrix4x4f::FromMatrix4x4d(modelView);
        EXPECT_TRUE(std::equal(&left[0], &left[0] + 16, &expected[0])) << c.view;
        const PixelImage after = ReadPixelFrame(renderer, target.get());
        const PixelImage first = DrawSkyFirst(sphere, modelView, c.campos);
        int differing = 0, sky = 0, ground = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                differing += std::equal(after.At(x, y), after.At(x, y) + 4, first.At(x, y)) ? 0 : 1;
                const uint8_t* p = first.At(x, y);
                // The air's blue stands far from the lit ground's colours.
                sky += p[2] > p[0] + 40 ? 1 : 0;
                ground += Sum(p) > 24 && p[2] <= p[0] + 40 ? 1 : 0;
            }
        EXPECT_EQ(differing, 0) << c.view;
        // Both sky and ground show in each view.
        EXPECT_GT(sky, 0) << c.view;
        EXPECT_GT(ground, 0) << c.view;
    }
}

// Ground seen from just above it, looking along it to the horizon, split
// round the camera as in flight: the nearer ground hides much of the farther.
// The patches go on nearest first, so the farther ground behind them fails
// the depth test, which a renderer testing depth before shading does before
// it shades: fewer samples pass than with the patches in the tree's order,
// and the picture is that order's, pixel for pixel (only greater depths
// pass, so an order could change a pixel only where two patches reach it at
// one depth).
TEST_F(GeoSphereGL, NearerGroundGoesOnFirstWithTheTreeOrdersPicture) {
    auto body = MakeBody(SystemBodyType::PLANET_TERRESTRIAL, 42);
    GeoSphere sphere(body.get());
    Draw(sphere);
    const double radius = body->GetRadius();
    const vector3d up(0, 0, 1);
    const vector3d campos = up * (1.0 + sphere.GetHeight(up) + 2e-4);
    // Looking along +x, a little down.
    const matrix4x4d turn =
        matrix4x4d::RotateMatrix(0.1, 1.0, 0.0, 0.0) * matrix4x4d::RotateMatrix(M_PI / 2, 0.0, 1.0, 0.0);
    matrix4x4d scale = matrix4x4d::Identity;
    scale[0] = scale[5] = scale[10] = radius;
    const matrix4x4d modelView = turn * scale;
    renderer->SetPerspectiveProjection(60.0f, 1.0f, float(radius * 1e-6), float(radius * 10));
    SplitRoundTheCamera(sphere, modelView, campos);

    BeginPixelFrame(renderer, target.get(), Color4ub(0, 0, 0, 255));
    const GLuint nearestFirst =
        SamplesPassed([&] { sphere.Render(renderer, modelView, campos, float(radius), {}); });
    const PixelImage drawn = ReadPixelFrame(renderer, target.get());

    BeginPixelFrame(renderer, target.get(), Color4ub(0, 0, 0, 255));
    const GLuint treeOrder = SamplesPassed([&] { DrawAsOnce(sphere, modelView, campos); });
    const PixelImage tree = ReadPixelFrame(renderer, target.get());

    int differing = 0, ground = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            differing += std::equal(drawn.At(x, y), drawn.At(x, y) + 4, tree.At(x, y)) ? 0 : 1;
            ground += Sum(tree.At(x, y)) > 0 ? 1 : 0;
        }
    EXPECT_EQ(differing, 0);
    // The view shows ground, some of it behind nearer ground: in the tree's
    // order more samples pass than the picture has pixels of ground.
    EXPECT_GT(ground, kSize * kSize / 4);
    EXPECT_GT(treeOrder, GLuint(ground));
    EXPECT_LT(nearestFirst, treeOrder);
}
