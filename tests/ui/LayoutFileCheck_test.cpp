#include "ui/LayoutFileCheck.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>

namespace {

using CvGui::LayoutFile::Problem;

// What ImGui's own writer gives for a window and a table of three columns.
const char* const kWritten =
    "[Window][Debug##Default]\nPos=60,60\nSize=400,400\nCollapsed=0\n\n"
    "[Table][0xC9935533,3]\nRefScale=13\n"
    "Column 0  Width=100 Visible=1 Order=2 Sort=0v\n"
    "Column 1  Weight=1.0000 Visible=0 Order=0\nColumn 2  Width=40 Order=1 Sort=1^\n\n";

TEST(LayoutFileCheck, FindsTheLinesImGuiWouldTripOn) {
    const std::pair<std::string, std::string> damaged[] = {
        {"[Table][0x0000ABCD,200000000]\n", "line 1: a table of 200000000 columns (a table has 0 to 64)"},
        {"[Table][0x0000ABCD,65]", "line 1: a table of 65 columns"},
        {"[Table][0x0000ABCD,-1]", "line 1: a table of -1 columns"},
        {"[Window][A]\nPos=1,2\n\n[Table][0x1,3]\nColumn 0 Order=3\n",
         "line 5: a column order of 3 in a table of 3 columns"},
        {"[Table][0x1,3]\r\nColumn 2 UserID=0x12 Order=-1\r\n", "line 2: a column order of -1"},
        {"[Table][0x1,3]\nColumn 1 Sort=-2v", "line 2: a column sort order of -2"},
        {"[Table][0x1,3]\nColumn 1 Sort=70^", "line 2: a column sort order of 70"},
        {"[Table][0x1,3]\nColumn 1  Width=-5", "line 2: a column width of -5"},
        {"[Table][0x1,3]\nColumn 1  Weight=nan", "line 2: a column weight of nan"},
        {"[Table][0x1,3]\nColumn 1  Weight=1e30", "line 2: a column weight of 1e+30"},
        {"[Table][0x1,3]\nColumn 1  Visible=2", "line 2: a column visibility of 2"},
        {"[Table][0x1,3]\nRefScale=0", "line 2: a table scale of 0"},
        {"[Table][0x1,3]\nRefScale=inf", "line 2: a table scale of inf"},
        // A header ImGui can't split leaves the table's entry open.
        {"[Table][0x1,2]\n[nobrackets]\nColumn 0 Order=9", "line 3: a column order of 9"},
    };
    for (const auto& [text, problem] : damaged)
        EXPECT_EQ(Problem(text).rfind(problem, 0), 0u) << text.substr(0, 200) << "\n" << Problem(text);

    std::string allSorted = "[Table][0x1,64]\n";
    for (int i = 0; i < 64; ++i)
        allSorted += fmt::format("Column {} Sort={}v\n", i, i);
    EXPECT_EQ(Problem(allSorted), "line 65: a sort order for all 64 columns of a table");

    // What ImGui skips itself is no damage.
    const std::string sound[] = {
        "",
        kWritten,
        "[Table][0x1,2]\nColumn 7 Order=99\n",   // a column past the count
        "[Other][0x1,999]\nColumn 0 Order=99\n", // no reader of that type
        "[Table][name]\nColumn 0 Order=99\n",    // no id and count
        ";[Table][0x1,999999]\n",                // a comment
        "[Table][0x1,2]\n[Window][W]\nColumn 0 Order=99\n",
    };
    for (const std::string& text : sound)
        EXPECT_EQ(Problem(text), "") << text;
}

// ImGui itself is the judge of what passes: the bounds the check lets
// through, all at once, load into a table of 64 columns that then draws, all
// under the sanitizers, which report any shift, read or write out of bounds.
TEST(LayoutFileCheck, WhatPassesImGuiTakes) {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(800, 600);
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    ImGui::NewFrame();
    ImGui::Begin("w");
    const ImGuiID id = ImGui::GetID("t");
    ImGui::End();
    ImGui::EndFrame();

    std::string text = fmt::format("[Table][0x{:08X},64]\nRefScale=10000\n", id);
    for (int i = 0; i < 64; ++i)
        text += fmt::format("Column {} UserID=0x{:08X} {}={} Visible={} Order={}{}\n", i, i * 7919,
                            i % 2 ? "Width" : "Weight", i % 3 ? 1000000 : 0, i % 2, 63 - i,
                            i < 63 ? fmt::format(" Sort={}{}", 62 - i, i % 2 ? 'v' : '^') : "");
    ASSERT_EQ(Problem(text), "");
    ImGui::LoadIniSettingsFromMemory(text.data(), text.size());
    const ImGuiTableFlags flags = ImGuiTableFlags_Resizable | ImGuiTableFlags_Reorderable |
                                  ImGuiTableFlags_Hideable | ImGuiTableFlags_Sortable |
                                  ImGuiTableFlags_SortMulti | ImGuiTableFlags_ScrollX;
    for (int frame = 0; frame < 3; ++frame) {
        ImGui::NewFrame();
        ImGui::Begin("w");
        ASSERT_TRUE(ImGui::BeginTable("t", 64, flags));
        ImGui::TableHeadersRow();
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextUnformatted("cell");
        ImGui::EndTable();
        ImGui::End();
        ImGui::Render();
    }
    ImGui::DestroyContext();
}

} // namespace
