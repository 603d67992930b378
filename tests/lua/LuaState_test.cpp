/*
 * Exercises the scripting state from the C++ side: what the sandbox takes away, who may call
 * protected functions, how chunks are loaded and run, and in which order start-up and shutdown
 * call the game's bindings. Most tests drive the fixture's state L through Run, which gives an
 * empty string on success and else the error text, and Eval, which gives an expression's value as
 * text. Errors that end on the fatal path are read from FatalMessages(), which keeps its entries
 * until a test clears it. The last test has no fixture, because it calls Lua::Init and Lua::Uninit
 * itself.
 */
#include <filesystem>
#include <fstream>

#include "../support/TestGameBindings.h"
#include "LuaTestEnvironment.h"
#include "lua/LuaModules.h"

namespace {

// Tells three states apart: "nil" for a field that is not set, otherwise its truth value. The
// stack is left as it was found.
std::string RegistryDebugEnabled(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, "debug_enabled");
    std::string text = lua_isnil(L, -1) ? "nil" : (lua_toboolean(L, -1) ? "true" : "false");
    lua_pop(L, 1);
    return text;
}

// One matching message is enough, and an empty list gives false, so callers clear the list before
// the step they judge.
bool AnyFatalContains(const std::string& text) {
    for (const std::string& message : LuaTest::FatalMessages())
        if (message.find(text) != std::string::npos)
            return true;
    return false;
}

} // namespace

// The cases name single entries of math and io, which stay as tables, while os is gone as a whole.
TEST_F(LuaTest, SandboxRemovesAndRenamesLibraryEntries) {
    const std::pair<const char*, const char*> cases[] = {
        {"load", "nil"},
        {"loadstring", "nil"},
        {"dofile", "nil"},
        {"loadfile", "nil"},
        {"os", "nil"},
        {"math.random", "nil"},
        {"math.randomseed", "nil"},
        {"io.popen", "nil"},
        {"io.stdout", "nil"},
        {"io.tmpfile", "nil"},
        {"math.deg2rad == math.rad", "true"},
        {"math.rad2deg == math.deg", "true"},
        {"debug.dmodeenabled()", "nil"},
        {"debug.makenull() ~= nil", "true"},
        {"type(util.trim)", "function"},
        {"type(package.reimport)", "function"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(Eval(expression), expected) << expression;
}

TEST_F(LuaTest, PrintJoinsArgumentsWithTabsAtInfo) {
    ASSERT_EQ(Run("print(1, nil, true)"), "");
    EXPECT_TRUE(Logged(Log::Severity::Info, "1\tnil\ttrue"));
    // A __tostring that returns a table gives print no text to log, so the call has to raise an
    // error, seen here as a non-empty result of Run.
    EXPECT_NE(Run("local t = setmetatable({}, {__tostring = function() return {} end}) print(t)"), "");
}

// Runs script files from the two fixture folders and judges each by the fatal message it leaves.
// What counts is the folder a file comes from, not what its name claims.
TEST_F(LuaTest, ProtectedFunctionsRefuseModCallers) {
    const struct {
        const char* file;
        bool blocked;
    } cases[] = {
        {"game_enable.lua", false},
        {"mod_enable.lua", true},
        // A coroutine has no Lua caller on its own stack; it must not pass.
        {"mod_coroutine.lua", true},
        // A mod's file whose name imitates the game's mark.
        {"[T] forged.lua", true},
        {"mod_registry.lua", true},
        {"mod_setmetatable.lua", true},
    };
    for (const auto& c : cases) {
        // A message left by one file would count for the next. The registry field is reset for the
        // same reason: game_enable.lua runs first, and a value it set must not reach the check
        // after the loop.
        FatalMessages().clear();
        lua_pushnil(L);
        lua_setfield(L, LUA_REGISTRYINDEX, "debug_enabled");
        cv_lua_dofile_path(L, c.file, 0);
        EXPECT_EQ(
            AnyFatalContains("attempt to access protected method or attribute from untrusted script blocked"),
            c.blocked)
            << c.file;
    }
    EXPECT_EQ(RegistryDebugEnabled(L), "nil");
}

// Here too there is no Lua caller on the stack, as in the coroutine case, but the call comes
// straight from C++ on the main state and has to pass.
TEST_F(LuaTest, EngineMayCallProtectedFunctionDirectly) {
    lua_getglobal(L, "debug");
    lua_getfield(L, -1, "enabledmode");
    EXPECT_EQ(lua_pcall(L, 0, 0, 0), LUA_OK);
    // The pcall has already taken the function, so only the debug table is left to pop.
    lua_pop(L, 1);
    EXPECT_EQ(RegistryDebugEnabled(L), "true");
}

TEST_F(LuaTest, ModFilesMayNotBePrecompiled) {
    ASSERT_EQ(Run("compiled = string.dump(function() return 7 end)"), "");
    lua_getglobal(L, "compiled");
    size_t size = 0;
    const char* bytes = lua_tolstring(L, -1, &size);
    // Built from pointer and length, because bytecode may hold zero bytes, at which a plain C
    // string would end.
    const std::string chunk(bytes, size);
    lua_pop(L, 1);

    // The same bytes are refused with false as the fifth argument and run with true further down.
    // A failed load leaves its message on the stack, and that message has to name the chunk.
    EXPECT_NE(Lua::LoadChunk(L, chunk.data(), chunk.size(), "mods/evil.lua", false), LUA_OK);
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("mods/evil.lua"), std::string::npos);
    lua_pop(L, 1);

    FatalMessages().clear();
    // DoChunk reports the failure as a fatal message instead of returning it, and still pushes the
    // one result asked for by the last argument, as nil. Callers can therefore pop the same number
    // of values either way.
    Lua::DoChunk(L, chunk.data(), chunk.size(), "mods/evil.lua", false, "/x/mods/evil.lua", 1);
    EXPECT_TRUE(AnyFatalContains("mods/evil.lua"));
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);

    Lua::DoChunk(L, chunk.data(), chunk.size(), "libs/fast.lua", true, "/x/libs/fast.lua", 1);
    EXPECT_EQ(lua_tointeger(L, -1), 7);
    lua_pop(L, 1);
}

