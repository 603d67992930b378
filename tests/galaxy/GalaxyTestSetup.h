#pragma once

#include "core/EnumStrings.h"
#include "core/FileSystem.h"
#include "galaxy/Galaxy.h"
#include "galaxy/GalaxyGenerator.h"

#include <string>

// The game data folder (the repository's data/) as the program sees it, plus
// this folder's fixtures.
inline void InitTestFileSystem() {
    static bool done = false;
    if (done)
        return;
    done = true;
    // The definition scripts and files name enum values.
    EnumStrings::Init();
    FileSystem::Init();
    static FileSystem::FileSourceFS fixtures(std::string(CORVANE_TEST_DIR) + "/galaxy/data");
    FileSystem::gameDataFiles.AppendSource(&fixtures);
}

// The process-wide galaxy of the shipped generator.
inline RefCountedPtr<Galaxy> TestGalaxy() {
    InitTestFileSystem();
    if (RefCountedPtr<Galaxy> galaxy = GalaxyGenerator::GetGalaxy())
        return galaxy;
    GalaxyGenerator::Init("legacy", -1);
    return GalaxyGenerator::GetGalaxy();
}
