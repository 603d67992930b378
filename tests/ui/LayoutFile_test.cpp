#include "ui/LayoutFile.h"

#include "core/FileSystem.h"

#include "../support/DiskFull.h"
#include "../support/TempFolder.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <filesystem>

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