TEST_F(LuaTest, ByteOrderMarkIsSkipped) {
    // The escape \xBF ends at the r, which is no hex digit. A script text starting with a letter
    // from a to f would be read as part of the escape.
    const std::string withMark = "\xEF\xBB\xBFreturn 5";
    ASSERT_EQ(Lua::LoadChunk(L, withMark.data(), withMark.size(), "bom.lua", true), LUA_OK);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), LUA_OK);
    EXPECT_EQ(lua_tointeger(L, -1), 5);
    lua_pop(L, 1);
    // With the mark skipped nothing is left, and an empty chunk is valid Lua that returns no
    // values.
    const std::string onlyMark = "\xEF\xBB\xBF";
    ASSERT_EQ(Lua::LoadChunk(L, onlyMark.data(), onlyMark.size(), "bom.lua", false), LUA_OK);
    EXPECT_EQ(lua_pcall(L, 0, 0, 0), LUA_OK);
}

TEST_F(LuaTest, FileGlobalsStayInTheFileEnvironment) {
    // The last argument asks for one result, the value the file returns.
    cv_lua_dofile_path(L, "globals.lua", 1);
    EXPECT_STREQ(lua_tostring(L, -1), "ran");
    lua_pop(L, 1);
    EXPECT_EQ(Eval("assignedGlobal"), "nil");
    // The autoload file extends the table library for every script.
    EXPECT_EQ(Eval("type(table.shallowcopy)"), "function");
}

