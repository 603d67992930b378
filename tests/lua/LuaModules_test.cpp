/*
 * Drives the module loader through script code and the engine's own entry points. Much of it rests
 * on two shared records: the modules already loaded, which decide whether a file runs again, and
 * the registry table ImportPaths, which maps a module name to the file it came from. The last test
 * needs no Lua state, as it checks only how paths and chunk names turn into module and file names.
 */
#include "LuaTestEnvironment.h"
#include "lua/LuaModules.h"

TEST_F(LuaTest, RequireFindsFilesOnceUnderEveryName) {
    // The order counts: alphaRuns is read after Alpha has been required under both names, so 1
    // shows that the second name found the loaded module.
    const std::pair<const char*, const char*> cases[] = {
        {"require('Alpha').name", "Alpha"},
        {"rawequal(require('Alpha'), require('libs.Alpha'))", "true"},
        {"alphaRuns", "1"},
        {"require('pkg')", "init of pkg"},
        {"require('Nothing')", "true"},
        {"require('libs.missions.Bar').relative", "helper"},
        {"require('Event') == require('libs.Event')", "true"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(Eval(expression), expected) << expression;
    lua_getfield(L, LUA_REGISTRYINDEX, "ImportPaths");
    lua_getfield(L, -1, "Alpha");
    EXPECT_STREQ(lua_tostring(L, -1), "/libs/Alpha.lua");
    lua_pop(L, 2);
}

TEST_F(LuaTest, RequireFallsBackToEngineModules) {
    ASSERT_TRUE(Lua::GetOrCreateCoreImport(L, "Outer.Inner"));
    lua_pushliteral(L, "engine value");
    lua_rawset(L, -3);
    lua_pop(L, 1);
    EXPECT_EQ(Eval("require('Outer.Inner')"), "engine value");
}

TEST_F(LuaTest, MissingModuleReportListsEverySearch) {
    const std::string error = Run("require('No.Such')");
    EXPECT_NE(
        error.find("could not load module 'No.Such'\n\tno entry Imports[\"No.Such\"]\n\tno field "
                   "package.core.No.Such\n\tno file '/No/Such.lua'\n\tno file '/No/Such/init.lua'\n\tno file "
                   "'/libs/No/Such.lua'\n\tno file '/libs/No/Such/init.lua'"),
        std::string::npos)
        << error;
    // Typed code has no module to be relative to.
    EXPECT_NE(
        Run("require('.Helper')").find("A fully-qualified module name cannot start with a '.' character"),
        std::string::npos);
}

TEST_F(LuaTest, RequireCycleIsALuaErrorNamingTheCycle) {
    // Import reports a failure through the fatal messages. The cycle may be described in any of
    // them, so the loop keeps a hit once found.
    Lua::Import(L, "cycle.First", true);
    bool named = false;
    for (const std::string& message : FatalMessages())
        named = named ||
                message.find("require cycle: /cycle/First.lua -> /cycle/Second.lua -> /cycle/First.lua") !=
                    std::string::npos;
    EXPECT_TRUE(named) << (FatalMessages().empty() ? "no fatal error" : FatalMessages()[0]);
}

TEST_F(LuaTest, ImportIsDeprecatedButWorks) {
    EXPECT_EQ(Eval("import('libs/Alpha.lua').name"), "Alpha");
    EXPECT_TRUE(
        Logged(Log::Severity::Warning,
               "the use of import(\"libs/Alpha.lua\") is deprecated; use require 'libs.Alpha' instead."));
}

TEST_F(LuaTest, ReimportRunsTheModuleFileAgain) {
    // again() runs the file anew while first still holds the old table: first keeps runs at 1, the
    // new table has 2, and later requires give the new one.
    ASSERT_EQ(Run("first = require('libs.Self') second = first.again()"), "");
    EXPECT_EQ(Eval("first.module"), "libs.Self");
    EXPECT_EQ(Eval("first.runs"), "1");
    EXPECT_EQ(Eval("second.runs"), "2");
    EXPECT_EQ(Eval("rawequal(require('libs.Self'), second)"), "true");
}

// A mod runs no file of the game's own again, under any of its names, while
// its own modules still reload.
TEST_F(LuaTest, AModsReimportRunsNoGameFileAgain) {
    ASSERT_EQ(Eval("require('Alpha').name .. require('libs.Alpha').name"), "AlphaAlpha");
    for (const char* name : {"Alpha", "libs.Alpha"})
        EXPECT_EQ(Run(std::string("package.reimport('") + name + "')", false, "mod.lua"),
                  std::string("mod.lua:1: bad argument #1 to 'reimport' (module '") + name +
                      "' is the game's own, which runs once)");
    EXPECT_EQ(Eval("alphaRuns"), "1");
    EXPECT_EQ(Eval("rawequal(require('Alpha'), require('libs.Alpha'))"), "true");
    // The 5 is written into the old module, so a count of 0 after the reimport shows that the file
    // ran again.
    ASSERT_EQ(Run("own = require('mod_own') own.count = 5", false), "");
    EXPECT_EQ(Eval("package.reimport('mod_own').count", false), "0");
}

TEST_F(LuaTest, ImportDirectoryRequiresModulesBreadthFirst) {
    // A folder of its own: the game data's "modules" holds the game's scripts.
    Lua::ImportDirectory(L, "fixturemodules");
    EXPECT_EQ(Eval("loaded"), "A");
    lua_getfield(L, LUA_REGISTRYINDEX, "ImportPaths");
    lua_getfield(L, -1, "fixturemodules.Sub.B");
    EXPECT_STREQ(lua_tostring(L, -1), "/fixturemodules/Sub/B.lua");
    // The path just read sits on top, so the ImportPaths table is now at -2. A nil means that no
    // path was recorded for this module.
    lua_getfield(L, -2, "fixturemodules.old.C");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 3);
    EXPECT_TRUE(FatalMessages().empty());
}

TEST(LuaModuleNames, PathsToModuleNames) {
    // A path gives the dotted name of its folder and of the file itself, with doubled slashes
    // counted once. A folder with a dot in it gets no name: x.y/z.lua would otherwise read as
    // x.y.z, the same as x/y/z.lua.
    const struct {
        const char* path;
        const char* module;
        const char* fileModule;
    } cases[] = {
        {"libs/missions/Foo.lua", "libs.missions", "libs.missions.Foo"},
        {"Foo.lua", "", "Foo"},
        {"a//b/c.lua", "a.b", "a.b.c"},
        {"x.y/z.lua", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LuaModules::ModuleOfPath(c.path), c.module) << c.path;
        EXPECT_EQ(LuaModules::NameOfFileModule(c.path), c.fileModule) << c.path;
    }
    // Lua starts a chunk name with '@' for a file and '=' for other text; the "[T] " tag is no
    // part of the path.
    EXPECT_EQ(LuaModules::FileOfSource("@[T] libs/A.lua"), "libs/A.lua");
    EXPECT_EQ(LuaModules::FileOfSource("@mods/A.lua"), "mods/A.lua");
    EXPECT_EQ(LuaModules::FileOfSource("=stdin"), "");
}
