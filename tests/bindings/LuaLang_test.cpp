// The scripts' module "Lang" over language files of the test's own.

#include <memory>

#include "../support/LuaStateTest.h"
#include "../support/TempFolder.h"
#include "app/CvGlobals.h"
#include "app/GameConfig.h"
#include "bindings/LuaLang.h"
#include "core/FileSystem.h"
#include "core/Lang.h"

namespace {

// Drives the Lang module from Lua over small English and German files placed ahead of the game
// data sources. Set-up builds settings in a separate temporary user folder, with Lang overridden
// to en, and publishes their address in Cv::config before Lua starts. Tear-down goes the other
// way: Lua stops first, then the pointer is cleared and the source removed, so neither refers to a
// destroyed member. Snippets given false as a second argument run as a mod's code, the others as
// the game's own scripts.
class LuaLangTest : public LuaStateTest {
protected:
    void SetUp() override {
        m_folder.Write("lang/langtest/en.json", R"({"HELLO": {"message": "Hello"}})");
        m_folder.Write("lang/langtest/de.json", R"({"HELLO": {"message": "Hallo"}})");
        // The language test switches to xx, which has this core file without tokens; zz gets no
        // file and is refused.
        m_folder.Write("lang/core/xx.json", R"({})");
        FileSystem::gameDataFiles.PrependSource(&m_files);
        m_settings =
            std::make_unique<GameConfig>(m_user, "config.ini", GameConfig::OverrideMap{{"Lang", "en"}});
        Cv::config = m_settings.get();
        StartLua();
        LuaLang::Register(L);
        ASSERT_EQ(Run("Lang = require 'Lang'"), "");
    }

    void TearDown() override {
        StopLua();
        Cv::config = nullptr;
        FileSystem::gameDataFiles.RemoveSource(&m_files);
    }

