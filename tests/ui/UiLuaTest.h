#pragma once

#include "../support/LuaStateTest.h"
#include "../support/TestUiGame.h"
#include "core/FileSystem.h"
#include "ui/CvGuiLua.h"

#include <imgui.h>

#include <string>

// A game Lua state with the UI's Lua side, the test folder tests/ui/data in
// front of the game data, and an ImGui context without a renderer. The UI
// has no game's parts unless a fixture gives them.
class UiLuaTest : public LuaStateTest {
protected:
    static void SetUpTestSuite() {
        static FileSystem::FileSourceFS fixtures(std::string(CORVANE_TEST_DIR) + "/ui/data", true);
        static const bool once = [] {
            FileSystem::Init();
            FileSystem::gameDataFiles.PrependSource(&fixtures);
            return true;
        }();
        (void)once;
    }

    void SetUp() override {
        StartLua();
        CvGui::Lua::Init(GameUi());

        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(320, 200);
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }

    virtual const CvGui::UiGame& GameUi() const {
        static const TestUiGame none;
        return none;
    }

    void TearDown() override {
        ImGui::DestroyContext();
        CvGui::Lua::Uninit();
        StopLua();
    }
};
