// The sector map with the real UI: its labels drawn over the map through the
// UI's renderer with the program's fonts and clicked with the mouse, a long
// name drawn cut, and a script's embedded map drawn as an image inside a UI
// window.

#include "../app/InputTestSupport.h"
#include "../game/GameTest.h"
#include "../game/ViewsGL.h"
#include "../support/HeapPeak.h"
#include "app/CvGlobals.h"
#include "bindings/LuaSectorView.h"
#include "bindings/gameui/GameUiServices.h"
#include "game/views/SectorMap.h"
#include "graphics/Graphics.h"
#include "ui/CvGuiLua.h"
#include "ui/Instance.h"

#include <cstring>
#include <imgui.h>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

namespace {

constexpr int kPixelsW = 160, kPixelsH = 120;

// Records the clicked systems.
class Clicks : public SectorMapContext::Callbacks {
public:
    explicit Clicks(std::vector<SystemPath>* clicked) : m_clicked(clicked) {}
    void OnClickLabel(const SystemPath& path) override { m_clicked->push_back(path); }
    uint32_t IsPathMarked(const SystemPath&) override { return 0; }

private:
    std::vector<SystemPath>* m_clicked;
};

// A system's record under another name while it lives; the galaxy is the
// test program's, so the old name comes back.
class Renamed {
public:
    Renamed(Sector::SystemRecord& record, std::string name)
        : m_record(record), m_old(std::exchange(record.name, std::move(name))) {}
    ~Renamed() { m_record.name = m_old; }
    Renamed(const Renamed&) = delete;
    Renamed& operator=(const Renamed&) = delete;

private:
    Sector::SystemRecord& m_record;
    std::string m_old;
};

bool Lit(const uint8_t* p) {
    return p[0] + p[1] + p[2] > 150;
}

class SectorMapUiPixelsTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        renderer = ViewsTestRenderer();
        ASSERT_TRUE(renderer);
        Cv::renderer = renderer;
        CvGui::Lua::Init(CvGui::GameUiServices());
        gui = std::make_unique<CvGui::Instance>(nullptr);
        gui->Init(renderer, {}); // tests leave the user folder alone
        Cv::gui = gui.get();
        LuaSectorView::Register(L);
        LuaSectorView::RegisterMap(L);
    }
    void TearDown() override {
        lua_gc(L, LUA_GCCOLLECT, 0);
        map.reset();
        renderer->SetRenderTarget(nullptr);
        renderer->FlushCommandBuffers();
        Cv::gui = nullptr;
        gui->Uninit();
        gui.reset();
        CvGui::Lua::Uninit();
        Cv::renderer = nullptr;
        GameTest::TearDown();
    }

    // A near map centred at `pos` (in sectors: Sol's sector by default),
    // every system labelled.
    void MakeMap(const vector3f& pos = vector3f(0.5f, 0.5f, 0.5f)) {
        const nlohmann::json object = {{"sector_map",
                                        {{"pos_x", pos.x},
                                         {"pos_y", pos.y},
                                         {"pos_z", pos.z},
                                         {"rot_x", -60.0},
                                         {"rot_z", 0.0},
                                         {"zoom", 1.2},
                                         {"detail_box_visible", 1}}}};
        SectorMapContext context;
        context.galaxy = TestGalaxy();
        context.renderer = renderer;
        context.input = Cv::input;
        context.callbacks = std::make_unique<Clicks>(&clicked);
        map = std::make_unique<SectorMap>(object, std::move(context));
        map->SetSize(vector2d(kPixelsW, kPixelsH));
        map->SetDrawUninhabitedLabels(true);
        map->Update(0.0f);
    }

    // One frame of the map and its labels with the mouse at `mouse`; the
    // first frames bake the label fonts.
    PixelImage LabelFrame(ImVec2 mouse = ImVec2(-1000, -1000)) {
        auto target = MakePixelTarget(renderer, kPixelsW, kPixelsH);
        BeginPixelFrame(renderer, target.get(), Color4ub(0, 0, 0, 255));
        gui->NewFrame();
        map->Draw3D();
        ImGui::GetIO().MousePos = mouse;
        map->DrawLabels(true, ImVec2(0, 0));
        gui->Render();
        return ReadPixelFrame(renderer, target.get());
    }

    // Pixels lit in `b` but not in `a`.
    static std::vector<std::pair<int, int>> NewlyLit(const PixelImage& a, const PixelImage& b) {
        std::vector<std::pair<int, int>> lit;
        for (int y = 0; y < b.height; ++y)
            for (int x = 0; x < b.width; ++x)
                if (Lit(b.At(x, y)) && !Lit(a.At(x, y)))
                    lit.emplace_back(x, y);
        return lit;
    }

    WatchingRenderer* renderer = nullptr;
    std::unique_ptr<CvGui::Instance> gui;
    std::unique_ptr<SectorMap> map;
    std::vector<SystemPath> clicked;
};

