/*
 * Runs scripts that read and change settings through the Engine module, then checks each place a
 * change can reach: the settings store, the running program's values in Cv, the queue of requests,
 * the file on disk and the renderer. Tests that need a file of their own replace m_settings and
 * must point Cv::config at the new object. Scripts run as a mod are checked separately, since they
 * may read settings but not change or save them.
 */
#include <cstring>
#include <iterator>

#include "../support/QuietRenderer.h"
#include "../support/TestGLWindow.h"
#include "EngineTest.h"
#include "graphics/Graphics.h"

namespace {

// One call, the key it should write and the text then expected in the store.
struct StoreCase {
    const char* script;
    const char* key;
    const char* stored;
};

TEST_F(EngineTest, SettersStoreInTheUnnamedSection) {
    // The rows share one store that is not reset between them, so a row can overwrite an earlier
    // one: 'A' goes from 1 to 0, which a setter ignoring nil would leave at 1. Volumes are clamped
    // to 0 through 1, so 1.5 is stored as 1 and -0.2 as 0.
    const StoreCase cases[] = {
        {"Engine.SettingsSetBool('A', 'yes')", "A", "1"},
        // An explicit nil is present, and false.
        {"Engine.SettingsSetBool('A', nil)", "A", "0"},
        {"Engine.SettingsSetInt('B', 42)", "B", "42"},
        {"Engine.SettingsSetInt('B', 'lots')", "B", "0"},
        {"Engine.SettingsSetFloat('C', 0.5)", "C", "0.5"},
        {"Engine.SettingsSetFloat('C', 'abc')", "C", "0"},
        // A number key or value is taken as its text.
        {"Engine.SettingsSetString(7, 12)", "7", "12"},
        {"Engine.SetFullscreen(true)", "StartFullscreen", "1"},
        {"Engine.SetConfirmQuit(nil)", "ConfirmQuit", "0"},
        {"Engine.SetCockpitEnabled(1)", "EnableCockpit", "1"},
        {"Engine.SetMultisampling(4)", "AntiAliasingMode", "4"},
        {"Engine.SetMasterVolume(1.5)", "MasterVolume", "1"},
        {"Engine.SetMasterVolume(-0.2)", "MasterVolume", "0"},
        {"Engine.SetMusicVolume(0.3)", "MusicVolume", "0.3"},
        {"Engine.SetEffectsMuted(nil)", "SfxMuted", "0"},
        {"Engine.SetMusicMuted(true)", "MusicMuted", "1"},
        {"Engine.SetVSyncEnabled(false)", "VSync", "0"},
        {"Engine.SetVideoResolution(800, 600)", "ScrHeight", "600"},
    };
    for (const auto& [script, key, stored] : cases) {
        ASSERT_EQ(Run(script), "") << script;
        EXPECT_EQ(Stored(key), stored) << script;
    }
}

TEST_F(EngineTest, GettersReadTheStoreWithTheirKinds) {
    m_settings->SetString("", "Digits", "12abc");
    m_settings->SetString("", "Spaced", " 7 ");
    // Spaces around a number are accepted but trailing letters are not, so "12abc" reads as 0 and
    // not 12. The volume 0.8 is held in single precision and shows its rounding when printed as a
    // double. The sample maximum is 0 because this test sets no renderer.
    const std::pair<const char*, const char*> cases[] = {
        // The whole text must be a number.
        {"Engine.SettingsGetInt('Digits')", "0"},
        {"Engine.SettingsGetInt('Spaced')", "7"},
        {"Engine.SettingsGetBool('Spaced')", "true"},
        {"Engine.SettingsGetString('Digits')", "12abc"},
        {"Engine.SettingsGetString('Missing')", ""},
        {"Engine.SettingsGetFloat('SfxVolume')", "0.80000001192093"},
        {"Engine.GetAutosaveEnabled()", "false"},
        {"Engine.GetVSyncEnabled()", "true"},
        {"Engine.GetMultisampling()", "2"},
        {"Engine.GetMusicMuted()", "false"},
        {"table.concat({Engine.GetVideoResolution()}, 'x')", "1280x720"},
        {"Engine.GetPlanetDetailLevel()", "LOW"},
        {"Engine.GetMaximumAASamples()", "0"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(Eval(expression), expected) << expression;
}

TEST_F(EngineTest, MissingArgumentsRaiseTheFunctionsTexts) {
    // Some texts name something other than the function called, such as SettingsSetNumber for
    // SettingsSetFloat, and are matched as raised. 1e39 is finite as a double but too large for
    // single precision, whose maximum is about 3.4e38.
    const std::pair<const char*, const char*> cases[] = {
        {"Engine.SettingsGetBool()", "SettingsGetBool takes one string argument"},
        {"Engine.SettingsGetFloat()", "SettingsGetNumber takes one string argument"},
        {"Engine.SettingsGetInt({})", "SettingsGetInt takes one string argument"},
        {"Engine.SettingsSetBool('A')", "SettingsSetBool takes one string and one boolean argument"},
        {"Engine.SettingsSetFloat('A')", "SettingsSetNumber takes one string and one number argument"},
        {"Engine.SettingsSetFloat('A', 0/0)", "SettingsSetNumber takes a finite number, got "},
        {"Engine.SettingsSetFloat('A', 1e39)", "SettingsSetNumber takes a finite number, got 1e+39"},
        {"Engine.SettingsSetString('A', {})", "SettingsSetString takes two string arguments"},
        {"Engine.SetAnisoFiltering()", "SetAnisoEnabled takes one boolean argument"},
        {"Engine.SetEffectsMuted()", "SetEffectsMuted takes one boolean argument"},
        {"Engine.SetConfirmQuit()", "ConfirmQuit takes one boolean argument"},
        {"Engine.SetMasterVolume('loud')", "bad argument #1"},
        {"Engine.SetVideoResolution(800)", "bad argument #2"},
        {"Engine.SetVideoResolution(0, 600)", "bad argument #1"},
        {"Engine.SetVideoResolution(800, -600)", "bad argument #2"},
        // Within the bounds the next start reads the settings with.
        {"Engine.SetVideoResolution(319, 600)", "ScrWidth must be from 320 to 16384"},
        {"Engine.SetVideoResolution(800, 20000)", "ScrHeight must be from 200 to 16384"},
        {"Engine.SetPlanetDetailLevel('ULTRA')", "couldn't find constant with name 'ULTRA'"},
        {"Engine.SetCityDetailLevel(3)", "expected a constant in namespace 'DetailLevel'"},
    };
    for (const auto& [script, error] : cases)
        EXPECT_NE(Run(script).find(error), std::string::npos) << script;
    // Several refused calls above used the key 'A'; none of them may have stored anything before
    // raising.
    EXPECT_FALSE(m_settings->HasEntry("", "A"));
}

TEST_F(EngineTest, SettersActOnTheRunningProgram) {
    ASSERT_EQ(Run("Engine.SetDisplayNavTunnels(true) Engine.SetDisplaySpeedLines(false)"), "");
    EXPECT_TRUE(Cv::displayNavTunnel);
    EXPECT_FALSE(Cv::displaySpeedLines);

    // Cleared first, so that the flag found set below comes from these two setters.
    Cv::backgroundStarsChanged = false;
    ASSERT_EQ(Run("Engine.SetAmountStars(2) Engine.SetStarFieldStarSizeFactor(0.5)"), "");
    // The amount 2 is clamped to 1, both in the running program and in the store.
    EXPECT_EQ(Cv::amountOfBackgroundStars, 1.0f);
    EXPECT_EQ(Cv::starFieldStarSizeFactor, 0.5f);
    EXPECT_TRUE(Cv::backgroundStarsChanged);
    EXPECT_EQ(Stored("AmountOfBackgroundStars"), "1");

    // Without an argument the call toggles, so two calls return to the starting state. With an
    // argument it sets: any true value such as 'on' turns the display on, and an explicit nil
    // turns it off instead of toggling.
    ASSERT_EQ(Run("Engine.SetShowDebugInfo() Engine.SetShowDebugInfo()"), "");
    EXPECT_FALSE(Cv::showDebugInfo);
    ASSERT_EQ(Run("Engine.SetShowDebugInfo('on')"), "");
    EXPECT_TRUE(Cv::showDebugInfo);
    ASSERT_EQ(Run("Engine.SetShowDebugInfo(nil)"), "");
    EXPECT_FALSE(Cv::showDebugInfo);
}

// Only a change of a level or of scattering asks for a detail change.
TEST_F(EngineTest, DetailChangesAreRequestedOnlyOnChange) {
    const std::vector<Cv::AppRequest> one{Cv::AppRequest::DetailChange};
    // LOW is the level the fixture starts with, so setting it again asks for nothing.
    ASSERT_EQ(Run("Engine.SetPlanetDetailLevel('LOW')"), "");
    EXPECT_TRUE(Requests().empty());
    ASSERT_EQ(Run("Engine.SetPlanetDetailLevel('VERY_HIGH')"), "");
    EXPECT_EQ(Cv::detail.planets, 4);
    EXPECT_EQ(Stored("DetailPlanets"), "4");
    EXPECT_EQ(Eval("Engine.GetPlanetDetailLevel()"), "VERY_HIGH");
    EXPECT_EQ(Requests(), one);
    ASSERT_EQ(Run("Engine.SetPlanetDetailLevel('VERY_HIGH')"), "");
    // Still one request: the second call with the same level added none.
    EXPECT_EQ(Requests(), one);

    Requests().clear();
    ASSERT_EQ(Run("Engine.SetCityDetailLevel('MEDIUM')"), "");
    EXPECT_EQ(Cv::detail.cities, 2);
    // Changing the cities must leave the level of the planets alone.
    EXPECT_EQ(Cv::detail.planets, 4);
    EXPECT_EQ(Stored("DetailCities"), "2");

    Requests().clear();
    // Scattering starts at 0, so the first call changes nothing and the second accounts for the
    // one request.
    ASSERT_EQ(Run("Engine.SetRealisticScattering(0) Engine.SetRealisticScattering(2)"), "");
    EXPECT_EQ(Requests(), one);
    EXPECT_EQ(Eval("Engine.GetRealisticScattering()"), "2");
}

// Nothing is written until SaveSettings, and then only when something changed.
TEST_F(EngineTest, SaveSettingsWritesOnlyChanges) {
    m_folder.Write("config.ini", "# kept until a change\nScrWidth=1000\n");
    m_settings = std::make_unique<GameConfig>(m_user, "config.ini", GameConfig::OverrideMap());
    // The assignment above destroyed the old settings, so the global pointer must be moved to the
    // new object before a script runs.
    Cv::config = m_settings.get();
    ASSERT_EQ(Run("Engine.SaveSettings()"), "");
    EXPECT_EQ(m_folder.Read("config.ini"), "# kept until a change\nScrWidth=1000\n");
    ASSERT_EQ(Run("Engine.SetFullscreen(true)"), "");
    EXPECT_EQ(m_folder.Read("config.ini"), "# kept until a change\nScrWidth=1000\n");
    // A write that fails is reported and keeps the changes for the next call.
    m_user.writeCalls.rename = [](const char*, const char*) { return -1; };
    EXPECT_EQ(Eval("Engine.SaveSettings()"), "false");
    EXPECT_TRUE(m_settings->IsDirty());
    // The real calls are put back, and the next save succeeds without the setting being made
    // again, which shows that the change was kept.
    m_user.writeCalls = FileSystem::FileSourceFS::RealWriteCalls();
    EXPECT_EQ(Eval("Engine.SaveSettings()"), "true");
    EXPECT_NE(m_folder.Read("config.ini").find("StartFullscreen=1"), std::string::npos);
    EXPECT_FALSE(m_settings->IsDirty());
}

// A mod reads every setting but changes none and saves nothing: each function
// that stores or saves a setting refuses it, naming itself, before it looks
// at its arguments.
TEST_F(EngineTest, ModsReadTheSettingsButNeitherChangeNorSaveThem) {
    m_folder.Write("config.ini", "ScrWidth=1000\n");
    m_settings = std::make_unique<GameConfig>(m_user, "config.ini", GameConfig::OverrideMap());
    Cv::config = m_settings.get();
    // Some arguments would be errors in themselves, such as a width of 60000 where 16384 is the
    // limit. Getting the mod's refusal instead shows that it comes before the checks of arguments.
    const char* const setters[] = {
        "SettingsSetBool('SoundRecordFile', true)",
        "SettingsSetInt('ScrWidth', 60000)",
        "SettingsSetFloat('MasterVolume', 0.5)",
        "SettingsSetString('SoundRecordFile', '/tmp/x')",
        "SaveSettings()",
        "SetFullscreen(true)",
        "SetVSyncEnabled(false)",
        "SetTextureCompressionEnabled(false)",
        "SetAnisoFiltering(true)",
        "SetGpuJobsEnabled(false)",
        "SetMultisampling(4)",
        "SetDisableScreenshotInfo(true)",
        "SetAutosaveEnabled(true)",
        "SetResetViewOnHyperspaceExit(true)",
        "SetConfirmQuit(false)",
        "SetDisplayNavTunnels(true)",
        "SetDisplaySpeedLines(true)",
        "SetDisplayHudTrails(true)",
        "SetCockpitEnabled(true)",
        "SetRealisticScattering(2)",
        "SetPlanetDetailLevel('VERY_HIGH')",
        "SetCityDetailLevel('VERY_HIGH')",
        "SetAmountStars(1)",
        "SetStarFieldStarSizeFactor(1)",
        "SetVideoResolution(60000, 60000)",
        "SetMasterVolume(0)",
        "SetMasterMuted(true)",
        "SetEffectsVolume(0)",
        "SetEffectsMuted(true)",
        "SetMusicVolume(0)",
        "SetMusicMuted(true)",
    };
    for (const char* call : setters) {
        // The name is the text before the bracket, so "SaveSettings()" gives "SaveSettings". Each
        // row needs a bracket, or strchr would return null.
        const std::string name(call, std::strchr(call, '('));
        EXPECT_NE(Run(std::string("require('Engine').") + call, false)
                      .find("Engine." + name + ": a mod may read the settings but not change or save them"),
                  std::string::npos)
            << call;
    }
    // Every function of the module that changes the store is in the list.
    size_t setterCount = 0;
    // Walks the module's function table up to its null name. The prefix "Set" also matches the
    // SettingsGet functions, so these are left out, as is SetShowDebugInfo; SaveSettings lacks the
    // prefix and is added by name. A new setter makes the counts differ until it is added to the
    // list.
    for (const luaL_Reg* f = LuaEngine::settingsFunctions; f->name; ++f) {
        const std::string name = f->name;
        setterCount +=
            (name.rfind("Set", 0) == 0 && name.rfind("SettingsGet", 0) != 0 && name != "SetShowDebugInfo") ||
            name == "SaveSettings";
    }
    EXPECT_EQ(setterCount, std::size(setters));
    EXPECT_FALSE(m_settings->HasEntry("", "SoundRecordFile"));
    EXPECT_FALSE(m_settings->IsDirty());
    EXPECT_EQ(Stored("ScrWidth"), "1000");
    EXPECT_EQ(m_folder.Read("config.ini"), "ScrWidth=1000\n");
    EXPECT_EQ(Cv::detail.planets, 1);
    EXPECT_FALSE(Cv::displayNavTunnel);
    // Reading is open to a mod; the game's own scripts still change settings.
    EXPECT_EQ(Eval("require('Engine').SettingsGetInt('ScrWidth')", false), "1000");
    // The file gives just the width, so the height is still the default 720.
    EXPECT_EQ(Eval("table.concat({require('Engine').GetVideoResolution()}, 'x')", false), "1000x720");
    ASSERT_EQ(Run("Engine.SetVideoResolution(800, 600) Engine.SaveSettings()"), "");
    EXPECT_NE(m_folder.Read("config.ini").find("ScrWidth=800"), std::string::npos);
}

TEST_F(EngineTest, VideoModesAreWidthHeightTables) {
    // The loop is wrapped in a function called on the spot, because Eval takes an expression. An
    // empty list passes; a size that is not positive, or a fractional width, does not.
    EXPECT_EQ(Eval("(function() for _, m in ipairs(Engine.GetVideoModeList()) do "
                   "if m.width <= 0 or m.height <= 0 or m.width % 1 ~= 0 then return false end end "
                   "return true end)()"),
              "true");
}

// A renderer on the real driver that records the switches of vsync; made
// once and kept, like its window.
class VsyncRecorder : public QuietRenderer {
public:
    using QuietRenderer::QuietRenderer;
    // Notes the switch and then passes it on, so the real renderer still acts on it.
    void SetVSyncEnabled(bool enabled) override {
        switches.push_back(enabled);
        QuietRenderer::SetVSyncEnabled(enabled);
    }
    std::vector<bool> switches;
};

VsyncRecorder* TestRenderer() {
    // The static is set up once, so a failed attempt is remembered as null and not repeated.
    // Callers must check for null.
    static VsyncRecorder* renderer = [] {
        SDL_Window* window = nullptr;
        SDL_GLContext context = nullptr;
        const std::string error = OpenTestGLWindow(64, 64, window, context);
        EXPECT_EQ(error, "");
        Graphics::Renderer::Settings settings;
        settings.width = 64;
        settings.height = 64;
        return error.empty() ? new VsyncRecorder(window, settings, context) : nullptr;
    }();
    return renderer;
}

TEST_F(EngineTest, VsyncAndSamplesReachTheRenderer) {
    VsyncRecorder* renderer = TestRenderer();
    ASSERT_NE(renderer, nullptr);
    Cv::renderer = renderer;
    // The renderer is shared for the whole run, so switches recorded earlier are dropped first.
    renderer->switches.clear();
    ASSERT_EQ(Run("Engine.SetVSyncEnabled(false) Engine.SetVSyncEnabled('yes')"), "");
    EXPECT_EQ(renderer->switches, (std::vector<bool>{false, true}));
    // The maximum depends on the driver, so it is compared with the renderer's own answer and not
    // with a fixed number.
    EXPECT_EQ(Eval("Engine.GetMaximumAASamples()"), std::to_string(renderer->GetMaximumAASamples()));
    EXPECT_GT(renderer->GetMaximumAASamples(), 0);
}

} // namespace
