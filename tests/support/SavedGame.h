#pragma once

// A running game saved as the player saves it, for tests of what a game
// writes.

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "game/SaveGameManager.h"

// What a save file holds of the game: saved by the save-game manager into
// the user folder under a name of this process, read back by its loader and
// removed again. The game must be one a player could save.
inline nlohmann::json SavedGame(Game& game) {
    SaveGameManager::Init();
    const std::string name = "saved-game-" + std::to_string(::getpid());
    SaveGameManager::SaveGame(name, &game);
    nlohmann::json document = SaveGameManager::LoadGameToJson(name);
    EXPECT_TRUE(SaveGameManager::DeleteSave(name));
    return document;
}
