/*
 * Runs Lua snippets against models and skins and compares the answers with the engine's own
 * objects. The fixture keeps one renderer for all its tests but builds a new model cache for each,
 * and it switches to its own GL context for the length of a test. Models are reached by pointer,
 * so script calls change the engine's object and a destroyed model leaves a dead wrapper behind.
 * Skins are copied into Lua, so edits there do not reach the C++ skin they came from.
 */
#include "EngineTest.h"

#include <memory>

#include "../support/PixelRenderer.h"
#include "../support/TestGLWindow.h"
#include "bindings/LuaSceneGraph.h"
#include "graphics/TextureBuilder.h"
#include "lua/LuaObject.h"
#include "lua/LuaRand.h"
#include "lua/LuaSerializer.h"
#include "scenegraph/FindModel.h"
#include "scenegraph/Model.h"
#include "scenegraph/ModelCache.h"
#include "scenegraph/ModelSkin.h"

namespace {

// The Engine module and both classes over the shipped models, drawn by a
// renderer on a hidden window that lives for the whole program.
class SceneGraphScriptTest : public EngineTest {
protected:
    // Runs once before the tests of this suite, and the early return keeps the window and renderer
    // if the suite is run again in the same program. If opening the window fails, the assertion
    // leaves s_renderer null and SetUp then fails each test before using it.
    static void SetUpTestSuite() {
        EngineTest::SetUpTestSuite();
        if (s_renderer)
            return;
        // Noted before the new window is opened, so that a context which was current can be made
        // current again at the end.
        SDL_Window* otherWindow = SDL_GL_GetCurrentWindow();
        SDL_GLContext otherContext = SDL_GL_GetCurrentContext();
        SDL_Window* window = nullptr;
        ASSERT_EQ(OpenTestGLWindow(64, 64, window, s_context), "");
        Graphics::TextureBuilder::Init();
        s_renderer = MakePixelRenderer(window, 64, 64);
        if (otherContext)
            SDL_GL_MakeCurrent(otherWindow, otherContext);
    }

    void SetUp() override {
        ASSERT_NE(s_renderer, nullptr);
        // The scene-graph fixture of other tests has a context of its own,
        // current again after each test here.
        m_otherWindow = SDL_GL_GetCurrentWindow();
        m_otherContext = SDL_GL_GetCurrentContext();
        // Must come before the model cache is used, because models loaded through this renderer
        // need its context to be current.
        SDL_GL_MakeCurrent(s_renderer->GetSDLWindow(), s_context);
        EngineTest::SetUp();
        LuaSceneGraph::Register(L);
        LuaRand::Register(L);
        m_cache = std::make_unique<ModelCache>(s_renderer);
        // A bare pointer to a cache that m_cache owns, so TearDown has to clear it before the
        // cache is destroyed.
        Cv::modelCache = m_cache.get();
        ASSERT_EQ(Run("Model = require 'SceneGraph'.Model ModelSkin = require 'SceneGraph'.ModelSkin Rand = "
                      "require 'Rand'"),
                  "");
    }

    void TearDown() override {
        // The base fixture is taken down while the cache and its models still exist. The cache
        // goes next, still under the context it was used with, and only then is the other context
        // made current again.
        EngineTest::TearDown();
        Cv::modelCache = nullptr;
        m_cache.reset();
        if (m_otherContext && m_otherContext != s_context)
            SDL_GL_MakeCurrent(m_otherWindow, m_otherContext);
    }

