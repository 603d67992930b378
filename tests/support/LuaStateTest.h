#pragma once

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "TestGameBindings.h"
#include "core/Log.h"
#include "lua/LuaManager.h"
#include "lua/LuaRun.h"

// A fresh game Lua state per test, made with the game's bindings the fixture
// lists in `bindings` (none unless it does). Fatal script errors are recorded
// instead of ending the test program, and the log's lines are kept for
// assertions. Fixtures that need more around the state (the UI, the input
// manager) call StartLua and StopLua from their own SetUp and TearDown.
class LuaStateTest : public ::testing::Test {
public:
    static std::vector<std::string>& FatalMessages() {
        static std::vector<std::string> messages;
        return messages;
    }

protected:
    void SetUp() override { StartLua(); }
    void TearDown() override { StopLua(); }

    void StartLua() {
        FatalMessages().clear();
        Lua::SetFatalHandler([](const std::string& message) { FatalMessages().push_back(message); });
        m_log = sigc::connection(Log::GetLog().listeners.connect(
            [this](Time::DateTime, Log::Severity level, std::string_view text) {
                m_logLines.emplace_back(level, std::string(text));
            }));
        Lua::Init(nullptr, bindings);
        L = Lua::manager->GetLuaState();
    }

    void StopLua() {
        Lua::Uninit();
        m_log.Disconnect();
        Lua::SetFatalHandler(nullptr);
    }

    // Runs code as the chunk of a file of that name; answers the error text,
    // or the empty text when it ran. Results are dropped.
    std::string Run(const std::string& code, bool isGame = true, const std::string& name = "test.lua") {
        const int top = lua_gettop(L);
        std::string error;
        if (Lua::LoadChunk(L, code.data(), code.size(), name, isGame) != LUA_OK ||
            lua_pcall(L, 0, 0, 0) != LUA_OK)
            error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(error without text)";
        lua_settop(L, top);
        return error;
    }

    // Evaluates an expression in a chunk (the game's unless asked otherwise: a
    // mod's chunk sees the mods' globals) and answers it as text, or
    // "<error> " and the error.
    std::string Eval(const std::string& expression, bool isGame = true) {
        const std::string code = "return tostring(" + expression + ")";
        const int top = lua_gettop(L);
        std::string result;
        if (Lua::LoadChunk(L, code.data(), code.size(), "eval.lua", isGame) == LUA_OK &&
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

    TestGameBindings bindings;
    lua_State* L = nullptr;
    std::vector<std::pair<Log::Severity, std::string>> m_logLines;

private:
    ScopedConnection m_log;
};
