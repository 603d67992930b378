// Each test program runs in a folder of its own (tests/support): a run of
// the suite starts many at once, and one must never see what another writes.

#include "../support/TestProgramFolder.h"

#include "core/FileSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

namespace {

namespace fs = std::filesystem;

bool Inside(const fs::path& path, const fs::path& folder) {
    const fs::path relative = fs::path(path).lexically_normal().lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

} // namespace

// Every folder the program writes to lies in the folder made for this
// process, not in the temporary folder it was given, which programs started
// beside it are given too.
TEST(TestProgramFolder, HoldsEveryFolderTheProgramWritesTo) {
    const fs::path& own = TestProgramFolder();
    ASSERT_TRUE(own.is_absolute()) << own;
    ASSERT_TRUE(fs::is_directory(own)) << own;
    const char* home = std::getenv("HOME");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::pair<const char*, std::string> folders[] = {
        {"user folder", FileSystem::GetUserDir()},
        {"user files", FileSystem::userFiles.GetRoot()},
        {"temporary folder", fs::temp_directory_path().string()},
        {"home", home ? home : ""},
        {"runtime folder", runtime ? runtime : ""},
    };
    for (const auto& [what, path] : folders)
        EXPECT_TRUE(Inside(path, own)) << what << " " << path << " outside " << own;
}
