#pragma once

#include "../galaxy/GalaxyTestSetup.h"
#include "../scenegraph/SceneGraphTest.h"

// The views' pixel tests share the one renderer of the scene-graph tests
// (one GL context per program), with the repository's data as the game data,
// and draw into targets of this size, read back afterwards.
constexpr int kViewSize = 96;

struct ViewsRendererAccess : SceneGraphTest {
    static WatchingRenderer* Get() {
        InitTestFileSystem();
        SetUpTestSuite();
        return s_renderer;
    }
};

inline WatchingRenderer* ViewsTestRenderer() {
    return ViewsRendererAccess::Get();
}

// Sum of the colour channels of every pixel: how much was drawn.
inline long Brightness(const PixelImage& image) {
    long sum = 0;
    for (size_t i = 0; i < image.rgba.size(); i += 4)
        sum += image.rgba[i] + image.rgba[i + 1] + image.rgba[i + 2];
    return sum;
}
