#pragma once

// A fresh game Lua state per test with the modules under test registered and
// an input manager for the Input module.

#include <memory>

#include "../app/InputTestSupport.h"
#include "../support/LuaStateTest.h"
#include "app/InputManager.h"
#include "bindings/LuaFormat.h"
#include "bindings/LuaInput.h"
#include "core/FileSystem.h"
#include "core/IniConfig.h"

class BindingsTest : public LuaStateTest {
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
        StartLua();
        LuaFormat::Register(L);
        LuaInput::Register(L);
    }

    // The input manager outlives the Lua state, as in the program.
    void TearDown() override {
        LuaInput::Uninit(L);
        StopLua();
        Cv::input = nullptr;
        m_input.reset();
    }

    IniConfig m_config;
    std::unique_ptr<Input::Manager> m_input;
};
