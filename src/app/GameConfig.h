#pragma once

// The program's settings: a built-in default for every setting the engine
// knows, then "config.ini" from the user folder, then the command line's
// key=value overrides, which hold for this run only and are never saved.
// Every value of a setting the program reads is checked against what it
// means (SettingBounds): one outside it is replaced by the setting's
// fallback for the run, and the refusal is kept for the log.

#include <map>
#include <string>
#include <vector>

#include "core/IniConfig.h"

namespace FileSystem {
class FileSourceFS;
}

class GameConfig : public IniConfig {
public:
    using OverrideMap = std::map<std::string, std::string>;

    // Reads "config.ini" from the user folder.
    explicit GameConfig(const OverrideMap& overrides = OverrideMap());
    // Reads the settings file at path in source instead.
    GameConfig(FileSystem::FileSourceFS& source, const std::string& path, const OverrideMap& overrides);

    // One line per refused value, naming the key, the value, why and what is
    // used instead: made before the log exists, logged by the program once
    // it does.
    const std::vector<std::string>& Refusals() const { return m_refusals; }

private:
    void RefuseValuesOutOfBounds();

    std::vector<std::string> m_refusals;
};
