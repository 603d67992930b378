/*
 * Checks that mods found in the user's folder are listed, ordered, enabled and mounted over the
 * installed data as the settings say. Each test writes real folders and archives that all supply
 * the same x.txt, loads them into a fresh union of sources, and reads that file back to see which
 * source lies in front. The mod list is global to ModLoader, so it is emptied before each load and
 * after each test.
 */
#include "app/ModLoader.h"

#include <gtest/gtest.h>

#include "../core/ZipTestArchives.h"
#include "../support/TempFolder.h"
#include "core/FileSystem.h"
#include "core/IniConfig.h"

namespace {

class ModLoaderTest : public testing::Test {
protected:
    // The folders are declared before the sources, which are built from their paths.
    TempFolder user, install;
    FileSystem::FileSourceFS userSource{user.Path().string()};
    FileSystem::FileSourceFS installSource{install.Path().string()};
    std::unique_ptr<FileSystem::FileSourceUnion> data = std::make_unique<FileSystem::FileSourceUnion>();
    IniConfig config;

    void SetUp() override {
        install.Write("x.txt", "install");
        user.Write("mods/A/x.txt", "A");
        user.Write("zipsrc/x.txt", "B");
        // The upper-case extension checks that archives are recognised whatever the letter case.
        // The content is zipped from outside mods/, so zipsrc is not itself taken for a mod.
        RunIn(user, "cd zipsrc && zip -q ../mods/B.ZIP x.txt");
        user.Write("mods/readme.txt", "not a mod");
    }
    void TearDown() override { ModLoader::Uninit(); }

    // Starts over as a new run would: the old mods go before the union they were mounted in, and
    // the install data is added before mods are mounted in front of it.
    void Load() {
        ModLoader::Uninit();
        data = std::make_unique<FileSystem::FileSourceUnion>();
        data->AppendSource(&installSource);
        ModLoader::LoadMods(config, userSource, *data);
    }
    std::string Winner() {
        const auto file = data->ReadFile("x.txt");
        return file ? std::string(file->AsStringView()) : "";
    }
    // Gives entries such as "B(off)=1", in list order, so one comparison covers names, state,
    // numbers and sorting.
    std::vector<std::string> Listed() {
        std::vector<std::string> names;
        for (const auto& mod : ModLoader::mods)
            names.push_back(mod.name + (mod.enabled ? "" : "(off)") + "=" + std::to_string(mod.loadOrder));
        return names;
    }
};

using ModList = std::vector<std::string>;

} // namespace

TEST_F(ModLoaderTest, FindsNumbersAndMountsModsInScanOrder) {
    user.MakeDir("mods/x.zip");
    Load();
    EXPECT_EQ(Listed(), (ModList{"A=0", "B=1", "x=2"}));
    EXPECT_EQ(ModLoader::mods[0].path, user / "mods/A");
    EXPECT_FALSE(ModLoader::mods[0].source->IsGame());
    EXPECT_EQ(config.String("ModLoader", "A", ""), "0");
    EXPECT_EQ(config.String("ModLoader", "B", ""), "1");
    EXPECT_EQ(config.String("ModLoader", "x", ""), "2");
    EXPECT_EQ(Winner(), "B"); // x mounts as an empty archive in front
    EXPECT_FALSE(config.HasEntry("ModLoader", "readme.txt"));
}

TEST_F(ModLoaderTest, SettingsDisableAndReorder) {
    // The list is sorted by ascending number and the highest enabled one wins: with A at 5 and B
    // at 3, A's file is read. Equal numbers keep scan order, so B wins at 5 and 5. Text that is no
    // number, or an empty one, falls back to the scan position, as "junk" gives A=0. A disabled
    // mod is listed with its scan position but not mounted.
    const std::tuple<const char*, const char*, ModList, std::string> cases[] = {
        {"0", "DISABLED", ModList{"A=0", "B(off)=1"}, "A"},
        {"disabled", "", ModList{"A(off)=0", "B=1"}, "B"},
        {"5", "3", ModList{"B=3", "A=5"}, "A"},
        {"5", "5", ModList{"A=5", "B=5"}, "B"},
        {"junk", "-1", ModList{"B=-1", "A=0"}, "A"},
    };
    for (const auto& [a, b, names, winner] : cases) {
        config = IniConfig();
        config.SetString("ModLoader", "A", a);
        config.SetString("ModLoader", "B", b);
        Load();
        EXPECT_EQ(Listed(), names) << a << " " << b;
        EXPECT_EQ(Winner(), winner) << a << " " << b;
    }
    // Written back: the disabled word in lower case, the junk as a number.
    EXPECT_EQ(config.String("ModLoader", "A", ""), "0");
    config = IniConfig();
    config.SetString("ModLoader", "B", "DisAbled");
    Load();
    EXPECT_EQ(config.String("ModLoader", "B", ""), "disabled");
}

TEST_F(ModLoaderTest, NamesThatLookLikeIniSyntaxKeepTheirState) {
    for (const std::string name : {"a=b", "#hash", "[bracket]", " padded ", "50%"})
        user.Write("mods/" + name + "/x.txt", name);
    Load();
    for (auto& mod : ModLoader::mods)
        if (mod.name != "A" && mod.name != "B")
            mod.enabled = false;
    ModLoader::SaveModOrder(config);
    // The trip through a real file matters: names that only confuse the INI reader would still
    // look right in memory.
    ASSERT_TRUE(config.Write(userSource, "config.ini"));

    config = IniConfig();
    config.Read(userSource, "config.ini");
    Load();
    for (const auto& mod : ModLoader::mods)
        EXPECT_EQ(mod.enabled, mod.name == "A" || mod.name == "B") << "'" << mod.name << "'";
    // The five odd names plus A and B; a lost or doubled name would show here.
    EXPECT_EQ(ModLoader::mods.size(), 7u);
}

TEST(ModLoaderKeys, EscapeOnlyWhatWouldNotReadBack) {
    // Position decides: '#' and '[' are escaped at the start only, spaces only at either end,
    // where reading would trim them. '=' and line breaks are escaped inside a name, and '%'
    // becomes %25 so that it cannot pass for an escape.
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"}, {"a=b", "a%3Db"},       {"#x", "%23x"}, {"x#", "x#"},      {"[x]", "%5Bx]"},
        {"50%", "50%25"},   {" pad ", "%20pad%20"}, {"a b", "a b"}, {"a\nb", "a%0Ab"},
    };
    for (const auto& [name, key] : cases)
        EXPECT_EQ(ModLoader::SettingsKey(name), key) << name;
}
