#pragma once

#include "core/FileSystem.h"
#include "core/Log.h"
#include "lua/LuaManager.h"
#include "lua/LuaUtils.h"
#include "ui/CvGuiLua.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <utility>
#include <vector>

// A game Lua state with the UI's Lua side, the test folder tests/ui/data in
// front of the game data, and an ImGui context without a renderer. Fatal
// script errors are recorded instead of ending the program.
class UiLuaTest : public ::testing::Test {
public:
    static std::vector<std::string>& FatalMessages() {
        static std::vector<std::string> messages;
        return messages;
    }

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
        FatalMessages().clear();
        Lua::SetFatalHandler([](const std::string& message) { FatalMessages().push_back(message); });
        m_log = sigc::connection(Log::GetLog().listeners.connect(
            [this](Time::DateTime, Log::Severity level, std::string_view text) {
                logLines.emplace_back(level, std::string(text));
            }));
        Lua::Init(nullptr);
        L = Lua::manager->GetLuaState();
        CvGui::Lua::Init();

        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(320, 200);
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }

    void TearDown() override {
        ImGui::DestroyContext();
        CvGui::Lua::Uninit();
        Lua::Uninit();
        m_log.Disconnect();
        Lua::SetFatalHandler(nullptr);
    }

    // Runs code as a trusted chunk; answers the error text, or empty.
    std::string Run(const std::string& code) {
        const int top = lua_gettop(L);
        std::string error;
        if (Lua::LoadChunk(L, code.data(), code.size(), "test.lua", true) != LUA_OK ||
            lua_pcall(L, 0, 0, 0) != LUA_OK)
            error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(error without text)";
        lua_settop(L, top);
        return error;
    }

    bool Logged(Log::Severity level, const std::string& text) const {
        for (const auto& [lineLevel, line] : logLines)
            if (lineLevel == level && line.find(text) != std::string::npos)
                return true;
        return false;
    }

    lua_State* L = nullptr;
    std::vector<std::pair<Log::Severity, std::string>> logLines;

private:
    ScopedConnection m_log;
};
