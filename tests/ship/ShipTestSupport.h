#pragma once

// Shared set-up of the ship tests: log capture, a temporary game-data folder
// and a fatal handler that throws.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "../support/TempFolder.h"
#include "core/FileSystem.h"
#include "core/Log.h"
#include "ship/ShipType.h"

// Collects every message logged while it lives.
class ShipLogCapture {
public:
    ShipLogCapture()
        : m_connection(Log::GetLog().listeners.connect(
              [this](Time::DateTime, Log::Severity level, std::string_view m) {
                  messages.emplace_back(m);
                  levels.push_back(level);
              })) {}
    bool Contains(std::string_view text) const {
        for (const std::string& m : messages)
            if (m.find(text) != std::string::npos)
                return true;
        return false;
    }
    // Logged at exactly this level.
    bool Contains(std::string_view text, Log::Severity level) const {
        for (size_t i = 0; i < messages.size(); ++i)
            if (levels[i] == level && messages[i].find(text) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> messages;
    std::vector<Log::Severity> levels;

private:
    ScopedConnection m_connection;
};

struct FatalCalled : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A temporary folder in front of the game data; fatal errors throw.
class ShipDataTest : public testing::Test {
protected:
    void SetUp() override {
        // Only the test's own files: other suites may have added the game
        // data, which comes back afterwards.
        m_hadGameData = FileSystem::gameDataFiles.Lookup("models/error/error.model").IsFile();
        if (m_hadGameData)
            FileSystem::gameDataFiles.RemoveSource(&FileSystem::installDataSource);
        m_source = std::make_unique<FileSystem::FileSourceFS>(m_folder.Path().string());
        FileSystem::gameDataFiles.PrependSource(m_source.get());
        Log::SetFatalHandler([](const std::string& message) { throw FatalCalled(message); });
    }
    void TearDown() override {
        Log::SetFatalHandler(nullptr);
        FileSystem::gameDataFiles.RemoveSource(m_source.get());
        if (m_hadGameData)
            FileSystem::gameDataFiles.AppendSource(&FileSystem::installDataSource);
    }
    static void ResetShipTypes() {
        ShipType::definitions.clear();
        ShipType::playableIds.clear();
        ShipType::staticIds.clear();
        ShipType::missileIds.clear();
        ShipType::loaded = false;
    }

    bool m_hadGameData = false;
    TempFolder m_folder;
    std::unique_ptr<FileSystem::FileSourceFS> m_source;
};
