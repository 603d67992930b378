/*
 * Takes a renderer through its whole life: registration, creation from settings, drawing into an
 * offscreen target, copying to the window, presenting, taking a screendump and shutting down.
 * Drawing calls are queued, so nothing can be read from the window until the command buffers are
 * flushed. The renderer makes its own context current, and the fixture's has to be made current
 * again at the end.
 */
#include "graphics/VertexArray.h"
#include "graphics/opengl/RendererOGL.h"

#include "GLTestContext.h"
#include "LogLines.h"
#include "core/FileSystem.h"

#include <memory>

using namespace Graphics;

using RendererWindowGL = GLTest;

// The renderer as the program makes it: its own window and context, the
// start-up checks, a frame drawn into a render target and presented, then
// read back from the window.
TEST_F(RendererWindowGL, AWindowShowsItsFrames) {
    FileSystem::gameDataFiles.AppendSource(&FileSystem::installDataSource);
    RendererOGL::RegisterRenderer();
    Renderer::Settings settings;
    settings.hidden = true;
    settings.fullscreen = true; // hidden wins
    settings.width = 48;
    settings.height = 32;
    settings.vsync = true;
    settings.iconFile = "textures/unknown.png";
    settings.title = "Corvane test";
    // Has to exist before the factory runs, since the driver message it looks for is logged during
    // creation.
    LogLines log;
    std::unique_ptr<Renderer> renderer(GetRendererFactory(RENDERER_OPENGL_3)(settings));
    ASSERT_NE(renderer, nullptr);
    EXPECT_TRUE(log.Contains("SDL video driver used: "));
    EXPECT_STREQ(renderer->GetName(), "OpenGL 3.2, with extensions, renderer");
    const uint32_t flags = SDL_GetWindowFlags(renderer->GetSDLWindow());
    EXPECT_FALSE(flags & SDL_WINDOW_FULLSCREEN);
    EXPECT_STREQ(SDL_GetWindowTitle(renderer->GetSDLWindow()), "Corvane test");
    GLint depthFunc = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    // A fragment passes when its depth is greater than the stored one, the reverse of OpenGL's
    // default GL_LESS.
    EXPECT_EQ(depthFunc, GL_GREATER);

    RenderTargetDesc desc;
    desc.width = 48;
    desc.height = 32;
    desc.colorFormat = TEXTURE_RGBA_8888;
    desc.depthFormat = 1;
    std::unique_ptr<RenderTarget> target(renderer->CreateRenderTarget(desc));
    RefCountedPtr<Material> material(
        renderer->CreateMaterial("vtxColor", MaterialDescriptor(), RenderStateDesc(),
                                 VertexFormatDesc::FromAttribSet(POSITION | DIFFUSE)));
    renderer->SetRenderTarget(target.get());
    renderer->SetViewport({0, 0, 48, 32});
    renderer->ClearScreen(Color4ub(0, 255, 0, 255), true);
    renderer->BeginFrame();
    // With these bounds one unit is one pixel, so the quad from x 0 to 24 covers the left half of
    // the 48-pixel target. Reading at x 4 must give the red quad and at x 40 the green clear
    // colour.
    renderer->SetOrthographicProjection(0, 48, 0, 32, -1, 1);
    VertexArray quad(POSITION | DIFFUSE);
    // Two triangles that share the diagonal from (0, 0) to (24, 32), both wound counter-clockwise.
    for (vector3f p : {vector3f(0, 0, 0), vector3f(24, 0, 0), vector3f(24, 32, 0), vector3f(0, 0, 0),
                       vector3f(24, 32, 0), vector3f(0, 32, 0)})
        quad.Add(p, Color4ub(255, 0, 0));
    ASSERT_TRUE(renderer->DrawBuffer(&quad, material.Get()));
    // The blit SwapBuffers makes, made here so the window's back buffer can be read before it is shown.
    renderer->CopyRenderTarget(target.get(), nullptr, {0, 0, 48, 32}, {0, 0, 48, 32}, true);
    renderer->FlushCommandBuffers();
    uint8_t left[4] = {}, right[4] = {};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glReadPixels(4, 16, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, left);
    glReadPixels(40, 16, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, right);
    EXPECT_EQ(left[0], 255);
    EXPECT_EQ(left[1], 0);
    EXPECT_EQ(right[0], 0);
    EXPECT_EQ(right[1], 255);
    renderer->EndFrame();
    EXPECT_TRUE(renderer->SwapBuffers());
    EXPECT_EQ(renderer->GetRenderTarget(), nullptr);

    ScreendumpState dump;
    ASSERT_TRUE(renderer->Screendump(dump));
    EXPECT_EQ(dump.width, 48);
    // Rows are packed without padding: 48 pixels of 3 bytes give a stride of 144.
    EXPECT_EQ(dump.stride, 48 * 3);
    EXPECT_EQ(dump.bpp, 3);

    // The target and the material own objects in the renderer's context, so they are released
    // while the renderer still exists.
    target.reset();
    material.Reset();
    renderer.reset();
    SDL_GL_MakeCurrent(s_window, s_context);
}
