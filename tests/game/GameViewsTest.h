/*
 * Extends the game fixture with a renderer, a pixel target and a front end with views. A test
 * makes a game, selects a view with Cv::SetView and then calls DrawFrame, which needs both and
 * returns the pixels drawn.
 */
#pragma once

// A running game with its views, drawing through the tests' renderer.

#include "../support/TestViewsFrontEnd.h"
#include "GameTest.h"
#include "ViewsGL.h"

#include "app/CvGlobals.h"
#include "game/views/GameViews.h"
#include "game/views/View.h"
#include "graphics/Graphics.h"
#include "world/Frame.h"
#include "world/Space.h"

class GameViewsTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        renderer = ViewsTestRenderer();
        ASSERT_TRUE(renderer);
        Cv::renderer = renderer;
        Cv::amountOfBackgroundStars = 0.01f;
        // The base fixture's front end goes before its replacement is made, so m_frontEnd is null
        // in these tests.
        m_frontEnd.reset();
        m_viewsFrontEnd = std::make_unique<TestViewsFrontEnd>();
        target = MakePixelTarget(renderer, kViewSize, kViewSize);
        ASSERT_TRUE(target);
    }
    void TearDown() override {
        // The game owns its views, so the current one is dropped before the base class deletes the
        // game.
        Cv::SetView(nullptr);
        GameTest::TearDown();
        m_viewsFrontEnd.reset();
        Cv::renderer = nullptr;
        Cv::amountOfBackgroundStars = 1.0f;
    }
    // One frame of the current view into the target.
    PixelImage DrawFrame(float frameTime = 0.016f) {
        // No TimeStep runs here: 0.5 s moves the death camera 160 * 0.5 = 80 m while the game time
        // stands still.
        Cv::frameTime = frameTime;
        BeginPixelFrame(renderer, target.get(), Color4ub(0, 0, 0, 255));
        // What the game loop does before the view's update.
        if (Space* space = Cv::game->GetSpace()) {
            for (Body* b : space->GetBodies())
                b->UpdateInterpTransform(1.0);
            Frame::GetFrame(space->GetRootFrame())->UpdateInterpTransform(1.0);
        }
        Cv::currentView->Update();
        Cv::currentView->Draw3D();
        return ReadPixelFrame(renderer, target.get());
    }

    std::unique_ptr<TestViewsFrontEnd> m_viewsFrontEnd;
    WatchingRenderer* renderer = nullptr;
    std::unique_ptr<Graphics::RenderTarget> target;
};
