#include "app/GameConfig.h"

#include <fmt/format.h>

#include "app/SettingBounds.h"
#include "core/FileSystem.h"

GameConfig::GameConfig(const OverrideMap& overrides)
    : GameConfig(FileSystem::userFiles, "config.ini", overrides) {}

GameConfig::GameConfig(FileSystem::FileSourceFS& source, const std::string& path,
                       const OverrideMap& overrides) {
    // Defaults go straight into the unnamed section: storing them is no change
    // that needs saving.
    KeyMap& map = Section("");
    for (const SettingBounds::Setting& setting : SettingBounds::Table())
        if (setting.builtIn)
            map[setting.key] = SettingBounds::Fallback(setting);

    Read(source, path);
    for (const auto& [key, value] : overrides)
        SetOverride("", key, value);
    RefuseValuesOutOfBounds();
}

// A refused value is hidden for this run by its fallback, as an override is:
// the file keeps what it holds until the setting is changed.
void GameConfig::RefuseValuesOutOfBounds() {
    for (const SettingBounds::Setting& setting : SettingBounds::Table()) {
        if (!HasEntry("", setting.key))
            continue;
        const std::string value = String(setting.key, "");
        const std::string why = SettingBounds::WhyRefused(setting, value);
        if (why.empty())
            continue;
        const std::string fallback = SettingBounds::Fallback(setting);
        // A hand-damaged value may be long: enough of it to recognise.
        const std::string shown = value.size() > 64 ? value.substr(0, 64) + "..." : value;
        m_refusals.push_back(fmt::format("setting {}: '{}' is {}; using {}", setting.key, shown, why,
                                         fallback.empty() ? "none" : "'" + fallback + "'"));
        SetOverride("", setting.key, fallback);
    }
}
