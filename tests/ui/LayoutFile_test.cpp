/*
 * Saves and loads ImGui's window layout in a temporary folder, checking that a failed save leaves
 * the old file whole and that a damaged file is moved aside. Load and Save work on the current
 * ImGui context, so each case creates one first and destroys it once its settings have been looked
 * at. IniFilename is null so that ImGui does not read or write a layout file by itself.
 */
#include "ui/LayoutFile.h"

#include "core/FileSystem.h"
#include "core/Log.h"
#include "ui/LayoutFileCheck.h"

#include "../support/DiskFull.h"
#include "../support/TempFolder.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <string>
#include <vector>

TEST(LayoutFile, IsReplacedOnlyWhole) {
    TempFolder folder;
    const std::string old = "[Window][Old]\nPos=10,20\nSize=300,200\nCollapsed=0\n\n";
    folder.Write("imgui.ini", old);
    FileSystem::FileSourceFS source(folder.Path().string(), true);
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    CvGui::LayoutFile::Load(source, "imgui.ini");
    // A second window: the layout grows past what the full disk still takes.
    ImGui::LoadIniSettingsFromMemory("[Window][New]\nPos=1,2\nSize=30,40\nCollapsed=0\n");
    {
        // The old layout is 50 bytes, so the limit is 60, while both windows together need 96: the
        // save runs out of room partway. The limit ends with this block, which lets the later save
        // succeed.
        const DiskFull disk(old.size() + 10);
        EXPECT_FALSE(CvGui::LayoutFile::Save(source, "imgui.ini"));
    }
    EXPECT_EQ(folder.Read("imgui.ini"), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1)
        << "a temporary file was left behind";

    // With room on the disk, the whole layout: what was read and what came.
    EXPECT_TRUE(CvGui::LayoutFile::Save(source, "imgui.ini"));
    const std::string saved = folder.Read("imgui.ini");
    EXPECT_NE(saved.find("[Window][Old]\nPos=10,20\nSize=300,200\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("[Window][New]\nPos=1,2\nSize=30,40\n"), std::string::npos) << saved;
    ImGui::DestroyContext();
}

// A damaged file is not read but set aside, with a warning naming both
// files; an empty one is read as no layout.
TEST(LayoutFile, ADamagedFileIsSetAside) {
    // The flag says whether the file must be set aside. In the first text a sound window comes
    // before the bad table, so finding no "Kept" later shows that nothing is loaded ahead of the
    // check.
    const std::pair<std::string, bool> files[] = {
        {"[Window][Kept]\nPos=5,6\n[Table][0x0000ABCD,200000000]\n", true},
        // Past the bound, however sound: not read at all.
        {std::string(CvGui::LayoutFile::MaxSize + 1, '\n'), true},
        {std::string(CvGui::LayoutFile::MaxSize + 1, ';'), true},
        {"", false},
    };
    for (const auto& [text, damaged] : files) {
        TempFolder folder;
        folder.Write("imgui.ini", text);
        folder.Write("imgui.ini.damaged", "an earlier one");
        FileSystem::FileSourceFS source(folder.Path().string(), true);
        std::vector<std::string> warnings;
        // The listener writes to this pass's vector, so it has to be disconnected before the
        // vector goes out of scope.
        sigc::connection log = Log::GetLog().listeners.connect(
            [&warnings](Time::DateTime, Log::Severity level, std::string_view line) {
                if (level == Log::Severity::Warning)
                    warnings.emplace_back(line);
            });
        ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;
        CvGui::LayoutFile::Load(source, "imgui.ini");
        // Looked up before DestroyContext, which frees the settings.
        const bool read = ImGui::FindWindowSettings(ImHashStr("Kept")) != nullptr;
        ImGui::DestroyContext();
        log.disconnect();
        EXPECT_FALSE(read);
        if (damaged) {
            EXPECT_FALSE(std::filesystem::exists(folder.Path() / "imgui.ini"));
            EXPECT_EQ(folder.Read("imgui.ini.damaged"), text);
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_EQ(
                warnings[0].rfind("The window layout file imgui.ini in the user folder is damaged (", 0), 0u)
                << warnings[0];
            EXPECT_NE(warnings[0].find("): set aside as imgui.ini.damaged"), std::string::npos)
                << warnings[0];
        } else {
            EXPECT_EQ(folder.Read("imgui.ini"), text);
            EXPECT_TRUE(warnings.empty());
        }
    }
}