TEST_F(SectorMapUiPixelsTest, LabelsAreDrawnOverTheMapAndClicked) {
    MakeMap();
    for (int i = 0; i < 3; ++i)
        LabelFrame();
    map->SetLabelsVisibility(true);
    const PixelImage bare = LabelFrame();
    map->SetLabelsVisibility(false);
    const PixelImage labelled = LabelFrame();
    ASSERT_GT(map->GetLabelCount(), 0u);
    const auto text = NewlyLit(bare, labelled);
    ASSERT_GT(text.size(), 20u) << map->GetLabelCount() << " labels drew nothing";

    // A click on a label's letters selects its system; the hovered label
    // gets its highlight. A click where no label is near selects nothing.
    const auto [x, y] = text[text.size() / 2];
    const ImVec2 onLabel{float(x), float(y)};
    m_controls.Input({InputTest::MouseButtonEvent(SDL_BUTTON_LEFT, true, x, y)});
    m_controls.Input({InputTest::MouseButtonEvent(SDL_BUTTON_LEFT, false, x, y)});
    const PixelImage hovered = LabelFrame(onLabel);
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_TRUE(map->HasSystem(clicked[0]));
    EXPECT_NE(hovered.rgba, labelled.rgba);

    int farX = -1, farY = -1;
    for (int cy = 4; cy < kPixelsH - 4 && farX < 0; cy += 4)
        for (int cx = 4; cx < kPixelsW - 4 && farX < 0; cx += 4) {
            bool clear = true;
            for (const auto& [lx, ly] : text)
                clear &= std::abs(lx - cx) > 30 || std::abs(ly - cy) > 30;
            if (clear)
                farX = cx, farY = cy;
        }
    ASSERT_GE(farX, 0);
    m_controls.Input({InputTest::MouseButtonEvent(SDL_BUTTON_LEFT, true, farX, farY)});
    m_controls.Input({InputTest::MouseButtonEvent(SDL_BUTTON_LEFT, false, farX, farY)});
    LabelFrame(ImVec2(float(farX), float(farY)));
    EXPECT_EQ(clicked.size(), 1u);
}

// Star names come from the galaxy's data and scripts' custom systems: one of
// a megabyte shows its first part beside its star, hovered (as a name that
// finds no room shows), and drawing it takes a few megabytes at most, where
// ImGui would reserve room for the whole text at once, some 90 bytes a
// character.
TEST_F(SectorMapUiPixelsTest, AStarsLongNameShowsCut) {
    RefCountedPtr<Sector> sector = TestGalaxy()->GetSectorCache().GetOrGenerate(SystemPath(0, 0, 0));
    Sector::SystemRecord& sol = sector->systems[0];
    ASSERT_EQ(sol.name, "Sol");
    MakeMap(sol.pos / Sector::SIZE);
    const ImVec2 centre(kPixelsW / 2.0f, kPixelsH / 2.0f);
    // The first frames bake the label fonts. The long name comes after them:
    // a draw list keeps the room it once took.
    for (int i = 0; i < 3; ++i)
        LabelFrame(centre);
    map->SetLabelsVisibility(true);
    const PixelImage bare = LabelFrame(centre);
    map->SetLabelsVisibility(false);
    const Renamed renamed(sol, std::string(1 << 20, 'L'));
    const HeapPeak heap;
    const PixelImage named = LabelFrame(centre);
    EXPECT_LT(heap.Peak(), size_t(16) << 20);
    int right = 0;
    for (const auto& [x, y] : NewlyLit(bare, named))
        right += x > centre.x + 10 && std::abs(y - centre.y) < 10;
    EXPECT_GT(right, 100);
}

// A script's map inside a UI window: the map's picture shows where the
// window puts it, and nothing is drawn for a map the script hides.
TEST_F(SectorMapUiPixelsTest, EmbeddedMapIsDrawnInItsWindow) {
    ASSERT_EQ(luaL_dostring(L, R"(
        ui = require 'CvGui'
        SectorMap = require 'SectorMap'
        m = SectorMap(function(path) clicked = path end)
        m:SetSize(Vector2(48, 40))
        function frame(show)
            ui.SetNextWindowPos(Vector2(0, 0), 'Always')
            ui.SetNextWindowSize(Vector2(64, 64), 'Always')
            ui.Begin('map', {'NoTitleBar', 'NoBackground'})
            if show then m:Draw() end
            ui.End()
        end
    )"),
              LUA_OK)
        << lua_tostring(L, -1);
    const auto frame = [&](bool show) {
        auto target = MakePixelTarget(renderer, 64, 64);
        BeginPixelFrame(renderer, target.get(), Color4ub(0, 0, 0, 255));
        gui->NewFrame();
        lua_getglobal(L, "frame");
        lua_pushboolean(L, show);
        EXPECT_EQ(lua_pcall(L, 1, 0, 0), LUA_OK) << lua_tostring(L, -1);
        gui->Render();
        return ReadPixelFrame(renderer, target.get());
    };
    for (int i = 0; i < 2; ++i)
        frame(true);
    const PixelImage empty = frame(false);
    const PixelImage shown = frame(true);
    // The image sits at the window's padding, 48 x 40 pixels; the rest of
    // the window (its border) is as without the map.
    const ImVec2 pad = ImGui::GetStyle().WindowPadding;
    long inside = 0, changedOutside = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint8_t* p = shown.At(x, y);
            const bool in = x >= pad.x && x < pad.x + 48 && y >= pad.y && y < pad.y + 40;
            if (in)
                inside += p[0] + p[1] + p[2];
            else
                changedOutside += std::memcmp(p, empty.At(x, y), 3) != 0;
        }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(changedOutside, 0);
}

} // namespace
