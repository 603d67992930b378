#pragma once

#include "core/EnumStrings.h"
#include "core/FileSystem.h"
#include "galaxy/Economy.h"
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

// One economy making one food, while the object lives: without affinities
// its output does not hang on a world's life or metals, so the rocky worlds
// of explored systems are inhabited, and their bodies named.
class FoodEconomyTables {
public:
    FoodEconomyTables() {
        Economy::EconomyType economy;
        economy.id = 1;
        Economy::Commodity food;
        food.id = 1;
        food.producer = 1;
        Economy::SetTables({food}, {economy}, {});
    }
    ~FoodEconomyTables() { Economy::SetTables({}, {}, {}); }
    FoodEconomyTables(const FoodEconomyTables&) = delete;
    FoodEconomyTables& operator=(const FoodEconomyTables&) = delete;
};
