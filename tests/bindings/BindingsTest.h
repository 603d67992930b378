#pragma once

// A fresh game Lua state per test with the modules under test registered and
// an input manager for the Input module. Fatal script errors are recorded
// instead of ending the test program.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "../app/InputTestSupport.h"
#include "app/InputManager.h"
#include "bindings/LuaFormat.h"
#include "bindings/LuaInput.h"
#include "core/FileSystem.h"
#include "core/IniConfig.h"
#include "core/Log.h"
#include "lua/LuaManager.h"
#include "lua/LuaUtils.h"

class BindingsTest : public ::testing::Test {
public:
    static std::vector<std::string>& FatalMessages() {
        static std::vector<std::string> messages;
        return messages;
    }

protected:
    static void SetUpTestSuite() {
        static const bool once = [] {
            FileSystem::Init();
            return true;
        }();
        (void)once;
    }

    void SetUp() override {
        InputTest::StartSdl();
        m_input = std::make_unique<Input::Manager>(&m_config, nullptr);
        Cv::input = m_input.get();
        FatalMessages().clear();
        Lua::SetFatalHandler([](const std::string& message) { FatalMessages().push_back(message); });
        m_log = sigc::connection(Log::GetLog().listeners.connect(
            [this](Time::DateTime, Log::Severity level, std::string_view text) {
                m_logLines.emplace_back(level, std::string(text));
            }));
        Lua::Init(nullptr);
        L = Lua::manager->GetLuaState();
        LuaFormat::Register(L);
        LuaInput::Register(L);
    }

    // The input manager outlives the Lua state, as in the program.
    void TearDown() override {
        LuaInput::Uninit(L);
        Lua::Uninit();
        m_log.Disconnect();
        Lua::SetFatalHandler(nullptr);
        Cv::input = nullptr;
        m_input.reset();
    }

    // Runs a script; answers its error text, or the empty text.
    std::string Run(const std::string& code) {
        const int top = lua_gettop(L);
        std::string error;
        if (Lua::LoadChunk(L, code.data(), code.size(), "test.lua", true) != LUA_OK ||
            lua_pcall(L, 0, 0, 0) != LUA_OK)
            error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(error without text)";
        lua_settop(L, top);
        return error;
    }

    // Evaluates an expression and answers it as text (or "<error> ...").
    std::string Eval(const std::string& expression) {
        const std::string code = "return tostring(" + expression + ")";
        const int top = lua_gettop(L);
        std::string result;
        if (Lua::LoadChunk(L, code.data(), code.size(), "eval.lua", true) == LUA_OK &&
            lua_pcall(L, 0, 1, 0) == LUA_OK)
            result = lua_tostring(L, -1);
        else
            result = std::string("<error> ") + lua_tostring(L, -1);
        lua_settop(L, top);
        return result;
    }

    bool Logged(Log::Severity level, const std::string& text) const {
        for (const auto& [lineLevel, line] : m_logLines)
            if (lineLevel == level && line.find(text) != std::string::npos)
                return true;
        return false;
    }

    IniConfig m_config;
    std::unique_ptr<Input::Manager> m_input;
    lua_State* L = nullptr;
    std::vector<std::pair<Log::Severity, std::string>> m_logLines;

private:
    ScopedConnection m_log;
};
