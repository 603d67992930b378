#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "LuaTestEnvironment.h"
#include "lua/LuaFileSystem.h"
#include "lua/LuaModFiles.h"

namespace {

class LuaFileSystemTest : public LuaTest {
protected:
    void SetUp() override {
        LuaTest::SetUp();
        LuaFileSystem::Register(L);
        // The process id keeps test programs running at the same time from deleting each other's
        // files.
        m_folder = "lua-test-" + std::to_string(::getpid());
        // The folder's name is also a Lua global, which the mods' scripts below read although it
        // was set by a game script.
        ASSERT_EQ(Run("FileSystem = require 'FileSystem' folder = '" + m_folder + "'"), "");
    }
    void TearDown() override {
        // With an error code, a failed removal does not throw. Only the folder directly below the
        // user folder goes here; tests that write below moddata clean up there themselves.
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(FileSystem::GetUserDir()) / m_folder, ignored);
        LuaTest::TearDown();
    }
    std::string m_folder;
};

} // namespace

TEST_F(LuaFileSystemTest, OpenAcceptsOnlyConfinedSchemePaths) {
    const std::pair<std::string, const char*> refused[] = {
        {"io.open('files/lines.txt')", "does not contain a valid scheme"},
        {"io.open('users://x')", "does not contain a valid scheme"},
        {"io.open('a:')", "does not contain a valid scheme"},
        {"io.open('data://files/lines.txt', 'w')", "is read-only."},
        {"io.open('data://files/lines.txt', 'r+')", "is read-only."},
        {"io.open('data://files/lines.txt', 'a')", "is read-only."},
        {"io.open('user:///etc/passwd')", "is not a valid file in its scheme root"},
        {"io.open('user://../x')", "is not a valid file in its scheme root"},
        {"io.open('user://a/../../x')", "is not a valid file in its scheme root"},
        {"io.open('data://files/..')", "is not a valid file in its scheme root"},
        {"io.open('user://a\\\\..\\\\x')", "is not a valid file in its scheme root"},
        {"io.open('user://a\\0b')", "is not a valid file in its scheme root"},
        {"io.lines('/etc/passwd')", "does not contain a valid scheme"},
    };
    for (const auto& [code, error] : refused)
        EXPECT_NE(Run(code).find(error), std::string::npos) << code << ": " << Run(code);
    // The scheme is matched without regard to case.
    EXPECT_EQ(Eval("io.open('DATA://files/lines.txt', 'rb'):read('*l')"), "first line");
    // A missing file in a valid place is no script error: io.open returns nil and a message.
    EXPECT_EQ(Eval("select(2, io.open('data://files/missing.txt'))") != "nil", true);
}

TEST_F(LuaFileSystemTest, UserFilesAreWrittenAndReadBack) {
    // The parent folder does not exist yet either, so MakeDirectory has to make both levels. The
    // file is closed before it is read, as its text may still be in the buffer.
    ASSERT_EQ(Run("assert(FileSystem.MakeDirectory('user://' .. folder .. '/sub'))\n"
                  "local f = assert(io.open('user://' .. folder .. '/sub/note.txt', 'w'))\n"
                  "f:write('one\\ntwo\\n') f:close()\n"
                  "lines = {} for line in io.lines('user://' .. folder .. '/sub/note.txt') do lines[#lines + "
                  "1] = line end"),
              "");
    EXPECT_EQ(Eval("table.concat(lines, ',')"), "one,two");
    // A folder that is already there counts as success, while a file of that name gives false.
    // Paths outside the rules raise an error instead.
    EXPECT_EQ(Eval("FileSystem.MakeDirectory('user://' .. folder .. '/sub')"), "true");
    EXPECT_EQ(Eval("FileSystem.MakeDirectory('user://' .. folder .. '/sub/note.txt')"), "false");
    EXPECT_NE(
        Run("FileSystem.MakeDirectory('data://x')").find("does not support file operations that modify it"),
        std::string::npos);
    EXPECT_NE(Run("FileSystem.MakeDirectory('user://../x')").find("unable to create directory"),
              std::string::npos);
}

