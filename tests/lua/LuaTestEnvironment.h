#pragma once

#include <string>

#include "../support/LuaStateTest.h"
#include "core/FileSystem.h"

// A fresh game Lua state per test, with two fixture folders in front of the
// game data: "trusted" (scripts there may use protected functions) and
// "untrusted" (as a mod would be).
// The refusal untrusted code gets for a change to the view of that table.
inline std::string ChangeRefusal(const std::string& table) {
    return "attempt to change shared table '" + table + "' from untrusted script blocked";
}

class LuaTest : public LuaStateTest {
protected:
    static void SetUpTestSuite() {
        static FileSystem::FileSourceFS trusted(std::string(CORVANE_TEST_DIR) + "/lua/data/trusted", true);
        static FileSystem::FileSourceFS untrusted(std::string(CORVANE_TEST_DIR) + "/lua/data/untrusted",
                                                  false);
        static const bool once = [] {
            FileSystem::Init();
            FileSystem::gameDataFiles.PrependSource(&untrusted);
            FileSystem::gameDataFiles.PrependSource(&trusted);
            return true;
        }();
        (void)once;
    }
};
