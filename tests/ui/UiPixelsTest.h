#pragma once

#include "../support/PixelRenderer.h"
#include "UiLuaTest.h"
#include "UiTestRenderer.h"
#include "app/InputManager.h"
#include "core/IniConfig.h"
#include "core/JobSet.h"
#include "core/TaskGraph.h"
#include "graphics/Graphics.h"
#include "lua/LuaObject.h"
#include "ui/CvGuiLua.h"
#include "ui/Instance.h"
#include <functional>
#include <memory>

// UI frames drawn through the complete OpenGL renderer and read back.

constexpr int WIDTH = 320, HEIGHT = 200; // the shared test window's size

// The UI test programs' window and GL context.
struct SharedWindow : UiGLTest {
    static SDL_Window* Get() {
        SetUpTestSuite();
        return s_window;
    }
};

// A frame read back, rows from the top as the UI counts them.
struct Image : PixelImage {
    static bool Bright(const uint8_t* p) { return p[0] > 160 && p[1] > 160 && p[2] > 160; }
    bool Red(int x, int y) const { return At(x, y)[0] > 200 && At(x, y)[1] < 50 && At(x, y)[2] < 50; }
    // Bright pixels in [x0, x1) x [y0, y1).
    int CountBright(int x0, int y0, int x1, int y1) const {
        int count = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++)
                count += Bright(At(x, y));
        return count;
    }
};

// UI frames through the complete OpenGL renderer into a target read back
// afterwards, with the scripts' side of the UI running.
class UiPixelsTest : public UiLuaTest {
protected:
    static void SetUpTestSuite() {
        UiLuaTest::SetUpTestSuite();
        if (!s_renderer) {
            SDL_Window* window = SharedWindow::Get();
            ASSERT_NE(window, nullptr);
            s_renderer = MakePixelRenderer(window, WIDTH, HEIGHT);
        }
    }

    void SetUp() override {
        UiLuaTest::SetUp();
        // The instance makes and uses a context of its own.
        m_luaTestContext = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(nullptr);
        gui = std::make_unique<CvGui::Instance>(nullptr);
        gui->Init(s_renderer, {}); // tests leave the user folder alone
        target = MakePixelTarget(s_renderer, WIDTH, HEIGHT);
        ASSERT_NE(target, nullptr);
        ASSERT_EQ(Run("ui = require 'CvGui'"), "");
        CvGui::GetHandlers().PushCopyToStack();
        lua_setglobal(L, "handlers");
    }

    void TearDown() override {
        s_renderer->SetRenderTarget(nullptr);
        s_renderer->FlushCommandBuffers();
        s_renderer->EndFrame();
        target.reset();
        gui->Uninit();
        gui.reset();
        ImGui::SetCurrentContext(m_luaTestContext);
        UiLuaTest::TearDown();
    }

    // One UI frame over black; the fonts are baked by the first frame of a test.
    Image Frame(const std::function<void()>& draw) {
        BeginPixelFrame(s_renderer, target.get(), Color4ub(0, 0, 0, 255));
        gui->NewFrame();
        draw();
        gui->Render();
        Image image;
        static_cast<PixelImage&>(image) = ReadPixelFrame(s_renderer, target.get());
        return image;
    }

    static inline Graphics::RendererOGL* s_renderer = nullptr;
    std::unique_ptr<CvGui::Instance> gui;
    std::unique_ptr<Graphics::RenderTarget> target;

private:
    ImGuiContext* m_luaTestContext = nullptr;
};