TEST_F(LuaFileSystemTest, ReadDirectoryListsFilesAndFolders) {
    ASSERT_EQ(Run("files, dirs = FileSystem.ReadDirectory('data://files')"), "");
    EXPECT_EQ(Eval("#files .. ' ' .. #dirs"), "1 1");
    // The path is given from the root of the scheme, without the scheme itself.
    EXPECT_EQ(Eval("files[1].name .. ' ' .. files[1].path"), "lines.txt files/lines.txt");
    EXPECT_EQ(Eval("dirs[1].name"), "inner");
    EXPECT_EQ(Eval("type(files[1].mtime.year) .. ' ' .. type(files[1].mtime.timestamp)"), "number number");
    EXPECT_NE(Run("FileSystem.ReadDirectory('data://files/lines.txt')")
                  .find("'data://files/lines.txt' is not a directory"),
              std::string::npos);
    EXPECT_NE(Run("FileSystem.ReadDirectory('data://../x')").find("is not a valid path"), std::string::npos);
}

TEST_F(LuaFileSystemTest, JoinPathNormalises) {
    const std::pair<const char*, const char*> cases[] = {
        {"FileSystem.JoinPath('a', 'b', '../c')", "a/c"},
        {"FileSystem.JoinPath('a', '/b')", "/b"},
        {"FileSystem.JoinPath()", ""},
        {"FileSystem.JoinPath('user://x', 'y')", "user:/x/y"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(Eval(expression), expected) << expression;
    EXPECT_NE(Run("FileSystem.JoinPath('..')").find("result is not a valid path"), std::string::npos);
}

TEST_F(LuaFileSystemTest, ModScriptsOpenFilesButNotTheModule) {
    // This file runs as a mod's script and leaves its results in globals, which the checks below
    // read from both sides.
    cv_lua_dofile_path(L, "mod_files.lua", 0);
    // Mods' scripts share their globals with each other only.
    EXPECT_EQ(Eval("modRead"), "nil");
    EXPECT_EQ(Eval("modRead", false), "first line");
    EXPECT_NE(Eval("modModuleError", false)
                  .find("attempt to access protected method or attribute from untrusted script "
                        "blocked"),
              std::string::npos);
}

// A mod reads what the game's scripts read, but writes only below the user
// folder's "moddata", whatever the mode or spelling of the path; the game's
// scripts keep writing anywhere in the user folder.
TEST_F(LuaFileSystemTest, ModsWriteOnlyTheirOwnFolder) {
    const std::string user = FileSystem::GetUserDir();
    ASSERT_EQ(
        Run("FileSystem.MakeDirectory('user://' .. folder)\n"
            "local f = assert(io.open('user://' .. folder .. '/kept.txt', 'w')) f:write('kept') f:close()"),
        "");
    const std::string refusal = "can't be written by a mod: mods write only below user://moddata/";
    // The spellings try upper case, a "./" step, a file that does not exist yet, a file at the top
    // of the user folder, and the mods' folder itself, which is not below itself.
    for (const char* path : {"user://%s/kept.txt", "USER://%s/./kept.txt", "user://%s/new.txt",
                             "user://moddata", "user://moddata/", "user://console.lua"}) {
        for (const char* mode : {"w", "a", "r+", "wb", "a+"}) {
            char target[128];
            // Paths without a placeholder simply leave the folder argument unused.
            std::snprintf(target, sizeof(target), path, m_folder.c_str());
            const std::string code = std::string("io.open('") + target + "', '" + mode + "')";
            EXPECT_NE(Run(code, false).find(refusal), std::string::npos) << code << ": " << Run(code, false);
        }
    }
    EXPECT_TRUE(Logged(Log::Severity::Warning, "A mod was refused writing 'user://console.lua': mods write "
                                               "only below user://moddata/"));
    // Reading stays allowed, and the unchanged text shows that the refused "w" was stopped before
    // it could empty the file.
    EXPECT_EQ(Eval("io.open('user://' .. folder .. '/kept.txt'):read('*a')", false), "kept");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(user) / m_folder / "new.txt"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(user) / "console.lua"));

    // Its own files, in folders made as they are written, read back.
    ASSERT_EQ(Run("local name = 'user://moddata/' .. folder .. '/deep/note.txt'\n"
                  "local f = assert(io.open(name, 'w')) f:write('one\\n') f:close()\n"
                  "f = assert(io.open(name, 'a')) f:write('two\\n') f:close()\n"
                  "lines = {} for line in io.lines(name) do lines[#lines + 1] = line end",
                  false),
              "");
    EXPECT_EQ(Eval("table.concat(lines, ',')", false), "one,two");
    std::filesystem::remove_all(std::filesystem::path(user) / "moddata" / m_folder);
}

