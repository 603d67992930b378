// JSON values in Lua, and the scripts' module "Json" over data files of the
// test's own and saved games in the user folder.

#include <unistd.h>

#include "../support/LuaStateTest.h"
#include "../support/SaveFiles.h"
#include "../support/TempFolder.h"
#include "bindings/LuaJson.h"
#include "bindings/LuaJsonValue.h"
#include "core/FileSystem.h"

namespace {

// Runs Lua snippets against the Json module and compares their results or error text with expected
// strings. Set-up puts a temporary folder in front of the game data sources, starts a Lua state
// and loads the module into the global Json, while the value test skips the module and pushes
// parsed JSON straight onto the stack with LuaPush. Tear-down stops Lua, then removes the source,
// which was registered by address and so must go before the fixture's member is destroyed.
class LuaJsonTest : public LuaStateTest {
protected:
    void SetUp() override {
        FileSystem::gameDataFiles.PrependSource(&m_files);
        StartLua();
        LuaJson::Register(L);
        ASSERT_EQ(Run("Json = require 'Json'"), "");
    }

    void TearDown() override {
        StopLua();
        FileSystem::gameDataFiles.RemoveSource(&m_files);
    }

    TempFolder m_folder;
    // Needs m_folder declared before it: members are initialised in declaration order, and this
    // one takes its path from the folder.
    FileSystem::FileSourceFS m_files{m_folder.Path().string()};
};

TEST_F(LuaJsonTest, ValuesBecomePlainLuaValues) {
    const struct {
        const char* json;
        const char* expression; // over the value v
        const char* expected;
    } cases[] = {
        {"null", "v", "nil"},
        {"true", "v", "true"},
        {"-7", "v", "-7"},
        {"3.0", "v == 3", "true"},
        {"9007199254740993", "v", "9.007199254741e+15"},
        {"18446744073709551615", "v > 0 and v", "1.844674407371e+19"}, // above the signed range: positive
        {R"("a\u0000b")", "#v", "3"},
        {"[1, null, 3]", "tostring(v[1]) .. tostring(v[2]) .. tostring(v[3])", "1nil3"},
        {R"({"a": null, "b": {"c": [true]}})",
         "tostring(v.a) .. tostring(v.b.c[1]) .. tostring(next(v, 'b'))", "niltruenil"},
        {"[]", "next(v)", "nil"},
        {"{}", "next(v)", "nil"},
    };
    for (const auto& c : cases) {
        // Starting from an empty stack lets the count below show that LuaPush leaves exactly one
        // value, even for null or an empty container.
        lua_settop(L, 0);
        LuaPush(L, nlohmann::json::parse(c.json));
        ASSERT_EQ(lua_gettop(L), 1) << c.json;
        lua_setglobal(L, "v");
        EXPECT_EQ(Eval(c.expression), c.expected) << c.json;
    }
}

TEST_F(LuaJsonTest, LoadJsonAppliesPatchesAndRefusesBrokenFiles) {
    m_folder.Write("configs/test.json", R"({"name": "plain", "size": 2, "list": [1, 2]})");
    m_folder.Write("configs/test.json.patch", R"({"name": "patched"})");
    m_folder.Write("configs/broken.json", R"({"name": )");
    m_folder.Write("configs/deep.json", std::string(100000, '[') + std::string(100000, ']'));
    m_folder.Write("configs/deep200.json", std::string(200, '[') + std::string(200, ']'));
    ASSERT_EQ(Run("t = Json.LoadJson('configs/test.json')"), "");
    // The patch replaces only name, so size 2 and the two list entries survive: "patched", 2 and 2
    // join to "patched22".
    EXPECT_EQ(Eval("t.name .. t.size .. #t.list"), "patched22");
    const struct {
        const char* code;
        const char* error;
    } errors[] = {
        {"Json.LoadJson('configs/broken.json')", "Error loading JSON file configs/broken.json."},
        {"Json.LoadJson('configs/none.json')", "Error loading JSON file configs/none.json."},
        {"Json.LoadJson('../outside.json')", "Error loading JSON file ../outside.json."},
        {"Json.LoadJson('configs/deep.json')",
         "Error loading JSON file configs/deep.json: nested more than 200"},
        {"Json.LoadJson()", "bad argument #1 to 'LoadJson' (string expected, got no value)"},
        {"Json.LoadJson({})", "bad argument #1 to 'LoadJson' (string expected, got table)"},
    };
    // The second Run, in the failure message, executes only when the expectation fails.
    for (const auto& e : errors)
        EXPECT_NE(Run(e.code).find(e.error), std::string::npos) << e.code << ": " << Run(e.code);
    EXPECT_EQ(Run("Json.LoadJson('configs/deep200.json')"), "");
}

TEST_F(LuaJsonTest, LoadSaveFileReadsOnlyTheSaveFolder) {
    // The save goes into the user folder, so the process id keeps parallel runs from sharing a
    // file.
    const std::string name = "luajson-test-" + std::to_string(::getpid());
    ASSERT_TRUE(FileSystem::userFiles.MakeDirectory("savefiles"));
    const nlohmann::json save = {{"version", 90}, {"game", {{"time", 12.5}, {"name", "Corvane"}}}};
    ASSERT_TRUE(FileSystem::userFiles.WriteFileAtomic("savefiles/" + name, HandMadeSaveFile(save, name)));
    const std::string code = "s = Json.LoadSaveFile('" + name + "')";
    EXPECT_EQ(Run(code), "");
    // The load above is checked with EXPECT, not ASSERT, so this removal is reached even when it
    // fails.
    FileSystem::userFiles.RemoveFile("savefiles/" + name);
    EXPECT_EQ(Eval("s.version .. s.game.name .. s.game.time"), "90Corvane12.5");

    // Path steps, a separator, an empty name and an absent file give the same message; for the
    // empty name it ends in "file .".
    for (const char* bad : {"../config.ini", "a/b", "..", "", "missing-save"})
        EXPECT_NE(Run(std::string("Json.LoadSaveFile('") + bad + "')")
                      .find(std::string("Error loading JSON file ") + bad + "."),
                  std::string::npos)
            << bad;
}

} // namespace
