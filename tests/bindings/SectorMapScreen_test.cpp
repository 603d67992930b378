// The game's sector map screen (data/cvgui/views/sectormap.lua) drawn by the
// real UI over a running game's sector view, as the game loop draws it, in
// the screen's states: nothing planned, a route planned, a target set.

#include "../game/ViewsGL.h"
#include "LuaPlayerTest.h"
#include "app/CvGlobals.h"
#include "bindings/LuaEngine.h"
#include "bindings/LuaGame.h"
#include "bindings/LuaLang.h"
#include "bindings/LuaSectorView.h"
#include "bindings/gameui/GameUiServices.h"
#include "galaxy/StarSystem.h"
#include "game/views/SectorView.h"
#include "graphics/Graphics.h"
#include "lua/LuaRun.h"
#include "ui/CvGuiLua.h"
#include "ui/Instance.h"

#include <imgui.h>

#include <fstream>
#include <iterator>

namespace {

constexpr int kScreenW = 640, kScreenH = 400;

std::vector<std::string>& Fatals() {
    static std::vector<std::string> fatals;
    return fatals;
}

class SectorMapScreenTest : public LuaPlayerTest {
protected:
    void SetUp() override {
        LuaPlayerTest::SetUp();
        Fatals().clear();
        Lua::SetFatalHandler([](const std::string& message) { Fatals().push_back(message); });
        LuaObject<StarSystem>::RegisterClass();
        renderer = ViewsTestRenderer();
        ASSERT_TRUE(renderer);
        Cv::renderer = renderer;
        // The UI takes its screen size from the (hidden) window.
        SDL_GetWindowSize(renderer->GetSDLWindow(), &windowWidth, &windowHeight);
        SDL_SetWindowSize(renderer->GetSDLWindow(), kScreenW, kScreenH);
        CvGui::Lua::Init(CvGui::GameUiServices());
        // Shared: the scripts hold the instance too (Engine.cvgui).
        gui.Reset(new CvGui::Instance(nullptr));
        gui->Init(renderer, {}); // tests leave the user folder alone
        Cv::gui = gui.Get();
        LuaEngine::Register(L);
        LuaGame::Register(L);
        LuaLang::Register(L);
        LuaSectorView::Register(L);
        LuaSectorView::RegisterMap(L);
        m_frontEnd->pushPlayer = PushTestPlayer;
        Start();
        ASSERT_EQ(Run("Game = require 'Game' player:setprop('hyperclass_cap', 2) player:UpdateEquipStats()"),
                  "");
        view = std::make_unique<SectorView>(Cv::game);
        view->SetRenderer(renderer);

        std::ifstream file(CORVANE_SOURCE_DIR "/data/cvgui/views/sectormap.lua");
        const std::string source((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(source.empty());
        ASSERT_EQ(Lua::LoadChunk(L, source.data(), source.size(), "sectormap.lua", true), LUA_OK);
        ASSERT_EQ(lua_pcall(L, 0, 0, 0), LUA_OK) << lua_tostring(L, -1);
        Cv::SetView(view.get());
    }
    void TearDown() override {
        Cv::SetView(nullptr);
        lua_gc(L, LUA_GCCOLLECT, 0);
        view.reset();
        renderer->SetRenderTarget(nullptr);
        renderer->FlushCommandBuffers();
        Cv::gui = nullptr;
        gui->Uninit();
        gui.Reset();
        CvGui::Lua::Uninit();
        SDL_SetWindowSize(renderer->GetSDLWindow(), windowWidth, windowHeight);
        Cv::renderer = nullptr;
        Lua::SetFatalHandler(nullptr);
        LuaPlayerTest::TearDown();
    }

    // One frame as the game loop draws it: the view's update and 3-D map,
    // then the UI with the view's labels and the scripts' "game" handler.
    PixelImage Frame() {
        auto target = MakePixelTarget(renderer, kScreenW, kScreenH);
        BeginPixelFrame(renderer, target.get(), Color4ub(0, 0, 0, 255));
        Cv::frameTime = 0.016f;
        view->Update();
        view->Draw3D();
        gui->NewFrame();
        view->DrawCvGui();
        CvGui::RunHandler(0.016, "game");
        gui->Render();
        return ReadPixelFrame(renderer, target.get());
    }

    // Bright pixels in the panel's column at the left.
    static int PanelText(const PixelImage& image) {
        int count = 0;
        for (int y = 10; y < kScreenH - 10; ++y)
            for (int x = 10; x < 330; ++x) {
                const uint8_t* p = image.At(x, y);
                count += p[0] > 200 && p[1] > 200 && p[2] > 200;
            }
        return count;
    }

    WatchingRenderer* renderer = nullptr;
    RefCountedPtr<CvGui::Instance> gui;
    std::unique_ptr<SectorView> view;
    int windowWidth = 0, windowHeight = 0;
};

TEST_F(SectorMapScreenTest, DrawsInEachStateWithoutScriptErrors) {
    struct Case {
        const char* state;
        const char* setUp;
    } cases[] = {
        {"nothing planned", ""},
        {"a route planned", "local v = Game.sectorView v:AutoRoute(nil, SystemPath.New(-1, 0, 0, 0))"},
        {"the target set", "local v = Game.sectorView v:SetHyperspaceTarget(v:GetRoute()[1])"},
        {"the route cleared", "Game.sectorView:ClearRoute()"},
    };
    int previous = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        ASSERT_EQ(Run(c.setUp), "");
        for (int i = 0; i < 2; ++i)
            Frame();
        const PixelImage image = Frame();
        ASSERT_TRUE(Fatals().empty()) << Fatals().front();
        const int text = PanelText(image);
        EXPECT_GT(text, 200);
        EXPECT_NE(text, previous);
        previous = text;
    }
    EXPECT_EQ(Eval("Game.sectorView:GetRouteSize()"), "0");
}

} // namespace
