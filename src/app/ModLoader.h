#pragma once

// Mods: folders and ".zip" archives in the user folder's "mods" folder. Each
// is enabled or disabled and numbered in the settings section "ModLoader";
// enabled mods are put in front of the game data, a larger number winning.

#include <memory>
#include <string>
#include <vector>

class IniConfig;

namespace FileSystem {
class FileSource;
class FileSourceFS;
class FileSourceUnion;
} // namespace FileSystem

namespace ModLoader {

struct Mod {
    std::string name;                               // folder name, or archive name without ".zip"
    std::string path;                               // full host path
    std::unique_ptr<FileSystem::FileSource> source; // never the game's
    int loadOrder = 0;                              // smaller loads first, larger wins
    bool enabled = true;
};

extern std::vector<Mod> mods;

// Makes sure the "mods" folder exists in the user folder, or may be a
// symbolic link leading anywhere; logs why not when it can't be.
void Init();
// Finds the mods, reads their settings, writes the complete list back into
// the settings (not to disk) and mounts the enabled ones in gameDataFiles.
void LoadMods(IniConfig& config);
// The same over any user folder and union.
void LoadMods(IniConfig& config, FileSystem::FileSourceFS& userFolder, FileSystem::FileSourceUnion& gameData);
// Sorts the list by load order and stores every mod's value in the settings.
void SaveModOrder(IniConfig& config);
// Deletes every mod's source and empties the list; nothing reads game data
// after this.
void Uninit();

// The settings key of a mod name: characters that would change how the key
// reads back ("=", "%", line breaks, a leading "#" or "[", blanks at either
// end) are written as "%" and two hexadecimal digits.
std::string SettingsKey(const std::string& name);

} // namespace ModLoader
