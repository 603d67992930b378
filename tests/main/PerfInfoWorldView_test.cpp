#include "../game/GameViewsTest.h"

#include "game/views/SectorView.h"
#include "game/views/ShipViewController.h"
#include "game/views/WorldView.h"
#include "main/PerfInfo.h"
#include "ship/Player.h"
#include "ui/ImGuiStyleStack.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The performance window in real ImGui frames beside a running game.
class PerfInfoWorldViewTest : public GameViewsTest {
protected:
    void SetUp() override {
        GameViewsTest::SetUp();
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(800, 600);
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    void TearDown() override {
        ImGui::DestroyContext();
        GameViewsTest::TearDown();
    }
    void Frame(PerfInfo& perf) {
        CvGui::StyleStack::Reset();
        ImGui::NewFrame();
        perf.Draw(nullptr);
        ImGui::Render();
    }
    // The text the window shows in a frame of its own (after one to lay it
    // out), through ImGui's log, which the window's end closes.
    std::string WindowText(PerfInfo& perf) {
        Frame(perf);
        const std::filesystem::path file =
            std::filesystem::temp_directory_path() / ("perfinfo-" + std::to_string(::getpid()) + ".txt");
        CvGui::StyleStack::Reset();
        ImGui::NewFrame();
        ImGui::LogToFile(-1, file.c_str());
        perf.Draw(renderer);
        ImGui::LogFinish();
        ImGui::Render();
        std::ifstream in(file);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::filesystem::remove(file);
        return text;
    }
    static ImGuiTabBar* TabBar() {
        ImGuiContext& g = *GImGui;
        for (int i = 0; i < g.TabBars.GetMapSize(); ++i)
            if (ImGuiTabBar* bar = g.TabBars.TryGetMapData(i))
                return bar;
        return nullptr;
    }
    static std::string TabName(ImGuiTabBar* bar, const ImGuiTabItem& tab) {
        return bar->TabsNames.Buf.Data + tab.NameOffset;
    }
    // The tooltip names of the window's tabs after two frames.
    std::vector<std::string> Tabs(PerfInfo& perf) {
        Frame(perf);
        Frame(perf);
        std::vector<std::string> names;
        if (ImGuiTabBar* bar = TabBar())
            for (const ImGuiTabItem& tab : bar->Tabs) {
                const std::string name = TabName(bar, tab);
                names.push_back(name.substr(name.find("##") + 2));
            }
        return names;
    }
};

const std::vector<std::string> kWithoutGame = {"Renderer Stats", "Performance"};
const std::vector<std::string> kInGame = {"Renderer Stats", "Performance", "WorldView Stats"};

// The tab is there while a game runs, not before it nor in hyperspace; its
// sections draw in the sector view, where the dump buttons are offered.
TEST_F(PerfInfoWorldViewTest, WorldViewTabOnlyInAGameOutOfHyperspace) {
    PerfInfo perf;
    EXPECT_EQ(Tabs(perf), kWithoutGame);

    NewGame();
    Cv::SetView(Cv::game->GetViews()->sectorView.get());
    EXPECT_EQ(Tabs(perf), kInGame);
    ImGuiTabBar* bar = TabBar();
    for (const ImGuiTabItem& tab : bar->Tabs)
        if (TabName(bar, tab).find("WorldView Stats") != std::string::npos)
            bar->NextSelectedTabId = tab.ID;
    Frame(perf);
    Frame(perf);
    EXPECT_NE(TabName(bar, *ImGui::TabBarFindTabByID(bar, bar->SelectedTabId)).find("WorldView Stats"),
              std::string::npos);

    Player()->SetFlightState(Ship::FlightState::HYPERSPACE);
    EXPECT_EQ(Tabs(perf), kWithoutGame);
    Player()->SetFlightState(Ship::FlightState::FLYING);
}

// The renderer's figures in the window count the ships the world view drew:
// the player's, seen from outside; none from the cockpit, which hides it.
TEST_F(PerfInfoWorldViewTest, RendererFiguresCountTheShipsDrawn) {
    NewGame();
    WorldView* view = Cv::game->GetViews()->worldView.get();
    Cv::SetView(view);
    PerfInfo perf;
    const struct {
        int camera;
        const char* shown;
    } cases[] = {{1, " Stars, 1 Ships"}, {0, " Stars, 0 Ships"}};
    for (const auto& c : cases) {
        view->GetShipViewController()->SetCamType(c.camera);
        DrawFrame();
        renderer->GetStats().NextFrame(); // as the frame's buffer swap does
        const std::string text = WindowText(perf);
        EXPECT_NE(text.find(c.shown), std::string::npos) << "camera " << c.camera << ":\n" << text;
    }
}

} // namespace