// Takes three kinds of failure in turn: an error while a chunk runs, an error inside a checked
// call, and a text that does not compile. Each must give exactly one fatal message.
TEST_F(LuaTest, ScriptErrorsTakeTheFatalPathWithATraceback) {
    const std::string code = "local function fail(x) error('boom ' .. x) end fail('now')";
    Lua::DoChunk(L, code.data(), code.size(), "failing.lua", true, "/data/failing.lua", 0);
    ASSERT_EQ(FatalMessages().size(), 1u);
    EXPECT_NE(FatalMessages()[0].find("failing.lua:1: boom now"), std::string::npos);
    EXPECT_NE(FatalMessages()[0].find("stack traceback:"), std::string::npos);

    FatalMessages().clear();
    ASSERT_EQ(Run("function f() local t = nil; return t.x end"), "");
    lua_getglobal(L, "f");
    // Taken with f already pushed. The call removes f and leaves one result in its place, so an
    // unchanged top means that the result slot was filled despite the error.
    const int top = lua_gettop(L);
    cv_lua_checked_call(L, 0, 1);
    EXPECT_EQ(lua_gettop(L), top) << "a failed call still leaves its results";
    lua_pop(L, 1);
    ASSERT_EQ(FatalMessages().size(), 1u);
    EXPECT_NE(FatalMessages()[0].find("attempt to index"), std::string::npos);
    EXPECT_NE(FatalMessages()[0].find("stack traceback:"), std::string::npos);

    FatalMessages().clear();
    // A text that does not compile never runs, so only the place is asked of this message, not a
    // traceback.
    const std::string broken = "this is not lua";
    Lua::DoChunk(L, broken.data(), broken.size(), "broken.lua", true, "/data/broken.lua", 0);
    ASSERT_EQ(FatalMessages().size(), 1u);
    EXPECT_NE(FatalMessages()[0].find("broken.lua:1:"), std::string::npos);
}

// The name splits at the dots into Alpha, an empty part, Beta and another empty part; the empty
// ones are dropped. On success the last name lies on top of the stack with the table it belongs in
// below it.
TEST_F(LuaTest, CoreImportNamesSkipEmptyComponents) {
    ASSERT_TRUE(Lua::GetOrCreateCoreImport(L, "Alpha..Beta."));
    EXPECT_STREQ(lua_tostring(L, -1), "Beta");
    lua_pushliteral(L, "stored");
    // The stack holds the table, "Beta" and "stored", so the table is at -3. The call takes key
    // and value, and the pop after it removes the table.
    lua_rawset(L, -3);
    lua_pop(L, 1);
    EXPECT_EQ(Eval("package.core.Alpha.Beta"), "stored");
    for (const char* name : {"", "..."}) {
        // Names without any usable component are refused, and exactly one value is left on the
        // stack, which the caller has to remove.
        const int top = lua_gettop(L);
        EXPECT_FALSE(Lua::GetOrCreateCoreImport(L, name));
        EXPECT_EQ(lua_gettop(L), top + 1);
        lua_settop(L, top);
    }
}

TEST_F(LuaTest, MemoryUsageFollowsAllocationAndCollection) {
    // Collected first, so that garbage from the state's creation is not freed later and mistaken
    // for part of the change.
    Lua::manager->CollectGarbage();
    const uint64_t before = Lua::manager->GetMemoryUsage();
    ASSERT_EQ(Run("big = {} for i = 1, 100000 do big[i] = i end"), "");
    const uint64_t grown = Lua::manager->GetMemoryUsage();
    // Lua grows an array part by doubling, so 100000 entries take 131072 slots. Even at 8 bytes a
    // slot that is 1048576 bytes, above the margin of 1000000.
    EXPECT_GT(grown, before + 1000000);
    ASSERT_EQ(Run("big = nil"), "");
    // Setting big to nil only drops the reference; the memory comes back when the collector runs.
    Lua::manager->CollectGarbage();
    EXPECT_LT(Lua::manager->GetMemoryUsage(), grown - 1000000);
}

TEST_F(LuaTest, DebugTracebackAndDumpStackNameTheLevels) {
    // The call f(1, 2, 3, 4) gives a = 1, b = 2, the extra arguments 3 and 4, and c = 3. The dump
    // lists them in that order. Both texts go to globals, so Eval can read them after f has
    // returned.
    ASSERT_EQ(Run("function f(a, b, ...) local c = a + b; text = debug.dumpstack(); trace = "
                  "debug.traceback('msg') end "
                  "f(1, 2, 3, 4)",
                  true, "dumps.lua"),
              "");
    const std::string dump = Eval("text");
    EXPECT_NE(dump.find("stack dump:\n\t#1: dumps.lua:1 in function f:\n\t\ta = 1\n\t\tb = 2\n"),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("\t\t(*vararg) = 3\n\t\t(*vararg) = 4\n\t\tc = 3\n"), std::string::npos) << dump;
    // Lua names unnamed stack slots this way; the dump must leave them out.
    EXPECT_EQ(dump.find("(*temp"), std::string::npos);
    // The expected text is 21 characters long: "msg" and its line break are 4, "stack traceback:"
    // and its line break 17.
    EXPECT_EQ(Eval("trace:sub(1, 21)"), "msg\nstack traceback:\n");
}

