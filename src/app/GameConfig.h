#pragma once

// The program's settings: a built-in default for every setting the engine
// knows, then "config.ini" from the user folder, then the command line's
// key=value overrides, which hold for this run only and are never saved.

#include <map>
#include <string>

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
};