    static inline Graphics::Renderer* s_renderer = nullptr;
    static inline SDL_GLContext s_context = nullptr;
    SDL_Window* m_otherWindow = nullptr;
    SDL_GLContext m_otherContext = nullptr;
    std::unique_ptr<ModelCache> m_cache;
};

// Scripts number patterns from 1, so with a single pattern both 0 and 2 are refused and the
// message names the range 1-1. An unknown name gives the model "error" instead of nil. The
// brackets around SetPattern(1) cut the call to exactly one value, so a call without a result
// still reads as "nil".
TEST_F(SceneGraphScriptTest, ModelsComeFromTheCacheWithTheirPatterns) {
    struct Case {
        const char* expression;
        const char* result;
    };
    // "cargo" uses patterns and ships one; "error" uses none.
    const Case cases[] = {
        {"rawequal(Engine.GetModel('cargo'), Engine.GetModel('cargo'))", "true"},
        {"Engine.GetModel('cargo').name", "cargo"},
        {"Engine.GetModel('cargo').numPatterns", "1"},
        {"Engine.GetModel('cargo').pattern", "1"},
        {"(Engine.GetModel('cargo'):SetPattern(1))", "nil"},
        {"Engine.GetModel('cargo'):SetPattern(0)",
         "<error> [T] eval.lua:1: invalid pattern number '0'; model 'cargo' has patterns 1-1"},
        {"Engine.GetModel('cargo'):SetPattern(2)",
         "<error> [T] eval.lua:1: invalid pattern number '2'; model 'cargo' has patterns 1-1"},
        {"Engine.GetModel('no such model').name", "error"},
        {"Engine.GetModel('error').numPatterns", "0"},
        {"Engine.GetModel('error').pattern", "nil"},
        {"Engine.GetModel('error'):SetPattern(1)",
         "<error> [T] eval.lua:1: model 'error' does not support patterns"},
        {"Engine.GetModel()", "<error> [T] eval.lua:1: bad argument #1 to 'GetModel' (string expected, "
                              "got no value)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.expression), c.result) << c.expression;
    // Depends on the row that asked for the unknown model: the fallback must also leave a message
    // in the log.
    EXPECT_TRUE(Logged(Log::Severity::Info, "Could not find model: no such model"));
}

TEST_F(SceneGraphScriptTest, DebugFlagsAreTheUnionOfTheNamedOnesOrNothing) {
    // This has to be the very object that Engine.GetModel hands to scripts, or the flags set by a
    // script would not show up here.
    SceneGraph::Model* cargo = Cv::FindModel("cargo");
    struct Case {
        const char* argument;
        uint32_t flags;
    };
    // Names count whether they sit in the list part or under a key: the second row gives 2 | 32 =
    // 34. An empty table, a number or no argument at all clears the flags.
    const Case cases[] = {
        {"{ 'BBOX', 'TAGS' }", 1 | 8},
        {"{ first = 'COLLMESH', 'GEOMBBOX' }", 2 | 32},
        {"{}", 0},
        {"5", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        // Starts with the low eight bits set, so a row that expects 0 proves that the call cleared
        // them and did not merely leave them alone.
        cargo->SetDebugFlags(0xff);
        ASSERT_EQ(Run(std::string("Engine.GetModel('cargo'):SetDebugFlags(") + c.argument + ")"), "")
            << c.argument;
        EXPECT_EQ(cargo->GetDebugFlags(), c.flags) << c.argument;
    }
    // One unknown name makes the whole call an error, even next to a known one.
    EXPECT_NE(Run("Engine.GetModel('cargo'):SetDebugFlags({ 'BBOX', 'NOPE' })"), "");
}

TEST_F(SceneGraphScriptTest, AModelGoneLeavesAWrapperThatRefusesUse) {
    // A copy owned by the test, so it can be destroyed while a script still holds it. The cached
    // model has to stay alive for its cache.
    auto copy = std::make_unique<SceneGraph::Model>(*Cv::FindModel("cargo"));
    LuaObject<SceneGraph::Model>::PushToLua(L, copy.get());
    lua_setglobal(L, "held");
    EXPECT_EQ(Eval("held.name"), "cargo");
    // The wrapper in "held" outlives the model. After this, exists() still answers, while other
    // methods must raise an error and not touch the freed object.
    copy.reset();
    EXPECT_EQ(Eval("held:exists()"), "false");
    const std::string error = Run("held:SetPattern(1)");
    EXPECT_NE(error.find("Object is no longer valid"), std::string::npos) << error;
}

TEST_F(SceneGraphScriptTest, SkinsAreEditedByChainedCalls) {
    struct Case {
        const char* code; // runs with a new skin in 's', answers a text
        const char* result;
    };
    // A skin has three colours, and "trim" is the third: setting it to 1, 2, 3 leaves the first at
    // 0. Decal slot 3 is accepted while 4 and -1 are refused, and so are decal names with a path
    // or a space in them. Setters return the skin itself, which rawequal checks at the end of a
    // chain.
    const Case cases[] = {
        {"local c = s:GetColors() return #c .. ' ' .. tostring(c[1].r) .. tostring(c[2].g) .. "
         "tostring(c[3].a)",
         "3 00255"},
        {"local r = s:SetColors({ trim = Color(1, 2, 3) }) local c = s:GetColors() "
         "return tostring(rawequal(r, s)) .. ' ' .. c[1].r .. ' ' .. c[3].r .. c[3].g .. c[3].b",
         "true 0 123"},
        {"s:SetColors({ primary = 5 })", "<error>"},
        {"s:SetColors()", "<error>"},
        {"return tostring(rawequal(s:SetDecal('pirate'):SetDecal('x-2', 3):ClearDecal():SetLabel('ABC'), s))",
         "true"},
        {"s:SetDecal('../up')", "<error>"},
        {"s:SetDecal('a b')", "<error>"},
        {"s:SetDecal('ok', 4)", "<error>"},
        {"s:SetDecal('ok', -1)", "<error>"},
        {"s:ClearDecal(4)", "<error>"},
        {"return tostring(rawequal(s:ClearDecals(), s))", "true"},
    };
    for (const Case& c : cases) {
        // Each row gets a new skin, so unlike a shared object the rows cannot affect one another.
        const std::string code = std::string("local s = ModelSkin.New() ") + c.code;
        const int top = lua_gettop(L);
        // Stays empty when the code runs but returns no text, so a call that should have failed is
        // told apart from "<error>".
        std::string result;
        if (Lua::LoadChunk(L, code.data(), code.size(), "skin.lua", true) != LUA_OK ||
            lua_pcall(L, 0, 1, 0) != LUA_OK)
            result = "<error>";
        else if (lua_isstring(L, -1))
            result = lua_tostring(L, -1);
        // Drops the result or the error message, whichever was left, so the stack does not grow
        // from row to row.
        lua_settop(L, top);
        EXPECT_EQ(result, c.result) << c.code;
    }
}

TEST_F(SceneGraphScriptTest, ASkinIsAPrivateCopyThatSavesAndLoads) {
    SceneGraph::ModelSkin engineSkin;
    engineSkin.SetLabel("KEEP");
    // Pushed by reference, which gives Lua its own copy. The label check after the script's edits
    // proves it: the engine's skin still says "KEEP".
    LuaObject<SceneGraph::ModelSkin>::PushToLua(L, engineSkin);
    lua_setglobal(L, "skin");
    ASSERT_EQ(
        Run("skin:SetLabel('EDITED'):SetDecal('stripe', 2):SetColors({ secondary = Color(10, 20, 30, 40) })"),
        "");
    EXPECT_EQ(engineSkin.GetLabel(), "KEEP");

    lua_getglobal(L, "skin");
    nlohmann::json first;
    LuaSerializer::pickle(L, -1, first, "skin");
    lua_pop(L, 1);
    LuaSerializer::unpickle(L, first);
    // Points into the object on top of the Lua stack, so it may be used only until that object is
    // popped below.
    const SceneGraph::ModelSkin* loaded = LuaObject<SceneGraph::ModelSkin>::CheckFromLua(L, -1);
    EXPECT_EQ(loaded->GetLabel(), "EDITED");
    EXPECT_EQ(loaded->GetDecal(2), "stripe");
    EXPECT_EQ(loaded->GetColors()[1], Color4ub(10, 20, 30, 40));
    // Saving the loaded skin again must give the same JSON, which also covers values not checked
    // one by one above.
    nlohmann::json second;
    LuaSerializer::pickle(L, -1, second, "skin");
    lua_pop(L, 1);
    EXPECT_EQ(first, second);
}

// Skins "a" and "b" draw from the same generator one after the other, so "b" gets later numbers
// and differs. Skin "c" uses a new generator with the same seed 7 and must repeat "a". The
// comparison covers red, green and blue of all three colours, not alpha.
TEST_F(SceneGraphScriptTest, RandomColoursAdvanceTheScriptsGenerator) {
    ASSERT_EQ(
        Run("function same(x, y) for i = 1, 3 do if x[i].r ~= y[i].r or x[i].g ~= y[i].g or x[i].b ~= y[i].b "
            "then return false end end return true end "
            "r = Rand.New(7) a = ModelSkin.New():SetRandomColors(r):GetColors() "
            "b = ModelSkin.New():SetRandomColors(r):GetColors() "
            "c = ModelSkin.New():SetRandomColors(Rand.New(7)):GetColors()"),
        "");
    EXPECT_EQ(Eval("same(a, c)"), "true");
    EXPECT_EQ(Eval("same(a, b)"), "false");
}

} // namespace