// All strings share one metatable, so the replaced __tostring applies to the local s as well. It
// is put back before Eval reads the results.
TEST_F(LuaTest, DumpOfAValueWhoseTostringRaisesGoesOn) {
    // The error must not unwind through the dump's own strings (the leak
    // checker would see them): the value is described as it stands.
    ASSERT_EQ(Run("local mt = getmetatable('') local saved = mt.__tostring "
                  "mt.__tostring = function() error('no text for you') end "
                  "local s = 'a string that the dump meets on its way' "
                  "ok, text = pcall(debug.dumpstack) "
                  "mt.__tostring = saved"),
              "");
    EXPECT_EQ(Eval("ok"), "true");
    EXPECT_NE(Eval("text").find("s = <__tostring failed>"), std::string::npos) << Eval("text");
}

namespace {

// Which of the runtime's own modules exist, joined by spaces.
std::string RuntimeModules(lua_State* L) {
    std::string present;
    for (const char* module : {"PropertyMap", "Serializer", "FileSystem"}) {
        if (LuaModules::Require(L, module))
            present += std::string(present.empty() ? "" : " ") + module;
        // Popped outside the condition, because Require leaves one value whether or not it finds
        // the module.
        lua_pop(L, 1);
    }
    // Constants is looked up as a global, not through Require.
    lua_getglobal(L, "Constants");
    if (!lua_isnil(L, -1))
        present += " Constants";
    lua_pop(L, 1);
    return present;
}

} // namespace

TEST(LuaStartUp, GameBindingsRunAtTheirFixedPoints) {
    // Each point records its name and the runtime's modules it finds.
    std::vector<std::string> seen;
    // The closures hold seen by reference, so it has to outlive every call into the bindings, up
    // to the end of the shutdown.
    const auto record = [&seen](const char* point) {
        return
            [&seen, point](lua_State* L) { seen.push_back(std::string(point) + ": " + RuntimeModules(L)); };
    };
    TestGameBindings bindings;
    bindings.startupModules = {record("startup")};
    bindings.classes = {record("classes")};
    bindings.firstModules = {record("first modules")};
    bindings.modules = {record("modules")};
    bindings.services = {[&seen] { seen.push_back("services"); }};
    bindings.stopServices = {record("stop")};
    Lua::Init(nullptr, bindings);
    // Init has run the start-up point alone, at which none of the four names exists yet; hence
    // nothing follows the colon and space.
    EXPECT_EQ(seen, (std::vector<std::string>{"startup: "}));
    lua_State* L = Lua::manager->GetLuaState();
    // The value types come with the state.
    for (const char* type : {"Vector3", "Vector2", "Color"}) {
        lua_getglobal(L, type);
        EXPECT_EQ(lua_type(L, -1), LUA_TTABLE) << type;
        lua_pop(L, 1);
    }
    EXPECT_TRUE(LuaModules::Require(L, "Rand"));
    lua_pop(L, 1);
    // Without the UI its script packages cannot load: a fatal script error
    // the handler keeps.
    Lua::SetFatalHandler([](const std::string&) {});
    Lua::InitModules();
    // The handler is not tied to this state, so it is taken out again as soon as the expected
    // error is past.
    Lua::SetFatalHandler(nullptr);
    Lua::UninitModules();
    // The list shows what each point may rely on: PropertyMap from the classes on, Serializer and
    // Constants from the first modules on, FileSystem from the modules on. All of them still exist
    // when the services are stopped.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"startup: ", "classes: PropertyMap",
                                        "first modules: PropertyMap Serializer Constants",
                                        "modules: PropertyMap Serializer FileSystem Constants", "services",
                                        "stop: PropertyMap Serializer FileSystem Constants"}));
    Lua::Uninit();
    EXPECT_EQ(Lua::manager, nullptr);
}
