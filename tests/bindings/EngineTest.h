#pragma once

// The scripts' module "Engine" as the program has it: registered by Lua::Init
// among the game's bindings, over settings of a folder of the test's own, with the
// requests to the application recorded.

#include <memory>
#include <vector>

#include "../support/TempFolder.h"
#include "BindingsTest.h"
#include "app/AppRequests.h"
#include "app/CvGlobals.h"
#include "app/GameConfig.h"
#include "bindings/LuaEngine.h"
#include "core/EnumStrings.h"
#include "graphics/Graphics.h"
#include "lua/LuaConstants.h"
#include "ui/Instance.h"

class EngineTest : public BindingsTest {
protected:
    static std::vector<Cv::AppRequest>& Requests() {
        static std::vector<Cv::AppRequest> requests;
        return requests;
    }

    void SetUp() override {
        EnumStrings::Init();
        bindings.startupModules.push_back(LuaEngine::Register);
        BindingsTest::SetUp();
        LuaConstants::Register(L);
        m_settings = std::make_unique<GameConfig>(m_user, "config.ini", GameConfig::OverrideMap());
        Cv::config = m_settings.get();
        Requests().clear();
        Cv::SetAppRequestHandler([](Cv::AppRequest request) { Requests().push_back(request); });
        Cv::detail = {1, 1};
        ASSERT_EQ(Run("Engine = require 'Engine'"), "");
    }

    void TearDown() override {
        BindingsTest::TearDown();
        Cv::SetAppRequestHandler(nullptr);
        Cv::config = nullptr;
        Cv::gui = nullptr;
        Cv::renderer = nullptr;
        Cv::showDebugInfo = false;
        Cv::displayNavTunnel = false;
    }

    std::string Stored(const std::string& key) const { return m_settings->String("", key, "<unset>"); }

    TempFolder m_folder;
    FileSystem::FileSourceFS m_user{m_folder.Path().string()};
    std::unique_ptr<GameConfig> m_settings;
};
