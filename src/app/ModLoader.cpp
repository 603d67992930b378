/*
 * Finds mods in the user folder and layers the enabled ones over the game data. A scan builds a
 * record with its own file source for each folder or zip archive, the settings supply its number
 * and state, and the sorted list is written back before anything is mounted. The shared list owns
 * the sources while the union gets bare pointers, so the list must outlive every read of game
 * data.
 */
#include "app/ModLoader.h"

#include <algorithm>
#include <strings.h>

#include "core/FileSourceZip.h"
#include "core/FileSystem.h"
#include "core/IniConfig.h"
#include "core/Log.h"

namespace ModLoader {

std::vector<Mod> mods;

namespace {

const char* const Section = "ModLoader";
const char* const ModsFolder = "mods";

bool EndsWithZip(const std::string& path) {
    return path.size() >= 4 && ::strcasecmp(path.c_str() + path.size() - 4, ".zip") == 0;
}

} // namespace

// A name such as "#a=b " becomes "%23a%3Db%20": the '#' and the blank are escaped for standing at
// the ends, the '=' wherever it stands. Escaping '%' as well keeps two different names from
// sharing a key.
std::string SettingsKey(const std::string& name) {
    static const char digits[] = "0123456789ABCDEF";
    std::string key;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool edge = i == 0 || i + 1 == name.size();
        const bool escape = c == '%' || c == '=' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f ||
                            (i == 0 && (c == '#' || c == '[')) || (edge && (c == ' ' || c == '\t'));
        if (escape) {
            const auto byte = static_cast<unsigned char>(c);
            key += '%';
            key += digits[byte >> 4];
            key += digits[byte & 15];
        } else {
            key += c;
        }
    }
    return key;
}

void Init() {
    // Users keep their mods elsewhere through a link.
    FileSystem::userFiles.FollowFolderLink(ModsFolder);
    if (!FileSystem::userFiles.MakeDirectory(ModsFolder))
        Log::Warning("No mods can be loaded: {}", FileSystem::userFiles.FolderProblem(ModsFolder));
}

void LoadMods(IniConfig& config) {
    LoadMods(config, FileSystem::userFiles, FileSystem::gameDataFiles);
}

void LoadMods(IniConfig& config, FileSystem::FileSourceFS& userFolder,
              FileSystem::FileSourceUnion& gameData) {
    for (FileSystem::FileEnumerator entries(userFolder, ModsFolder,
                                            FileSystem::FileEnumerator::WithDirectories);
         !entries.Finished(); entries.Next()) {
        const FileSystem::FileInfo& entry = entries.Current();
        Mod mod;
        mod.name = entry.GetName();
        mod.path = FileSystem::JoinPath(userFolder.GetRoot(), entry.GetPath());
        if (EndsWithZip(entry.GetPath())) {
            // The path's last four characters hold no separator, so the name has at least those
            // four to lose.
            mod.name.resize(mod.name.size() - 4);
            mod.source = std::make_unique<FileSystem::FileSourceZip>(userFolder, entry.GetPath());
        } else if (entry.IsDir()) {
            mod.source = std::make_unique<FileSystem::FileSourceFS>(mod.path, false);
        } else {
            continue;
        }
        const std::string key = SettingsKey(mod.name);
        const std::string value = config.String(Section, key, "");
        mod.enabled = !(value.size() == 8 && ::strcasecmp(value.c_str(), "disabled") == 0);
        // A mod without a stored number gets the count of mods listed before it: the third one
        // found defaults to 2.
        mod.loadOrder = config.Int(Section, key, int(mods.size()));
        Log::Info("Found mod {}, enabled: {}", mod.name, mod.enabled);
        Log::Info("\tsource: {}", mod.path);
        mods.push_back(std::move(mod));
    }

    SaveModOrder(config);

    Log::Info("Loaded mods:");
    for (Mod& mod : mods) {
        if (!mod.enabled)
            continue;
        Log::Info("\t{}", mod.name);
        // Ascending order matters: each source goes in front of the earlier ones, so of mods
        // numbered 0 and 5 the latter ends up ahead.
        gameData.PrependSource(mod.source.get());
    }
}

void SaveModOrder(IniConfig& config) {
    // Stable, so mods of equal numbers keep their scan order.
    std::stable_sort(mods.begin(), mods.end(),
                     [](const Mod& a, const Mod& b) { return a.loadOrder < b.loadOrder; });
    // The word takes the place of a disabled mod's number, which the settings then no longer hold.
    for (const Mod& mod : mods) {
        if (mod.enabled)
            config.SetInt(Section, SettingsKey(mod.name), mod.loadOrder);
        else
            config.SetString(Section, SettingsKey(mod.name), "disabled");
    }
}

void Uninit() {
    mods.clear();
}

} // namespace ModLoader
