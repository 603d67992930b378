#pragma once

#include <string>

#include "../support/LuaStateTest.h"
#include "core/FileSystem.h"

// A fresh game Lua state per test, with two fixture folders in front of the
// game data: "game" (scripts there may use protected functions) and
// "mod" (as a mod would be).
// The refusal a mod's code gets for a change to the view of that table.
inline std::string ChangeRefusal(const std::string& table) {
    return "attempt to change shared table '" + table + "' from untrusted script blocked";
}

class LuaTest : public LuaStateTest {
protected:
    static void SetUpTestSuite() {
        static FileSystem::FileSourceFS game(std::string(CORVANE_TEST_DIR) + "/lua/data/game", true);
        static FileSystem::FileSourceFS mods(std::string(CORVANE_TEST_DIR) + "/lua/data/mod", false);
        static const bool once = [] {
            FileSystem::Init();
            FileSystem::gameDataFiles.PrependSource(&mods);
            FileSystem::gameDataFiles.PrependSource(&game);
            return true;
        }();
        (void)once;
    }
};
