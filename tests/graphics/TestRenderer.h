#pragma once

#include "GLTestContext.h"

#include "../support/QuietRenderer.h"
#include "core/FileSystem.h"

// The renderer with its queued operations as no-ops, so that its state,
// lights, uniform buffers, factories and materials can be tested on the real
// driver.
using TestRenderer = QuietRenderer;

// One renderer per test program over the shared test context; it is never
// destroyed, like the context it holds.
class RendererTest : public GLTest {
protected:
    static void SetUpTestSuite() {
        GLTest::SetUpTestSuite();
        if (!s_renderer) {
            // The engine's own shaders come from the data folder (tests run in the repository root).
            FileSystem::gameDataFiles.AppendSource(&FileSystem::installDataSource);
            Graphics::Renderer::Settings settings;
            settings.width = 64;
            settings.height = 64;
            s_renderer = new TestRenderer(s_window, settings, s_context);
        }
    }

    static inline TestRenderer* s_renderer = nullptr;
};