    TempFolder m_folder;
    FileSystem::FileSourceFS m_files{m_folder.Path().string()};
    TempFolder m_userFolder;
    // Declared after its folder and before m_settings, which is built on it and is therefore
    // destroyed first.
    FileSystem::FileSourceFS m_user{m_userFolder.Path().string()};
    std::unique_ptr<GameConfig> m_settings;
};

TEST_F(LuaLangTest, ResourceTablesAreCachedAndReadOnly) {
    ASSERT_EQ(Run("en = Lang.GetResource('langtest', 'en') de = Lang.GetResource('langtest', 'de')"), "");
    EXPECT_EQ(Eval("en.HELLO"), "Hello");
    EXPECT_EQ(Eval("de.HELLO"), "Hallo");
    // Lua compares tables by identity unless a metamethod says otherwise, so this shows that a
    // repeated call returns the cached table.
    EXPECT_EQ(Eval("en == Lang.GetResource('langtest', 'en')"), "true");
    EXPECT_EQ(Eval("en ~= de"), "true");

    // A missing token: nil through get, then its marker with one warning.
    EXPECT_EQ(Eval("en:get('MISSING')"), "nil");
    EXPECT_EQ(Eval("en.MISSING"), "[NO_JSON]MISSING");
    EXPECT_TRUE(Logged(Log::Severity::Warning,
                       "Missing translation token 'MISSING' in resource 'langtest/en.json'."));
    // Without clearing the log, the warning from the first read would still be found and hide
    // whether the second read logs again.
    m_logLines.clear();
    EXPECT_EQ(Eval("en.MISSING"), "[NO_JSON]MISSING");
    EXPECT_FALSE(Logged(Log::Severity::Warning, "Missing translation token"));

    EXPECT_NE(Run("en.NEW = 'x'").find("not allowed to add new translation tokens on-the-fly"),
              std::string::npos);
    EXPECT_EQ(Eval("#Lang.GetAvailableLanguages('langtest')"), "2");
    // The list comes in sorted order: de is first although en.json was written first.
    EXPECT_EQ(Eval("Lang.GetAvailableLanguages('langtest')[1]"), "de");
}

TEST_F(LuaLangTest, MissingResourceGivesADummyTable) {
    EXPECT_EQ(Eval("Lang.GetResource('nosuchresource', 'en').ANY"), "[NO_JSON]ANY");
    EXPECT_TRUE(Logged(Log::Severity::Warning,
                       "Translation module nosuchresource not found! This should be in "
                       "data/lang/nosuchresource/en.json. Returning dummy resource."));
    EXPECT_NE(Run("Lang.GetResource()").find("bad argument #1 to 'GetResource'"), std::string::npos);
    EXPECT_NE(Run("Lang.GetResource('langtest', {})").find("bad argument #2 to 'GetResource'"),
              std::string::npos);
}

// Without a language (the scripts' usual call) the resource comes in the
// core resource's language.
TEST_F(LuaLangTest, ResourceWithoutALanguageIsInTheCoreLanguage) {
    // The core resource outlives this test, so its language is put back at the end; the checks
    // between use EXPECT so that a failure can't skip that.
    const std::string saved = Lang::GetCore().language;
    Lang::GetCore().language = "de";
    EXPECT_EQ(Eval("Lang.GetResource('langtest').HELLO"), "Hallo");
    EXPECT_EQ(Eval("Lang.GetResource('langtest') == Lang.GetResource('langtest', 'de')"), "true");
    // An explicit nil counts as no language, not as a bad argument; a table in that place is an
    // error.
    EXPECT_EQ(Eval("Lang.GetResource('langtest', nil).HELLO"), "Hallo");
    Lang::GetCore().language = saved;
}

// Every script gets the same resource table: a mod's script reads it, and
// refusals stop its changes, whether or not its call made the table.
TEST_F(LuaLangTest, ModScriptsReadResourcesAndChangeNone) {
    const std::string refusal = "attempt to change shared table 'Lang.GetResource('langtest')'";
    for (const char* language : {"en", "de"}) {
        const std::string get = std::string("Lang.GetResource('langtest', '") + language + "')";
        // For de a game script asks first, so the mod receives an existing table; for en the mod's
        // own call below is the first in this Lua state.
        if (std::string(language) == "de") {
            ASSERT_EQ(Eval("type(" + get + ")"), "table");
        }
        EXPECT_EQ(Eval(get + ".HELLO == " + get + ":get('HELLO')", false), "true") << language;
        // Plain assignment, rawset, which bypasses metamethods, and replacing the metatable must
        // all be refused, with a text that names the resource but not the language.
        for (const std::string& change :
             {get + ".HELLO = 'x'", "rawset(" + get + ", 'HELLO', 'x')", "setmetatable(" + get + ", nil)"})
            EXPECT_NE(Run(change, false).find(refusal), std::string::npos) << change;
        // Read back as a game script, the token still has its file's text, so the refused changes
        // left nothing behind in the shared table.
        EXPECT_EQ(Eval(get + ".HELLO"), language == std::string("en") ? "Hello" : "Hallo");
        EXPECT_EQ(Eval(get + ".NEW"), "[NO_JSON]NEW");
    }
}

TEST_F(LuaLangTest, CurrentLanguageChangesOnlyToKnownOnes) {
    EXPECT_EQ(Eval("Lang.currentLanguage"), "en");
    ASSERT_EQ(Run("Lang.SetCurrentLanguage('xx')"), "");
    EXPECT_EQ(Eval("Lang.currentLanguage"), "xx");
    EXPECT_NE(Run("Lang.SetCurrentLanguage('zz')").find("The language 'zz' is not known."),
              std::string::npos);
    // The failed switch to zz raised an error and left the earlier choice in place.
    EXPECT_EQ(Eval("Lang.currentLanguage"), "xx");
    // The language is a setting: a mod reads it but doesn't change it.
    EXPECT_NE(Run("Lang.SetCurrentLanguage('en')", false)
                  .find("Lang.SetCurrentLanguage: a mod may read the settings but not change them"),
              std::string::npos);
    EXPECT_EQ(Eval("Lang.currentLanguage", false), "xx");
}

} // namespace