// The mods' folder has bounds: so many files, and so many bytes in all. Past
// them an open is refused naming the bound, and a write that would pass it
// fails; the game's scripts are not bound.
TEST_F(LuaFileSystemTest, ModsFilesAreBounded) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(FileSystem::GetUserDir()) / "moddata" / m_folder;
    fs::create_directories(folder);
    // Fills the count with empty files, so that one more name is refused. f1 can still be opened
    // below, as it adds no file.
    for (size_t i = 0; i < LuaModFiles::FILE_COUNT; ++i)
        std::ofstream(folder / ("f" + std::to_string(i)));
    const std::string open = "io.open('user://moddata/' .. folder .. '/";
    EXPECT_NE(
        Run(open + "new.txt', 'w')", false)
            .find(
                "can't be written by a mod: the mods' files below user://moddata/ are bounded to 256 files"),
        std::string::npos);
    EXPECT_EQ(Run("assert(" + open + "f1', 'w')):close()", false), "");
    EXPECT_FALSE(fs::exists(folder / "new.txt"));
    fs::remove_all(folder);

    // Holes count as what they seem to hold, so none of this takes the disk.
    fs::create_directories(folder);
    std::ofstream(folder / "big");
    // Leaves 1000 bytes: the 100 written first fit, the 20000 after them do not.
    fs::resize_file(folder / "big", LuaModFiles::BYTES - 1000);
    // Both the write and the close are checked, since buffered text may reach the disk only at the
    // close and fail there.
    EXPECT_EQ(Eval("(function() local f = assert(" + open +
                       "small', 'w')) local a = f:write(string.rep('x', 100)) local b = f:close() "
                       "return tostring(a ~= nil and b) end)()",
                   false),
              "true");
    EXPECT_EQ(
        Eval("(function() local f = assert(" + open +
                 "more', 'w')) local a, why = f:write(string.rep('x', 20000)) local b, why2 = f:close() "
                 "return tostring(a ~= nil and b) .. ' ' .. tostring(why or why2) end)()",
             false),
        "false Disk quota exceeded");
    EXPECT_TRUE(Logged(Log::Severity::Warning, "the mods' files below user://moddata/ hold at most 64 MB"));
    // Now the bound is reached, so a mod cannot even open its existing file to append, while the
    // game's script below still can.
    fs::resize_file(folder / "big", LuaModFiles::BYTES);
    EXPECT_NE(
        Run(open + "small', 'a')", false)
            .find("can't be written by a mod: the mods' files below user://moddata/ are bounded to 64 MB"),
        std::string::npos);
    EXPECT_EQ(Run("assert(" + open + "small', 'a')):close()"), "");
    fs::remove_all(folder);
}

// A file that can't be opened is named as the script named it, for every
// script: the user folder's host path is not the script's to know.
TEST_F(LuaFileSystemTest, FailuresNameTheFileByItsSchemePath) {
    const std::string user = FileSystem::GetUserDir();
    for (const bool isGame : {true, false}) {
        const std::string message = Eval("select(2, io.open('user://moddata/missing/none.txt'))", isGame);
        EXPECT_EQ(message, "user://moddata/missing/none.txt: No such file or directory");
        EXPECT_EQ(message.find(user), std::string::npos) << message;
        // io.lines raises its error where io.open returns a message, so the text has the script's
        // position in front and is searched, not compared whole.
        const std::string lines = Run("io.lines('user://none.txt')", isGame);
        EXPECT_NE(lines.find("user://none.txt: No such file or directory"), std::string::npos) << lines;
        EXPECT_EQ(lines.find(user), std::string::npos) << lines;
    }
}
