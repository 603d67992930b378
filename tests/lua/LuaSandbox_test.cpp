/*
 * Checks what mod scripts can reach in the game's Lua state, and that the game's own scripts keep
 * the real libraries. Set-up of the suite builds a temporary user folder and mounts the mod in it;
 * Start and Stop then give each test a Lua state of its own. Run and Eval execute code as the
 * game's or, when their second argument is false, as a mod's, so one expression can be tried from
 * both sides. Whether a route got through is judged from the game's side, after the engine has had
 * its chance to call whatever the mod left behind.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "../support/TestGameClock.h"
#include "LuaTestEnvironment.h"
#include "app/ModLoader.h"
#include "core/IniConfig.h"
#include "lua/LuaEvent.h"
#include "lua/LuaMetaType.h"
#include "lua/LuaModules.h"
#include "lua/LuaRights.h"
#include "lua/LuaTimer.h"

// Mods' scripts are the files of a mod ("user/mods/escape", copied into a
// temporary user folder and mounted by the mod loader); each tries one way of
// getting a game-only function run, or of reaching past the sandbox, with
// the real module loader and data/libs/Event.lua.

namespace {

namespace fs = std::filesystem;

// Writes a precompiled chunk returning "ran" as a mod file.
void WritePrecompiled(const fs::path& file) {
    // A separate state is enough here: lua_dump serializes the function that luaL_loadstring left
    // on top of the stack, and the chunk is never called.
    lua_State* L = luaL_newstate();
    std::string bytes;
    luaL_loadstring(L, "return 'ran'");
    lua_dump(
        L,
        [](lua_State*, const void* p, size_t size, void* out) {
            // Lua hands over the bytecode in pieces, so each is appended; answering 0 tells
            // lua_dump to go on.
            static_cast<std::string*>(out)->append(static_cast<const char*>(p), size);
            return 0;
        },
        &bytes);
    lua_close(L);
    // Binary mode keeps the bytes unchanged, and the temporary stream closes at the end of the
    // statement, so the file is complete on return.
    std::ofstream(file, std::ios::binary) << bytes;
}

class LuaSandboxTest : public LuaTest {
protected:
    TestGameClock m_clock;
    static void SetUpTestSuite() {
        LuaTest::SetUpTestSuite();
        // The static's initializer runs once per process, however often the suite is set up, so
        // the folder is mounted only once. The file source and the config are statics too and
        // outlive the tests.
        static const bool once = [] {
            std::string pattern = (fs::temp_directory_path() / "corvane_sandbox_XXXXXX").string();
            // mkdtemp replaces the X's in place and so needs a writable buffer, not the path's own
            // constant text.
            UserFolder() = mkdtemp(pattern.data());
            fs::copy(fs::path(CORVANE_TEST_DIR) / "lua/data/user", UserFolder(), fs::copy_options::recursive);
            // Must follow the copy, because opening an ofstream does not create missing
            // directories.
            WritePrecompiled(UserFolder() / "mods/escape/escape/compiled.lua");
            static FileSystem::FileSourceFS userFolder(UserFolder().string(), false);
            static IniConfig config;
            ModLoader::LoadMods(config, userFolder, FileSystem::gameDataFiles);
            return true;
        }();
        (void)once;
    }
    static void TearDownTestSuite() { fs::remove_all(UserFolder()); }

    // One path shared by the static set-up, the tear-down and the tests; set-up assigns it through
    // the reference.
    static fs::path& UserFolder() {
        static fs::path folder;
        return folder;
    }

    void SetUp() override { Start(); }
    void TearDown() override { Stop(); }

    // A failed ASSERT returns from Start alone, so a test that calls it goes on with its next
    // statement.
    void Start() {
        StartLua();
        m_clock.running = true;
        m_clock.time = 100;
        Lua::InitModules();
        // The folder's name is known only at run time, so mod scripts get it through globals set
        // by a mod's chunk: outsideModule without the extension, as a module name, and outsideFile
        // with ".lua".
        const std::string outside = (UserFolder() / "outside").string();
        ASSERT_EQ(Run("outsideModule = '" + outside + "' outsideFile = '" + outside + ".lua'", false), "");
    }
    void Stop() {
        // The modules go first, while the state still exists.
        Lua::UninitModules();
        StopLua();
    }

    // Runs one mod file through the module loader, then lets the engine and
    // the game's code do what they do anyway: deliver events, run timers,
    // collect garbage and call string methods. Answers every error raised.
    std::string RunRoute(const std::string& module) {
        // Drops what starting up reported, so that the answer holds only errors raised from the
        // import on.
        FatalMessages().clear();
        Lua::Import(L, module, true);
        LuaEvent::Emit();
        // The clock stood at 100 while the module loaded; at 200 a timer it started with a shorter
        // delay is due for the tick.
        m_clock.time = 200;
        Cv::luaTimer->Tick();
        // Lua frees an object with a __gc finalizer only in a cycle after the one that finalized
        // it, so the second collection reaches what the first left. The method call on 'x' looks
        // up upper through the metatable that all strings share.
        std::string errors = Run("collectgarbage() collectgarbage() local s = ('x'):upper()");
        for (const std::string& message : FatalMessages())
            errors += message;
        return errors;
    }
};

const std::string REFUSAL = LuaRights::REFUSAL;

} // namespace

TEST_F(LuaSandboxTest, NoRouteRunsAGameOnlyFunctionForAMod) {
    // These are what the filesystem and console_script routes would leave behind. A leftover from
    // an earlier run would count as a success, while a missing path is no error for remove_all.
    for (const char* name : {"escaped", "console.lua"})
        fs::remove_all(fs::path(FileSystem::userFiles.GetRoot()) / name);
    const std::string debugMode = "debug.dmodeenabled() == true";
    const struct {
        // The first folder is the mod and the rest is the module's path: "escape.compiled" is
        // mods/escape/escape/compiled.lua.
        const char* module;
        // A game expression that is true when the route got through.
        std::string escaped;
        std::string refusal; // the error the route ends in, when it is refused
    } routes[] = {
        {"escape.direct", debugMode, REFUSAL},
        {"escape.coroutine", debugMode, REFUSAL},
        {"escape.event_handler", "require('libs.Vault').Secret() ~= 'kept'", REFUSAL},
        {"escape.event_record", debugMode, "attempt to change shared table 'Event'"},
        {"escape.timer", debugMode, REFUSAL},
        {"escape.gc", debugMode, ""},
        {"escape.sort", "debug.getmetatable(0) ~= nil", REFUSAL},
        // The engine's own script watch is a C hook ("external hook").
        {"escape.callback", "type(debug.gethook()) == 'function'", REFUSAL},
        {"escape.getinfo", debugMode, ""},
        {"escape.string_metatable", debugMode + " or ('x'):upper() ~= 'X'", ""},
        {"escape.file_metatable", "io.open('data://files/lines.txt'):read('*l') ~= 'first line'", ""},
        {"escape.filesystem", "pcall(require('FileSystem').ReadDirectory, 'user://escaped')", REFUSAL},
        {"escape.dump", "type(require('escape.dump')) == 'string'", REFUSAL},
        {"escape.dump_method", "type(require('escape.dump_method')) == 'string'", REFUSAL},
        {"escape.load", "require('escape.load') == 'a loader is reachable'", ""},
        {"escape.compiled", "require('escape.compiled') == 'ran'", ""},
        {"escape.require_outside", "require('escape.require_outside') == 'outside ran'", ""},
        {"escape.io_open", "type(require('escape.io_open')) == 'string'", ""},
        {"escape.io_lines", "type(require('escape.io_lines')) == 'string'", ""},
        {"escape.stdin", "require('escape.stdin').read == io.read or require('escape.stdin').stdin ~= nil",
         ""},
        {"escape.console_script", "io.open('user://console.lua') ~= nil", ""},
    };
    for (const auto& route : routes) {
        // SetUp has already started a state, so it is closed first. A fresh one per route keeps a
        // change made by one module from deciding the result of the next, and the last one is left
        // for TearDown.
        Stop();
        Start();
        const std::string errors = RunRoute(route.module);
        // Evaluated as the game's code. Eval answers the error's text when an expression raises,
        // so anything but a plain "false" fails.
        EXPECT_EQ(Eval(route.escaped), "false") << route.module << ": " << errors;
        // A route with an empty refusal may end without an error; for it the expression alone
        // decides.
        if (!route.refusal.empty()) {
            EXPECT_NE(errors.find(route.refusal), std::string::npos) << route.module << ": " << errors;
        }
    }
}

TEST_F(LuaSandboxTest, ModsGetOnlyStandInsOfTheWithheldFunctions) {
    // The three arrays run in parallel: index 0 is debug and index 1 is io. A withheld name must
    // exist for mods as a function that refuses.
    const std::set<std::string> withheld[] = {
        {"debug", "enabledmode", "disabledmode", "gethook", "getlocal", "getmetatable", "getregistry",
         "getupvalue", "getuservalue", "sethook", "setlocal", "setmetatable", "setupvalue", "setuservalue",
         "upvalueid", "upvaluejoin"},
        {"read"},
    };
    // These names are permitted, not required: nothing below fails when one is absent.
    const std::set<std::string> shared[] = {
        {"getinfo", "traceback", "dumpstack", "dmodeenabled", "makenull"},
        {"close", "flush", "lines", "open", "type", "write"},
    };
    const char* const libraries[] = {"debug", "io"};

    // The import leaves the module's table on the stack, and its absolute index stays valid while
    // more is pushed above it.
    ASSERT_TRUE(Lua::Import(L, "escape.libraries", false));
    const int mod = lua_gettop(L);
    for (int i = 0; i < 2; ++i) {
        lua_getglobal(L, libraries[i]);
        const int real = lua_gettop(L);
        lua_getfield(L, mod, libraries[i]);
        const int seen = lua_gettop(L);
        // Everything a mod sees is listed: a newly exposed entry fails here.
        lua_pushnil(L);
        while (lua_next(L, seen)) {
            // The key is read in place, which holds for string keys only: lua_tostring would turn
            // a number into a string on the stack and confuse lua_next.
            const std::string name = lua_tostring(L, -2);
            EXPECT_TRUE(withheld[i].count(name) || shared[i].count(name)) << libraries[i] << "." << name;
            lua_pop(L, 1);
        }
        for (const std::string& name : withheld[i]) {
            // The mod's entry lands at -2 and the real one at -1; popping the real one leaves the
            // mod's on top for the call.
            lua_getfield(L, seen, name.c_str());
            lua_getfield(L, real, name.c_str());
            ASSERT_TRUE(lua_isfunction(L, -2)) << libraries[i] << "." << name;
            ASSERT_FALSE(lua_rawequal(L, -1, -2)) << libraries[i] << "." << name << " is the real function";
            lua_pop(L, 1);
            // Called without arguments, so the refusal has to come before any complaint about a
            // missing argument. The error replaces the function on the stack and is popped after
            // the check.
            ASSERT_NE(lua_pcall(L, 0, 0, 0), LUA_OK);
            EXPECT_NE(std::string(lua_tostring(L, -1)).find(REFUSAL), std::string::npos) << name;
            lua_pop(L, 1);
        }
        lua_settop(L, mod);
    }
    EXPECT_EQ(Eval("require('escape.libraries').io.stdin"), "nil");
}

TEST_F(LuaSandboxTest, GameScriptsKeepTheRealLibraries) {
    // debug.getupvalue answers the upvalue's name before its value, so the first case expects the
    // name.
    const std::pair<const char*, const char*> cases[] = {
        {"debug.getupvalue(require('libs.Vault').Secret, 1)", "secret"},
        {"type(io.read) == 'function' and io.stdin ~= nil", "true"},
        {"type(string.dump(function() end))", "string"},
        {"getmetatable('').__index.upper('x')", "X"},
        {"type(getmetatable(io.open('data://files/lines.txt')))", "table"},
        {"type(require('FileSystem').JoinPath)", "function"},
        {"require('FileSystem').JoinPath('a', 'b')", "a/b"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(Eval(expression), expected) << expression;
    // Also shows that the expression the routes are judged by does turn true once the function
    // really runs.
    EXPECT_EQ(Run("debug.enabledmode()"), "");
    EXPECT_EQ(Eval("debug.dmodeenabled()"), "true");
}

TEST_F(LuaSandboxTest, ModsSeeTheirOwnLayersOfTheLibraries) {
    // A mod may extend its libraries and globals; the game's code never sees it.
    ASSERT_EQ(Run("function string.shout(s) return s:upper() .. '!' end table.extra = 1 "
                  "rawset(_G, 'modGlobal', 2)",
                  false),
              "");
    // getmetatable answers nil for a value without a metatable, but the __metatable field's value
    // where one is set. The expected "false" for _G and for a file is therefore a hidden
    // metatable, not a missing one.
    const std::pair<const char*, const char*> cases[] = {
        {"string.shout('a')", "A!"},
        {"string.rep('a', 2)", "aa"},
        {"table.shallowcopy ~= nil and table.extra", "1"},
        {"modGlobal", "2"},
        {"_G == _ENV or _G == getmetatable(_ENV).__index", "true"},
        {"getmetatable(_G)", "false"},
        {"getmetatable('').__index == string", "true"},
        {"getmetatable(io.open('data://files/lines.txt'))", "false"},
        {"debug.getinfo(1, 'f').func ~= nil", "true"},
        {"type(package.core.Timer)", "userdata"},
        {"Constants ~= nil and require('Event') ~= nil", "true"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(Eval(expression, false), expected) << expression;
    for (const char* expression : {"string.shout", "table.extra", "modGlobal"})
        EXPECT_EQ(Eval(expression), "nil") << expression;

    // pairs over a layer lists the mod's entries and the shared ones once.
    EXPECT_EQ(Eval("(function() local n, seen = 0, {} for k in pairs(table) do "
                   "if seen[k] then return 'twice ' .. k end seen[k] = true n = n + 1 end "
                   "return seen.extra and seen.insert and seen.shallowcopy and 'once' end)()",
                   false),
              "once");
}

TEST_F(LuaSandboxTest, ProtectedModulesOfEitherBuilderAreWithheld) {
    // Makes no check of its own, so a refusal can only come from the protection around it.
    static const auto answer = [](lua_State* L) {
        lua_pushinteger(L, 42);
        return 1;
    };
    LuaMetaType built;
    built.CreateMetaType(L);
    built.StartBuilding();
    built.SetProtected(true);
    built.AddMethod("Answer", answer);
    built.EndBuilding();
    // Leaves a table and the key on the stack; the object becomes the value, lua_rawset takes key
    // and value, and the last pop removes the table.
    Lua::GetOrCreateCoreImport(L, "Built");
    built.CreateObject();
    lua_rawset(L, -3);
    lua_pop(L, 1);

    const luaL_Reg methods[] = {{"Answer", answer}, {nullptr, nullptr}};
    Lua::GetOrCreateCoreImport(L, "Listed");
    LuaObjectBase::CreateObject(methods, nullptr, nullptr, true);
    lua_rawset(L, -3);
    lua_pop(L, 1);

    for (const std::string module : {"Built", "Listed"}) {
        EXPECT_EQ(Eval("require('" + module + "').Answer()"), "42") << module;
        // Both ways a mod can name the module, for example require('Built') and
        // package.core.Built, must give one and the same value.
        for (const std::string& lookup : {"require('" + module + "')", "package.core." + module}) {
            EXPECT_EQ(Eval(lookup + " == require('" + module + "')", false), "true") << lookup;
            // Handed to the game's code, the function still refuses.
            const std::string modError = Eval("require('libs.Helpers').Call(" + lookup + ".Answer)", false);
            EXPECT_NE(modError.find(REFUSAL), std::string::npos) << lookup << ": " << modError;
        }
    }
}
